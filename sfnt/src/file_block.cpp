/*
 * Keeps a file's bytes in pages that map_pages supplies, with the used size never above the
 * capacity; a move empties the source, and append grows by moving everything into a larger block.
 */
#include "file_block.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace sfnt::detail {

FileBlock::FileBlock(std::size_t capacity) {
  if (capacity == 0)
    return;
  const Pages pages = map_pages(capacity);
  m_pages = std::unique_ptr<void, PageUnmapper>(pages.start, PageUnmapper{pages.length});
  m_offset = pages.offset;
  m_capacity = pages.usable;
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
  // The free room is compared, not the sum, since m_size never exceeds m_capacity and the
  // subtraction cannot wrap.
  if (bytes.size() > m_capacity - m_size) {
    // At least doubling keeps repeated appends cheap: a full block of 100 bytes given 10 more asks
    // for 200, but given 150 more it asks for 250.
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
