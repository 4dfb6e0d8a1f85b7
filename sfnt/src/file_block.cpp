#include "file_block.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace sfnt::detail {

namespace {

constexpr std::size_t PAGE = std::size_t{4} << 10;
constexpr std::size_t LARGE_PAGE = std::size_t{2} << 20;
// From this size on a block is laid on large pages: the memory lost to
// rounding up is at most what the block itself holds.
constexpr std::size_t LARGE_BLOCK = std::size_t{1} << 20;

std::size_t round_up(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

} // namespace

void PageUnmapper::operator()(void* pages) const noexcept {
  ::munmap(pages, length);
}

FileBlock::FileBlock(std::size_t capacity) {
  if (capacity == 0)
    return;
  const bool large = capacity >= LARGE_BLOCK;
  const std::size_t usable = round_up(capacity, large ? LARGE_PAGE : PAGE);
  m_capacity = usable;
  // A large block takes a large page's worth more, to start on a boundary.
  const std::size_t length = large ? usable + LARGE_PAGE : usable;
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (large ? 0 : MAP_POPULATE);
  void* pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (pages == MAP_FAILED)
    throw std::bad_alloc();
  m_pages = std::unique_ptr<void, PageUnmapper>(pages, PageUnmapper{length});
  if (large) {
    const auto start = reinterpret_cast<std::uintptr_t>(pages);
    m_offset = round_up(start, LARGE_PAGE) - start;
    // Advice only: where large pages cannot be had, ordinary ones serve.
    ::madvise(data(), usable, MADV_HUGEPAGE);
  }
}

FileBlock::FileBlock(FileBlock&& other) noexcept
    : m_pages(std::move(other.m_pages)), m_offset(std::exchange(other.m_offset, 0)),
      m_size(std::exchange(other.m_size, 0)), m_capacity(std::exchange(other.m_capacity, 0)) {}

FileBlock& FileBlock::operator=(FileBlock&& other) noexcept {
  m_pages = std::move(other.m_pages);
  m_offset = std::exchange(other.m_offset, 0);
  m_size = std::exchange(other.m_size, 0);
  m_capacity = std::exchange(other.m_capacity, 0);
  return *this;
}

void FileBlock::resize(std::size_t size) {
  m_size = std::min(size, m_capacity);
}

void FileBlock::append(ByteView bytes) {
  if (bytes.size() > m_capacity - m_size) {
    FileBlock larger(std::max(m_size + bytes.size(), 2 * m_capacity));
    if (m_size > 0)
      std::memcpy(larger.data(), data(), m_size);
    larger.m_size = m_size;
    *this = std::move(larger);
  }
  if (!bytes.empty())
    std::memcpy(data() + m_size, bytes.data(), bytes.size());
  m_size += bytes.size();
}

} // namespace sfnt::detail
