/*
 * Collects a table's bytes as a list of views and joins them into one cached buffer only when
 * several pieces are wanted as a contiguous view.
 */
#include "table_content.h"

#include <algorithm>

namespace sfnt::detail {

void TableContent::append(ByteView source) {
  if (source.empty())
    return;
  m_pieces.push_back(source);
  m_size += source.size();
  // A buffer joined earlier lacks the new piece.
  m_joined.reset();
}

void TableContent::append(Bytes bytes) {
  if (bytes.empty())
    return;
  m_owned.push_back(std::move(bytes));
  // The view is taken after the move, so it refers to the bytes kept here.
  append(ByteView(m_owned.back()));
}

ByteView TableContent::contiguous() const {
  if (m_pieces.empty())
    return {};
  if (m_pieces.size() == 1)
    return m_pieces[0];
  if (!m_joined) {
    m_joined.emplace();
    m_joined->reserve(m_size);
    for (const ByteView piece : m_pieces)
      m_joined->insert(m_joined->end(), piece.begin(), piece.end());
  }
  return *m_joined;
}

bool TableContent::equals(ByteView other) const {
  if (other.size() != m_size)
    return false;
  std::size_t at = 0;
  for (const ByteView piece : m_pieces) {
    if (!std::equal(piece.begin(), piece.end(), other.begin() + static_cast<long>(at)))
      return false;
    at += piece.size();
  }
  return true;
}

} // namespace sfnt::detail
