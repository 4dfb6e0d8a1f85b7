// name: the naming table.

#include "tables/name.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "data/mac_roman.h"

namespace sfnt::detail {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw Error("name tablosu bozuk: " + what);
}

[[noreturn]] void undecodable(const NameRecord& record) {
  throw Error("Ad kaydı çözülemedi (platform " + std::to_string(record.platform_id) + ", kodlama " +
              std::to_string(record.encoding_id) + ")");
}

// Picks the shortest UTF-8 form by range, for example U+011E becomes C4 9E. The value itself is
// not checked for surrogates or an upper limit, so a caller passes a valid code point.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Strict, unlike utf8_code_points: an odd byte count or an unpaired surrogate throws instead of
// yielding a replacement character.
std::string decode_utf16be(const NameRecord& record) {
  const auto& b = record.bytes;
  if (b.size() % 2 != 0)
    undecodable(record);
  std::string out;
  out.reserve(b.size());
  for (std::size_t i = 0; i < b.size(); i += 2) {
    char32_t unit = static_cast<char32_t>(b[i] << 8 | b[i + 1]);
    // A low half is consumed together with its high half below, so one met here has no partner.
    if (unit >= 0xDC00 && unit <= 0xDFFF)
      undecodable(record);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // i + 3 is the last byte of the low half; a high half at the very end of the string stops
      // here before the read past it.
      if (i + 3 >= b.size())
        undecodable(record);
      const char32_t low = static_cast<char32_t>(b[i + 2] << 8 | b[i + 3]);
      if (low < 0xDC00 || low > 0xDFFF)
        undecodable(record);
      // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // U+1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      // Together with the loop's own step this moves past all four bytes of the pair.
      i += 2;
    }
    append_utf8(out, unit);
  }
  return out;
}

std::string decode_single_bytes(const NameRecord& record, char32_t (*to_unicode)(std::uint8_t)) {
  std::string out;
  out.reserve(record.bytes.size());
  for (std::uint8_t byte : record.bytes)
    append_utf8(out, to_unicode(byte));
  return out;
}

char32_t mac_roman_char(std::uint8_t byte) {
  return byte < 0x80 ? byte : data::MAC_ROMAN_HIGH[byte - 0x80];
}
char32_t latin1_char(std::uint8_t byte) {
  return byte;
}

// Mac OS Roman bytes 0x80-0xFF by the character they hold, for encoding.
constexpr auto MAC_ROMAN_BY_CHAR = [] {
  std::array<std::pair<char16_t, std::uint8_t>, 128> table{};
  for (std::size_t i = 0; i < 128; ++i)
    table[i] = {data::MAC_ROMAN_HIGH[i], static_cast<std::uint8_t>(0x80 + i)};
  // Pairs compare by character first, which is the order the binary search in append_mac_roman
  // needs; byte order differs from it.
  std::sort(table.begin(), table.end());
  return table;
}();

// Look-alikes that Apple's table maps to another code point.
constexpr std::array<std::pair<char16_t, std::uint8_t>, 3> MAC_ROMAN_ALIASES = {{
    {0x0394, 0xC6}, // Greek capital delta for the increment sign
    {0x03BC, 0xB5}, // Greek small mu for the micro sign
    {0x2126, 0xBD}, // ohm sign for Greek capital omega
}};

// Tries the exact character, then a look-alike, then a folding, and falls back to "?". One
// character can thus add no byte, one, or a whole folded sequence, so output length need not match
// input length.
void append_mac_roman(Bytes& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<std::uint8_t>(c));
    return;
  }
  if (c >= 0x0300 && c <= 0x036F)
    return; // a combining mark goes with its letter's folding
  // The tables have 16-bit keys. Without this test the cast would cut U+100C7 down to 0x00C7 and
  // write the byte for Ç.
  if (c <= 0xFFFF) {
    const auto key = static_cast<char16_t>(c);
    // The stored bytes start at 0x80, so a probe with byte 0 sorts just before the entry for the
    // same character and the search lands on that entry if there is one.
    auto it = std::lower_bound(MAC_ROMAN_BY_CHAR.begin(), MAC_ROMAN_BY_CHAR.end(),
                               std::pair<char16_t, std::uint8_t>{key, 0});
    if (it != MAC_ROMAN_BY_CHAR.end() && it->first == key) {
      out.push_back(it->second);
      return;
    }
    for (const auto& [alias, byte] : MAC_ROMAN_ALIASES) {
      if (alias == key) {
        out.push_back(byte);
        return;
      }
    }
    const auto& folds = data::MAC_ROMAN_FOLDS;
    // Relies on the folds being ordered by code point.
    auto fold = std::lower_bound(folds.begin(), folds.end(), key,
                                 [](const auto& f, char16_t k) { return f.code_point < k; });
    if (fold != folds.end() && fold->code_point == key) {
      out.insert(out.end(), fold->mac_roman.begin(), fold->mac_roman.end());
      return;
    }
  }
  out.push_back('?');
}

// Inverse of the pairing in decode_utf16be: U+1F600 is written as D83D DE00, high byte first.
void append_utf16be(Bytes& out, char32_t c) {
  auto unit = [&](char32_t u) {
    out.push_back(static_cast<std::uint8_t>(u >> 8));
    out.push_back(static_cast<std::uint8_t>(u));
  };
  if (c < 0x10000) {
    unit(c);
  } else {
    unit(0xD800 + ((c - 0x10000) >> 10));
    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

// Shared by decoding and encoding so that both agree on which records hold UTF-16. Platform 0
// counts whatever its encoding; platform 3 does so for these three encodings, and its others are
// refused both ways.
bool is_utf16_encoding(std::uint16_t platform_id, std::uint16_t encoding_id) {
  return platform_id == 0 ||
         (platform_id == 3 && (encoding_id == 0 || encoding_id == 1 || encoding_id == 10));
}

// Strings of the storage area, each distinct one stored once.
class Storage {
public:
  // Returns the string's offset within the storage area. Adding "AB", "C" and "AB" again gives 0,
  // 2 and 0, with three bytes stored.
  std::uint16_t add(const Bytes& bytes) {
    if (bytes.size() > 0xFFFF)
      throw Error("name tablosunda bir ad 65535 baytı aşıyor");
    auto [it, added] = m_offsets.try_emplace(bytes, 0);
    if (added) {
      // The start of a string has to fit a 16-bit offset, not its end, so the last string may run
      // past 64 KB. A string already stored skips this test and can still be shared when the area
      // is full.
      if (m_data.size() > 0xFFFF)
        throw Error("name tablosunun dizgi alanı 64 KB'yi aşıyor");
      it->second = static_cast<std::uint16_t>(m_data.size());
      m_data.insert(m_data.end(), bytes.begin(), bytes.end());
    }
    return it->second;
  }
  const Bytes& data() const { return m_data; }

private:
  std::map<Bytes, std::uint16_t> m_offsets;
  Bytes m_data;
};

} // namespace

NameTable parse_name_table(ByteView name) {
  Reader r(name, "name tablosu");
  NameTable table;
  table.format = r.need_u16();
  if (table.format > 1)
    throw Error("name tablosu biçimi " + std::to_string(table.format) + " desteklenmiyor");
  const std::uint16_t count = r.need_u16();
  const std::uint16_t storage = r.need_u16();
  // Each record is six 16-bit fields. Dividing gives the number of whole records left: 30 bytes
  // hold 2, so a count of 3 fails before anything is reserved or read.
  if (r.remaining() / 12 < count)
    fail("ad kayıtları tablonun dışında");

  auto string_at = [&](std::uint16_t length, std::uint16_t offset) {
    // String offsets count from the storage area, whose own offset is in the header. The sum can
    // exceed 16 bits, as with 60000 + 10000.
    auto view = r.sub(std::size_t{storage} + offset, length);
    if (!view)
      fail("bir ad dizgisi tablonun dışında");
    // A copy, so the parsed table does not depend on the bytes behind `name`.
    return Bytes(view->begin(), view->end());
  };

  table.records.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    NameRecord rec;
    rec.platform_id = r.need_u16();
    rec.encoding_id = r.need_u16();
    rec.language_id = r.need_u16();
    rec.name_id = r.need_u16();
    const std::uint16_t length = r.need_u16();
    const std::uint16_t offset = r.need_u16();
    rec.bytes = string_at(length, offset);
    table.records.push_back(std::move(rec));
  }
  // The language tags follow the record array directly, so the reader stands at their count only
  // after the loop above has read every record.
  if (table.format == 1) {
    const std::uint16_t tags = r.need_u16();
    if (r.remaining() / 4 < tags)
      fail("dil etiketi kayıtları tablonun dışında");
    for (std::uint16_t i = 0; i < tags; ++i) {
      const std::uint16_t length = r.need_u16();
      const std::uint16_t offset = r.need_u16();
      table.lang_tags.push_back(string_at(length, offset));
    }
  }
  return table;
}

std::string decode_name_record(const NameRecord& record) {
  const auto platform = record.platform_id, encoding = record.encoding_id;
  if (is_utf16_encoding(platform, encoding) || (platform == 2 && encoding == 1))
    return decode_utf16be(record);
  if (platform == 1 && encoding == 0)
    return decode_single_bytes(record, mac_roman_char);
  if (platform == 2 && encoding == 2)
    return decode_single_bytes(record, latin1_char);
  // Plain ASCII is already valid UTF-8 and is copied as it is; a byte of 0x80 or more has no
  // meaning here and is refused rather than replaced.
  if (platform == 2 && encoding == 0) {
    const bool ascii = std::all_of(record.bytes.begin(), record.bytes.end(),
                                   [](std::uint8_t b) { return b < 0x80; });
    if (!ascii)
      undecodable(record);
    return std::string(record.bytes.begin(), record.bytes.end());
  }
  undecodable(record);
}

// Malformed UTF-8 does not throw: utf8_code_points turns it into U+FFFD, which is then encoded
// like other characters. Platform 2 is refused here although decode_name_record reads it.
Bytes encode_name_text(const std::string& utf8, std::uint16_t platform_id,
                       std::uint16_t encoding_id) {
  const std::u32string text = utf8_code_points(utf8);
  Bytes out;
  if (is_utf16_encoding(platform_id, encoding_id)) {
    out.reserve(text.size() * 2);
    for (char32_t c : text)
      append_utf16be(out, c);
  } else if (platform_id == 1 && encoding_id == 0) {
    out.reserve(text.size());
    for (char32_t c : text)
      append_mac_roman(out, c);
  } else {
    throw Error("Ad metni bu platform için kodlanamıyor (platform " + std::to_string(platform_id) +
                ", kodlama " + std::to_string(encoding_id) + ")");
  }
  return out;
}

Bytes build_name_table(const NameTable& table) {
  // Pointers are sorted instead of records, which leaves the caller's table untouched and copies
  // no strings.
  std::vector<const NameRecord*> records;
  records.reserve(table.records.size());
  for (const auto& r : table.records)
    records.push_back(&r);
  // Stable, so records with the same four keys keep the order they were given in.
  std::stable_sort(records.begin(), records.end(), [](const auto* a, const auto* b) {
    return std::tie(a->platform_id, a->encoding_id, a->language_id, a->name_id) <
           std::tie(b->platform_id, b->encoding_id, b->language_id, b->name_id);
  });
  if (records.size() > 0xFFFF || table.lang_tags.size() > 0xFFFF)
    throw Error("name tablosunda çok fazla kayıt var");

  // Any format other than 1 is written as 0, without the language tags.
  const bool format1 = table.format == 1;
  // Also the offset of the storage area, which the header states before any record is written. Two
  // records and one language tag in format 1 take 6 + 24 + 2 + 4 = 36 bytes.
  const std::size_t header =
      6 + 12 * records.size() + (format1 ? 2 + 4 * table.lang_tags.size() : 0);
  // That offset is a 16-bit field, which limits format 0 to 5460 records, well below what the
  // count field could hold.
  if (header > 0xFFFF)
    throw Error("name tablosunda çok fazla kayıt var");

  Storage storage;
  Writer w;
  w.u16(format1 ? 1 : 0);
  w.u16(static_cast<std::uint16_t>(records.size()));
  w.u16(static_cast<std::uint16_t>(header));
  for (const auto* r : records) {
    w.u16(r->platform_id);
    w.u16(r->encoding_id);
    w.u16(r->language_id);
    w.u16(r->name_id);
    // A length over 65535 would be cut by this cast, but add() throws for it on the next line, so
    // no such table is returned.
    w.u16(static_cast<std::uint16_t>(r->bytes.size()));
    w.u16(storage.add(r->bytes));
  }
  if (format1) {
    w.u16(static_cast<std::uint16_t>(table.lang_tags.size()));
    for (const auto& tag : table.lang_tags) {
      w.u16(static_cast<std::uint16_t>(tag.size()));
      w.u16(storage.add(tag));
    }
  }
  // Has to come last: the strings then begin exactly at `header`, the point their offsets count
  // from.
  w.bytes(storage.data());
  return w.take();
}

} // namespace sfnt::detail

std::string sfnt::NameRecord::decode() const {
  return detail::decode_name_record(*this);
}

namespace sfnt {

std::string utf8_of(char32_t c) {
  std::string out;
  detail::append_utf8(out, c);
  return out;
}

// Does not fail on bad input: a byte that starts no valid sequence becomes one U+FFFD and reading
// resumes at the next byte. C3 41 gives U+FFFD and then "A".
std::u32string utf8_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char lead = s[i];
    // Stays 0 for a stray continuation byte or a lead of 0xF8 and above, which marks the sequence
    // as bad below.
    std::size_t length = 0;
    char32_t c = 0, min = 0;
    if (lead < 0x80) {
      out += lead;
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      // `min` is the smallest code point that needs this length. It rejects overlong forms: C0 80
      // decodes to 0, below 0x80.
      length = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07, min = 0x10000;
    }
    // The length test comes first because it keeps the loop's reads inside the text.
    bool ok = length != 0 && i + length <= n;
    for (std::size_t k = 1; ok && k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        ok = false;
      } else {
        c = (c << 6) | (s[i + k] & 0x3F);
      }
    }
    // Surrogates are refused too, so the result holds only values that append_utf16be can write as
    // valid UTF-16.
    ok = ok && c >= min && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    out += ok ? c : U'\uFFFD';
    i += ok ? length : 1;
  }
  return out;
}

// Accepts 0x21 to 0x7E without the ten delimiters, which leaves 84 characters; space, control
// characters and non-ASCII give false.
bool is_postscript_name_character(char32_t c) {
  constexpr std::u32string_view DELIMITERS = U"[](){}<>/%";
  return c > U' ' && c < 0x7f && DELIMITERS.find(c) == std::u32string_view::npos;
}

} // namespace sfnt
