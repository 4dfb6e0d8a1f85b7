#pragma once

// A table to write as pieces one after the other: views into the source
// file and bytes made for it, so that the large unchanged parts of a table
// that grew (glyph data, charstrings) are written without being copied.

#include <optional>
#include <vector>

#include "bytes.h"

namespace sfnt::detail {

class TableContent {
public:
  TableContent() = default;
  TableContent(Bytes bytes) { append(std::move(bytes)); }
  TableContent(TableContent&&) noexcept = default;
  TableContent& operator=(TableContent&&) noexcept = default;

  // A view that must outlive this object (the source file's bytes).
  void append(ByteView source);
  void append(Bytes bytes);

  const std::vector<ByteView>& pieces() const { return m_pieces; }
  std::size_t size() const { return m_size; }
  // The pieces in one, joined when first asked for.
  ByteView contiguous() const;
  bool equals(ByteView other) const;

private:
  std::vector<ByteView> m_pieces;
  std::vector<Bytes> m_owned; // moved in whole: their data stays where it is
  std::size_t m_size = 0;
  mutable std::optional<Bytes> m_joined;
};

} // namespace sfnt::detail
