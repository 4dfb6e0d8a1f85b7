#include "font_file.h"

#include <algorithm>
#include <set>

#include "tables/head.h"

namespace sfnt::detail {

namespace {

constexpr std::size_t SFNT_HEADER_LENGTH = 12;
constexpr std::size_t TABLE_RECORD_LENGTH = 16;

[[noreturn]] void damaged(const std::string& why) { throw Error("Font dosyası bozuk: " + why); }

std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

} // namespace

void check_font_signature(ByteView head_of_file) {
  if (head_of_file.size() < 4) throw Error("Bu dosya bir font değil");
  const std::uint32_t tag = load_u32(head_of_file, 0);
  switch (tag) {
  case SFNT_VERSION_TRUETYPE:
  case SFNT_VERSION_APPLE:
  case SFNT_VERSION_CFF:
    return;
  case 0x74746366: // 'ttcf'
    throw Error("TrueType koleksiyonları (.ttc) desteklenmiyor");
  case 0x774F4646: // 'wOFF'
  case 0x774F4632: // 'wOF2'
    throw Error("WOFF/WOFF2 sıkıştırılmış fontlar desteklenmiyor");
  default:
    throw Error("Bu dosya bir font değil");
  }
}

std::string printable_tag(std::string_view tag) {
  std::string out(tag);
  for (char& c : out)
    if (c < 0x20 || c > 0x7E) c = '?';
  return out;
}

SfntDirectory parse_directory(ByteView file) {
  check_font_signature(file);
  if (file.size() < SFNT_HEADER_LENGTH) damaged("tablo dizini eksik");
  SfntDirectory dir;
  dir.version = load_u32(file, 0);
  const std::uint16_t count = load_u16(file, 4);
  if (count == 0) damaged("hiç tablo yok");
  if (SFNT_HEADER_LENGTH + std::size_t{count} * TABLE_RECORD_LENGTH > file.size())
    damaged("tablo dizini dosyanın dışına taşıyor");
  std::set<std::string> seen;
  dir.tables.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = SFNT_HEADER_LENGTH + i * TABLE_RECORD_LENGTH;
    TableRecord record;
    record.tag.assign(reinterpret_cast<const char*>(file.data() + at), 4);
    record.offset = load_u32(file, at + 8);
    record.length = load_u32(file, at + 12);
    if (record.offset > file.size() || record.length > file.size() - record.offset)
      damaged(printable_tag(record.tag) + " tablosu dosyanın dışına taşıyor");
    if (!seen.insert(record.tag).second)
      damaged(printable_tag(record.tag) + " tablosu iki kez var");
    dir.tables.push_back(std::move(record));
  }
  return dir;
}

std::uint32_t table_checksum(ByteView data) {
  std::uint32_t sum = 0;
  const std::size_t whole = data.size() & ~std::size_t{3};
  for (std::size_t i = 0; i < whole; i += 4) sum += load_u32(data, i);
  if (whole < data.size()) {
    std::uint32_t last = 0;
    for (std::size_t i = whole; i < whole + 4; ++i)
      last = (last << 8) | (i < data.size() ? data[i] : 0u);
    sum += last;
  }
  return sum;
}

Bytes assemble_font(std::uint32_t version, const std::vector<OutputTable>& tables) {
  const std::size_t count = tables.size();
  std::size_t size = SFNT_HEADER_LENGTH + TABLE_RECORD_LENGTH * count;
  std::vector<std::size_t> offsets(count);
  for (std::size_t i = 0; i < count; ++i) {
    offsets[i] = size;
    size += padded(tables[i].data.size());
  }
  if (size > UINT32_MAX) throw Error("Font 4 GB sınırını aşıyor");

  Writer w;
  w.data().reserve(size);
  std::uint16_t selector = 0;
  while ((std::size_t{2} << selector) <= count) ++selector;
  const std::uint16_t search_range = static_cast<std::uint16_t>((1u << selector) * 16);
  w.u32(version);
  w.u16(static_cast<std::uint16_t>(count));
  w.u16(search_range);
  w.u16(selector);
  w.u16(static_cast<std::uint16_t>(count * 16 - search_range));

  std::vector<std::size_t> by_tag(count);
  for (std::size_t i = 0; i < count; ++i) by_tag[i] = i;
  std::sort(by_tag.begin(), by_tag.end(),
            [&](std::size_t a, std::size_t b) { return tables[a].tag < tables[b].tag; });
  std::size_t head_at = 0;
  bool has_head = false;
  for (std::size_t i : by_tag) {
    const OutputTable& t = tables[i];
    std::uint32_t checksum = table_checksum(t.data);
    if (t.tag == "head" && t.data.size() >= HEAD_CHECKSUM_ADJUSTMENT_AT + 4) {
      // head is summed with checkSumAdjustment taken as 0.
      checksum -= load_u32(t.data, HEAD_CHECKSUM_ADJUSTMENT_AT);
      head_at = offsets[i];
      has_head = true;
    }
    w.bytes(ByteView(reinterpret_cast<const std::uint8_t*>(t.tag.data()), 4));
    w.u32(checksum);
    w.u32(static_cast<std::uint32_t>(offsets[i]));
    w.u32(static_cast<std::uint32_t>(t.data.size()));
  }
  for (const OutputTable& t : tables) {
    w.bytes(t.data);
    w.pad_to(4);
  }
  if (has_head) {
    w.patch_u32(head_at + HEAD_CHECKSUM_ADJUSTMENT_AT, 0);
    w.patch_u32(head_at + HEAD_CHECKSUM_ADJUSTMENT_AT,
                SFNT_CHECKSUM_MAGIC - table_checksum(w.data()));
  }
  return w.take();
}

} // namespace sfnt::detail
