// OS/2: the fields that follow from the character map.

#include "tables/os2.h"

#include <algorithm>
#include <string>

namespace sfnt::detail {
namespace {

// Byte offsets into the table. The first three fit even the 68-byte form; the code page field
// starts where the 78-byte version 0 ends.
constexpr std::size_t UNICODE_RANGE_1 = 42;
constexpr std::size_t FIRST_CHAR_INDEX = 64;
constexpr std::size_t LAST_CHAR_INDEX = 66;
constexpr std::size_t CODE_PAGE_RANGE_1 = 78;

constexpr std::uint32_t BASIC_LATIN_BIT = 1u << 0;
constexpr std::uint32_t LATIN_1_SUPPLEMENT_BIT = 1u << 1;
constexpr std::uint32_t LATIN_EXTENDED_A_BIT = 1u << 2;
constexpr std::uint32_t CODE_PAGE_1254_TURKISH_BIT = 1u << 4;

// Version 0 comes in two sizes: Apple's original 68 bytes, which end at
// usLastCharIndex, and the 78 bytes of OpenType's version 0.
std::size_t minimum_size(std::uint16_t version) {
  switch (version) {
  case 0:
    return 68;
  case 1:
    return 86;
  case 2:
  case 3:
  case 4:
    return 96;
  default:
    // Version 5 and anything later must have at least the 100 bytes of version 5.
    return 100;
  }
}

void store_u16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
void store_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  store_u16(b, at, static_cast<std::uint16_t>(v >> 16));
  store_u16(b, at + 2, static_cast<std::uint16_t>(v));
}

// Gathers in one pass what update_os2 needs from the code points. The starting first and last are
// an empty range that any added code point replaces.
struct Coverage {
  std::uint32_t first = 0xFFFFFFFF, last = 0;
  std::uint32_t ranges = 0;
  std::uint64_t ascii_letters = 0; // bit per letter, A-Z then a-z
  bool capital_dotted_i = false;

  void add(std::uint32_t cp) {
    first = std::min(first, cp);
    last = std::max(last, cp);
    if (cp <= 0x7F) {
      ranges |= BASIC_LATIN_BIT;
      if (cp >= 'A' && cp <= 'Z')
        ascii_letters |= std::uint64_t{1} << (cp - 'A');
      // Lower case follows the 26 capitals: 'a' is bit 26 and 'z' bit 51.
      if (cp >= 'a' && cp <= 'z')
        ascii_letters |= std::uint64_t{1} << (26 + cp - 'a');
    } else if (cp <= 0xFF) {
      ranges |= LATIN_1_SUPPLEMENT_BIT;
    } else if (cp <= 0x17F) {
      ranges |= LATIN_EXTENDED_A_BIT;
      if (cp == 0x130)
        capital_dotted_i = true;
    }
  }
  // Needs U+0130 and all 52 ASCII letters, that is, every one of the low 52 bits set.
  bool turkish() const { return capital_dotted_i && ascii_letters == (std::uint64_t{1} << 52) - 1; }
};

} // namespace

Bytes update_os2(ByteView os2, const std::vector<std::uint32_t>& code_points) {
  if (os2.size() < 2)
    throw Error("OS/2 tablosu bozuk: sürüm alanı yok");
  const std::uint16_t version = load_u16(os2, 0);
  if (os2.size() < minimum_size(version))
    throw Error("OS/2 tablosu bozuk: sürüm " + std::to_string(version) + " için " +
                std::to_string(minimum_size(version)) + " bayt gerekir, " +
                std::to_string(os2.size()) + " bayt var");

  Bytes out(os2.begin(), os2.end());
  // Without code points the first index would stay at its 0xFFFFFFFF start value, so the table is
  // returned as stored.
  if (code_points.empty())
    return out;
  Coverage coverage;
  for (std::uint32_t cp : code_points)
    coverage.add(cp);

  // Indices above the BMP are written as 0xFFFF.
  store_u16(out, FIRST_CHAR_INDEX,
            static_cast<std::uint16_t>(std::min<std::uint32_t>(coverage.first, 0xFFFF)));
  store_u16(out, LAST_CHAR_INDEX,
            static_cast<std::uint16_t>(std::min<std::uint32_t>(coverage.last, 0xFFFF)));
  // OR keeps the range bits that the font already had.
  store_u32(out, UNICODE_RANGE_1, load_u32(os2, UNICODE_RANGE_1) | coverage.ranges);
  // Version 0 has no code page field; from version 1 on, minimum_size guarantees the bytes.
  if (version >= 1 && coverage.turkish())
    store_u32(out, CODE_PAGE_RANGE_1,
              load_u32(os2, CODE_PAGE_RANGE_1) | CODE_PAGE_1254_TURKISH_BIT);
  return out;
}

} // namespace sfnt::detail
