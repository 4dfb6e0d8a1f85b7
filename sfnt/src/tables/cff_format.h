#pragma once

// What reading, drawing and writing the CFF table share: the DICT operators,
// INDEX and DICT reading with bounds checks, and INDEX and DICT writing.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tables/cff.h"

namespace sfnt::detail::cff_format {

inline constexpr std::string_view WHAT = "CFF tablosu";

// Top and Private DICT operators.
inline constexpr std::uint16_t OP_FULL_NAME = 2;
inline constexpr std::uint16_t OP_FAMILY_NAME = 3;
inline constexpr std::uint16_t OP_CHARSET = 15;
inline constexpr std::uint16_t OP_ENCODING = 16;
inline constexpr std::uint16_t OP_CHARSTRINGS = 17;
inline constexpr std::uint16_t OP_PRIVATE = 18;
inline constexpr std::uint16_t OP_SUBRS = 19;
inline constexpr std::uint16_t OP_DEFAULT_WIDTH = 20;
inline constexpr std::uint16_t OP_NOMINAL_WIDTH = 21;
inline constexpr std::uint16_t OP_CHARSTRING_TYPE = 1206;
inline constexpr std::uint16_t OP_ROS = 1230;
inline constexpr std::uint16_t OP_CID_COUNT = 1234;
inline constexpr std::uint16_t OP_FD_ARRAY = 1236;
inline constexpr std::uint16_t OP_FD_SELECT = 1237;

inline constexpr std::uint16_t DEFAULT_CID_COUNT = 8720;
inline constexpr std::size_t ISO_ADOBE_LAST_SID = 228;

[[noreturn]] void damaged(std::string_view why);

CffIndex read_index(ByteView cff, std::size_t at, std::string_view name);
std::vector<CffDictEntry> parse_dict(ByteView dict);
const CffDictEntry* find_entry(const std::vector<CffDictEntry>& dict, std::uint16_t op);
// An offset or count operand: a whole number that fits the table.
std::size_t whole_operand(const CffDictEntry& e, std::size_t i, std::size_t limit);
// What a charstring adds to a subroutine's number to index it.
std::uint16_t subr_bias(std::size_t count);

void dict_int(Writer& w, std::int32_t v);
void dict_op(Writer& w, std::uint16_t op);
// Bytes an INDEX needs per offset for its last offset to fit.
std::size_t offset_size(std::size_t last);
// Size of an INDEX of items of these total and count.
std::size_t index_size(std::size_t count, std::size_t data_size);

// Writes the table as pieces: what is made is copied into one, and long runs
// of the source's own bytes (charstrings, subroutines) are kept as views of
// it, not copied.
class PieceWriter {
public:
  explicit PieceWriter(ByteView source) : m_source(source) {}
  void u8(std::uint8_t v) { m_w.u8(v); }
  void u16(std::uint16_t v) { m_w.u16(v); }
  void bytes(ByteView b) {
    const bool in_source = !b.empty() && b.data() >= m_source.data() &&
                           b.data() + b.size() <= m_source.data() + m_source.size();
    if (!in_source || b.size() < VIEW_FROM) {
      m_w.bytes(b);
      return;
    }
    flush();
    m_out.append(b);
  }
  TableContent finish() {
    flush();
    return std::move(m_out);
  }

private:
  static constexpr std::size_t VIEW_FROM = 4096;
  void flush() {
    m_out.append(m_w.take());
    m_w = Writer();
  }
  ByteView m_source;
  TableContent m_out;
  Writer m_w;
};

// Writes an INDEX of the items whose ends (relative) are given, followed by
// the data pieces.
template <typename Out>
void write_index(Out& w, const std::vector<std::uint32_t>& ends,
                 const std::vector<ByteView>& pieces) {
  const std::size_t count = ends.size();
  w.u16(static_cast<std::uint16_t>(count));
  if (count == 0)
    return;
  const std::size_t off_size = offset_size(std::size_t{ends.back()} + 1);
  w.u8(static_cast<std::uint8_t>(off_size));
  auto put = [&](std::uint32_t o) {
    for (std::size_t i = off_size; i-- > 0;)
      w.u8(static_cast<std::uint8_t>(o >> (8 * i)));
  };
  put(1);
  for (const std::uint32_t e : ends)
    put(e + 1);
  for (const ByteView p : pieces)
    w.bytes(p);
}

} // namespace sfnt::detail::cff_format
