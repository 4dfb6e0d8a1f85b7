#pragma once

// Memory for a whole font file read from disk.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bytes.h"

namespace sfnt::detail {

// Gives pages back to the system.
struct PageUnmapper {
  std::size_t length = 0;
  void operator()(void* pages) const noexcept;
};

// Pages asked of the system for a block, with where its bytes start in them
// and how many fit. Each platform's file makes them; throws std::bad_alloc.
struct Pages {
  void* start = nullptr;
  std::size_t length = 0; // of the pages, for PageUnmapper
  std::size_t offset = 0; // of the block's first byte
  std::size_t usable = 0; // bytes from offset on, at least those asked for
};
Pages map_pages(std::size_t capacity);

// A block of memory that owns a file's bytes, asked of the system in one
// piece: a large block is aligned so that it can be backed by 2 MB pages, a
// small one is backed in one go. On a virtual machine each first touch of a
// 4 KB page can cost microseconds, more than copying the page; a 4 MB font
// read into ordinary memory would take a thousand such faults.
class FileBlock {
public:
  FileBlock() = default;
  // Room for at least `capacity` bytes, none of them used yet. Throws
  // std::bad_alloc.
  explicit FileBlock(std::size_t capacity);
  FileBlock(FileBlock&& other) noexcept;
  FileBlock& operator=(FileBlock&& other) noexcept;

  std::uint8_t* data() { return static_cast<std::uint8_t*>(m_pages.get()) + m_offset; }
  std::size_t size() const { return m_size; }
  std::size_t capacity() const { return m_capacity; }
  // Sets how many of the bytes are used, at most the capacity.
  void resize(std::size_t size);
  // Appends bytes, moving to a larger block when they do not fit.
  void append(ByteView bytes);
  ByteView view() const {
    return {static_cast<const std::uint8_t*>(m_pages.get()) + m_offset, m_size};
  }

private:
  std::unique_ptr<void, PageUnmapper> m_pages;
  std::size_t m_offset = 0; // of the bytes in the pages
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};

} // namespace sfnt::detail
