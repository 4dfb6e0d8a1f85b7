// kern: the old kerning table. Format 0 subtables (sorted glyph pairs) gain
// the pairs of the clones; every other subtable is copied as it is.

#include <algorithm>
#include <bit>
#include <set>

#include "layout/common.h"
#include "layout/pair_values.h"

namespace sfnt {

namespace {

using detail::Bytes;
using detail::ByteView;
using detail::Reader;
using detail::Writer;
using detail::layout::CloneMap;
using detail::layout::GlyphId;
using detail::layout::TableReader;
using detail::layout::Unfit;

constexpr std::size_t FORMAT0_HEADER = 8; // nPairs, searchRange, entrySelector, rangeShift
constexpr std::size_t PAIR_SIZE = 6;

// The two headers differ in field widths and in where the format is kept.
struct KernVariant {
  bool apple = false;
  std::size_t subtable_header = 6;
};

// The key holds the left glyph in its high 16 bits, so sorting by key orders pairs by left glyph,
// then by right: left 3 and right 5 give 0x00030005.
struct KernPair {
  GlyphId left = 0;
  GlyphId right = 0;
  std::uint16_t value = 0;
  std::uint32_t key() const { return (std::uint32_t{left} << 16) | right; }
};

// The start counts from the beginning of the table, and the length includes the subtable's own
// header, so the two give the range to copy when a subtable stays as it is.
struct Subtable {
  std::size_t start = 0;
  std::size_t length = 0;
  std::uint16_t coverage = 0;
  std::uint16_t format = 0;
  std::uint16_t version_or_tuple = 0; // Microsoft subtable version, Apple tupleIndex
};

Subtable read_subtable_header(TableReader& table, std::size_t start, const KernVariant& variant) {
  Reader r = table.at(start);
  Subtable s;
  s.start = start;
  if (variant.apple) {
    s.length = r.need_u32();
    s.coverage = r.need_u16();
    s.version_or_tuple = r.need_u16();
    // Apple keeps the format in the low byte of coverage, Microsoft in the high byte: coverage
    // 0x0001 is format 1 in the one and format 0 in the other.
    s.format = s.coverage & 0xFF;
  } else {
    s.version_or_tuple = r.need_u16();
    s.length = r.need_u16();
    s.coverage = r.need_u16();
    s.format = s.coverage >> 8;
  }
  // A length shorter than the header counts as damage. This also keeps rewrite_kern moving, since
  // it steps from subtable to subtable by this length.
  if (s.length < variant.subtable_header || !r.sub(start, s.length))
    table.damaged("alt tablo uzunluğu");
  return s;
}

std::vector<KernPair> read_pairs(TableReader& table, const Subtable& s,
                                 const KernVariant& variant) {
  Reader r = table.at(s.start, variant.subtable_header);
  const std::uint16_t count = r.need_u16();
  // The count is held against the subtable's length before anything is allocated for it. With the
  // 6-byte header, 10 pairs need 6 + 8 + 60 = 74 bytes.
  if (variant.subtable_header + FORMAT0_HEADER + PAIR_SIZE * std::size_t{count} > s.length)
    table.damaged("çift sayısı");
  // The three search fields are passed over because write_format0_subtable works them out again
  // from the new count.
  r.skip(6);
  std::vector<KernPair> pairs(count);
  for (KernPair& p : pairs) {
    p.left = r.need_u16();
    p.right = r.need_u16();
    p.value = r.need_u16();
  }
  return pairs;
}

// Every pair with a model on either side, repeated for each combination of
// the model and its clones. False when nothing was added.
bool add_clone_pairs(std::vector<KernPair>& pairs, const CloneMap& clones) {
  std::vector<std::uint32_t> keys;
  keys.reserve(pairs.size());
  for (const KernPair& p : pairs)
    keys.push_back(p.key());
  // The keys are sorted as a copy, since the binary search below needs order and the order of the
  // pairs was not checked when they were read.
  std::sort(keys.begin(), keys.end());
  std::set<std::uint32_t> added_keys;
  // Asking also records: a key is new only the first time, and never when the table already has
  // that pair, so an explicit pair of a clone keeps its value.
  auto is_new = [&](std::uint32_t key) {
    return !std::binary_search(keys.begin(), keys.end(), key) && added_keys.insert(key).second;
  };
  std::vector<KernPair> added;
  for (const KernPair& p : pairs) {
    if (!clones.is_model(p.left) && !clones.is_model(p.right))
      continue;
    // Each side starts with the glyph itself. For a pair (10, 20) where 10 has the clone 50 and 20
    // has none, the loops try (10, 20), which is already there, and (50, 20), which is added.
    std::vector<GlyphId> lefts{p.left};
    std::vector<GlyphId> rights{p.right};
    for (GlyphId g : clones.clones_of(p.left))
      lefts.push_back(g);
    for (GlyphId g : clones.clones_of(p.right))
      rights.push_back(g);
    for (GlyphId left : lefts) {
      for (GlyphId right : rights) {
        KernPair pair{left, right, p.value};
        if (is_new(pair.key())) {
          // The value is chosen only once the key has proved new, so the chooser is not asked
          // about pairs that will not be written.
          pair.value = detail::layout::chosen_value(clones, left, right, p.value);
          // New pairs wait in their own list, because growing the list being walked would
          // invalidate the loop's iterators.
          added.push_back(pair);
        }
      }
    }
  }
  if (added.empty())
    return false;
  pairs.insert(pairs.end(), added.begin(), added.end());
  // Readers find pairs by binary search, so the whole list is put in key order again. The stable
  // sort leaves pairs with equal keys in the order they were read.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const KernPair& a, const KernPair& b) { return a.key() < b.key(); });
  return true;
}

void write_format0_subtable(Writer& w, const Subtable& s, const std::vector<KernPair>& pairs,
                            const KernVariant& variant) {
  if (pairs.size() > UINT16_MAX)
    throw Unfit{};
  const std::size_t length = variant.subtable_header + FORMAT0_HEADER + PAIR_SIZE * pairs.size();
  if (variant.apple) {
    if (length > UINT32_MAX)
      throw Unfit{};
    w.u32(static_cast<std::uint32_t>(length));
    w.u16(s.coverage);
    w.u16(s.version_or_tuple);
  } else {
    // The Microsoft length field has 16 bits, which limits a subtable to 10920 pairs: 14 + 6 *
    // 10920 = 65534.
    if (length > UINT16_MAX)
      throw Unfit{};
    w.u16(s.version_or_tuple);
    w.u16(static_cast<std::uint16_t>(length));
    w.u16(s.coverage);
  }
  const auto count = static_cast<std::uint16_t>(pairs.size());
  // The search fields rest on the largest power of two not above the count. For 10 pairs that is
  // 8, giving 48, 3 and 12. Zero is handled apart, as countr_zero would return 16 for it.
  const std::uint16_t power = count == 0 ? 0 : std::bit_floor(count);
  w.u16(count);
  w.u16(static_cast<std::uint16_t>(power * PAIR_SIZE));
  w.u16(static_cast<std::uint16_t>(power == 0 ? 0 : std::countr_zero(power)));
  w.u16(static_cast<std::uint16_t>((count - power) * PAIR_SIZE));
  for (const KernPair& p : pairs) {
    w.u16(p.left);
    w.u16(p.right);
    w.u16(p.value);
  }
}

std::optional<Bytes> rewrite_kern(ByteView kern, const CloneMap& clones) {
  TableReader table(kern, "kern tablosu");
  Reader r = table.at(0);
  KernVariant variant;
  std::uint32_t count = 0;
  // The second version word is read only after a first word of 1, so the reader ends right behind
  // the header either way: at offset 4 for version 0, at offset 8 for the Apple form.
  const std::uint16_t version = r.need_u16();
  if (version == 0) {
    count = r.need_u16();
  } else if (version == 1 && r.need_u16() == 0) {
    variant = {true, 8};
    count = r.need_u32();
  } else {
    return std::nullopt; // a version this code does not know: leave it
  }

  Writer out;
  // The header is copied unchanged. Its subtable count stays right because each subtable read is
  // written back as exactly one.
  out.bytes(kern.subspan(0, r.offset()));
  std::size_t position = r.offset();
  bool changed = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const Subtable s = read_subtable_header(table, position, variant);
    std::vector<KernPair> pairs;
    if (s.format == 0)
      pairs = read_pairs(table, s, variant);
    if (s.format == 0 && add_clone_pairs(pairs, clones)) {
      write_format0_subtable(out, s, pairs, variant);
      changed = true;
    } else {
      out.bytes(kern.subspan(s.start, s.length));
    }
    // The position runs through the input, so it advances by the length that was read, even when
    // the subtable written out is longer.
    position += s.length;
  }
  if (!changed)
    return std::nullopt;
  // Bytes behind the last subtable are carried over too.
  out.bytes(kern.subspan(position));
  return out.take();
}

} // namespace

std::optional<std::vector<std::uint8_t>> clone_in_kern(std::span<const std::uint8_t> kern,
                                                       std::span<const GlyphClone> clones) {
  return detail::layout::rewrite_or_keep(
      clones, [&](const CloneMap& map) { return rewrite_kern(kern, map); });
}

// Here the chooser goes into the clone map, so chosen_value asks it for the value of each added
// pair that has a clone.
std::optional<std::vector<std::uint8_t>> clone_in_kern(std::span<const std::uint8_t> kern,
                                                       std::span<const GlyphClone> clones,
                                                       const KerningChooser& chooser) {
  return detail::layout::rewrite_or_keep(
      clones, [&](const CloneMap& map) { return rewrite_kern(kern, map); }, &chooser);
}

} // namespace sfnt
