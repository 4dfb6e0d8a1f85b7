/*
 * Decodes the glyph variations of a variable font, weighs them at a design location and writes the
 * table back with glyphs added. The GvarTable constructor checks the header, offsets and shared
 * peaks once, and later calls slice a glyph's bytes relying on those checks. tuples() expands one
 * glyph's bytes into a full delta list per tuple, and deltas_at() sums those lists with weights
 * from region_scalar(). In the other direction, encode_glyph_variations() packs one glyph's tuples
 * and extend_gvar() appends such blocks behind the stored ones.
 */
#include "tables/gvar.h"

#include <algorithm>
#include <cmath>

namespace sfnt::detail {

namespace {

constexpr std::size_t GVAR_HEADER_LENGTH = 20;
constexpr std::uint16_t LONG_OFFSETS = 0x0001;

// Tuple variation headers.
constexpr std::uint16_t SHARED_POINT_NUMBERS = 0x8000;
constexpr std::uint16_t TUPLE_COUNT_MASK = 0x0FFF;
// The same bit as SHARED_POINT_NUMBERS, but tested in a tuple's index word, not in the count word
// that opens the glyph's data.
constexpr std::uint16_t EMBEDDED_PEAK_TUPLE = 0x8000;
constexpr std::uint16_t INTERMEDIATE_REGION = 0x4000;
constexpr std::uint16_t PRIVATE_POINT_NUMBERS = 0x2000;
constexpr std::uint16_t TUPLE_INDEX_MASK = 0x0FFF;

// Packed point numbers and deltas.
constexpr std::uint8_t POINTS_ARE_WORDS = 0x80;
constexpr std::uint8_t POINT_RUN_COUNT_MASK = 0x7F;
constexpr std::uint8_t DELTAS_ARE_ZERO = 0x80;
constexpr std::uint8_t DELTAS_ARE_WORDS = 0x40;
constexpr std::uint8_t DELTA_RUN_COUNT_MASK = 0x3F;

// These follow the glyph's own points in the delta numbering: a simple glyph of 10 points has 14
// deltas.
constexpr std::size_t METRICS_POINTS = 4;

[[noreturn]] void damaged(const std::string& why) {
  throw Error("gvar tablosu bozuk: " + why);
}

// Point numbers; none for "every point".
std::optional<std::vector<std::uint16_t>> read_points(Reader& r) {
  const std::uint8_t first = r.need_u8();
  std::size_t count = first;
  // With the top bit set the count takes two bytes, high part first: 0x81 0x05 gives 1 * 256 + 5 =
  // 261.
  if (first & 0x80)
    count = (std::size_t{first & 0x7Fu} << 8) | r.need_u8();
  if (count == 0)
    return std::nullopt;
  std::vector<std::uint16_t> points;
  points.reserve(count);
  std::uint16_t last = 0;
  while (points.size() < count) {
    const std::uint8_t control = r.need_u8();
    const std::size_t run = (control & POINT_RUN_COUNT_MASK) + 1u;
    for (std::size_t i = 0; i < run && points.size() < count; ++i) {
      // Each number is stored as the step from the one before, and `last` carries over from run to
      // run: steps 3, 2, 4 give points 3, 5, 9.
      last = static_cast<std::uint16_t>(
          last + ((control & POINTS_ARE_WORDS) ? r.need_u16() : r.need_u8()));
      points.push_back(last);
    }
  }
  return points;
}

// Expands runs until `count` values are out. A control byte of 0x83 yields four zeros and is
// followed by no data. The count is not stored with the deltas, so the caller must derive it from
// the point list first.
std::vector<std::int32_t> read_deltas(Reader& r, std::size_t count) {
  std::vector<std::int32_t> deltas;
  deltas.reserve(count);
  while (deltas.size() < count) {
    const std::uint8_t control = r.need_u8();
    const std::size_t run = (control & DELTA_RUN_COUNT_MASK) + 1u;
    for (std::size_t i = 0; i < run && deltas.size() < count; ++i) {
      if (control & DELTAS_ARE_ZERO)
        deltas.push_back(0);
      else if (control & DELTAS_ARE_WORDS)
        deltas.push_back(r.need_i16());
      else
        deltas.push_back(static_cast<std::int8_t>(r.need_u8()));
    }
  }
  return deltas;
}

// The range a tuple without an intermediate region spans on one axis:
// from the default to its peak.
std::array<std::int16_t, 3> range_to(std::int16_t peak) {
  // A peak of 8192 gives (0, 8192, 8192) and one of -16384 gives (-16384, -16384, 0), so the range
  // never crosses zero.
  return {std::min<std::int16_t>(peak, 0), peak, std::max<std::int16_t>(peak, 0)};
}

double f2dot14(std::int16_t v) {
  return v / 16384.0;
}

// Rounds before clamping, so 2.0, which would be 32768, becomes 32767 and does not wrap to a
// negative value.
std::int16_t to_f2dot14(double v) {
  return static_cast<std::int16_t>(std::clamp(std::lround(v * 16384.0), -32768L, 32767L));
}

// Deltas of untouched points, as TrueType infers them: in each contour,
// interpolated between the touched neighbours on either side, or the
// nearer one's where the point lies beyond both.
void infer_untouched(std::vector<std::pair<double, double>>& deltas,
                     const std::vector<bool>& touched, const Glyph& glyph) {
  std::size_t start = 0;
  for (const std::uint16_t end_point : glyph.end_points) {
    // Keeps an end point beyond the outline in range. The subtraction needs at least one point,
    // which tuples() checks before the call.
    const std::size_t end = std::min<std::size_t>(end_point, glyph.points.size() - 1);
    if (end < start)
      break;
    std::vector<std::size_t> marked;
    for (std::size_t i = start; i <= end; ++i)
      if (touched[i])
        marked.push_back(i);
    // A contour with no touched point keeps its zero deltas, and one with every point touched has
    // nothing to infer.
    if (!marked.empty() && marked.size() != end - start + 1) {
      for (std::size_t k = 0; k < marked.size(); ++k) {
        const std::size_t a = marked[k];
        // The last touched point pairs with the first, closing the contour. With a single touched
        // point a and b are equal, the walk below covers all the others, and the whole contour
        // takes that point's delta.
        const std::size_t b = marked[(k + 1) % marked.size()];
        const std::size_t length = end - start + 1;
        // Steps through the contour cyclically: with start 4 and end 7, the point after 7 is (7 -
        // 4 + 1) % 4 + 4 = 4.
        for (std::size_t i = (a - start + 1) % length + start; i != b;
             i = (i - start + 1) % length + start) {
          const auto axis = [](std::int32_t pa, std::int32_t pb, std::int32_t p, double da,
                               double db) {
            // Neighbours at the same coordinate leave no distance to interpolate over, and this
            // return also keeps the division below from a zero divisor.
            if (pa == pb)
              return da == db ? da : 0.0;
            if (pa > pb) {
              std::swap(pa, pb);
              std::swap(da, db);
            }
            if (p <= pa)
              return da;
            if (p >= pb)
              return db;
            // Between 100 with delta 10 and 200 with delta 20, a point at 150 gets 15; one at 50
            // has already taken 10 above.
            return da + (db - da) * (p - pa) / double(pb - pa);
          };
          const GlyphPoint& pa = glyph.points[a];
          const GlyphPoint& pb = glyph.points[b];
          const GlyphPoint& p = glyph.points[i];
          // The axes are inferred separately, so a point may be interpolated in x and take a
          // neighbour's delta in y. Deltas are read from touched points alone, so inferred values
          // never feed one another.
          deltas[i].first = axis(pa.x, pb.x, p.x, deltas[a].first, deltas[b].first);
          deltas[i].second = axis(pa.y, pb.y, p.y, deltas[a].second, deltas[b].second);
        }
      }
    }
    start = end + 1;
  }
}

} // namespace

// Rounds to the stored precision, so regions that differ by less than a unit can become equal.
StoredRegion store_region(const VariationRegion& region) {
  StoredRegion out;
  out.reserve(region.size());
  for (const AxisRegion& a : region)
    out.push_back({to_f2dot14(a.start), to_f2dot14(a.peak), to_f2dot14(a.end)});
  return out;
}

VariationRegion region_of(const StoredRegion& region) {
  VariationRegion out;
  out.reserve(region.size());
  for (const auto& a : region)
    out.push_back({f2dot14(a[0]), f2dot14(a[1]), f2dot14(a[2])});
  return out;
}

GvarTable::GvarTable(ByteView gvar, std::uint16_t glyph_count) : m_table(gvar) {
  if (gvar.size() < GVAR_HEADER_LENGTH)
    damaged("veri beklenenden kısa");
  m_axis_count = load_u16(gvar, 4);
  const std::uint16_t shared_count = load_u16(gvar, 6);
  const std::uint32_t shared_offset = load_u32(gvar, 8);
  if (load_u16(gvar, 12) != glyph_count)
    damaged("glif sayısı maxp ile uyuşmuyor");
  const bool is_long = load_u16(gvar, 14) & LONG_OFFSETS;
  m_data_offset = load_u32(gvar, 16);
  const std::size_t entry = is_long ? 4 : 2;
  Reader r(gvar, "gvar tablosu");
  // There is one offset more than there are glyphs: the extra one marks where the last glyph's
  // data ends.
  const auto offsets = r.sub(GVAR_HEADER_LENGTH, (std::size_t{glyph_count} + 1) * entry);
  if (!offsets)
    damaged("glif konumları tablonun dışına taşıyor");
  m_offsets.resize(std::size_t{glyph_count} + 1);
  // Short offsets are stored halved, so a stored 5 means byte 10.
  for (std::size_t i = 0; i < m_offsets.size(); ++i)
    m_offsets[i] = is_long ? load_u32(*offsets, 4 * i) : load_u16(*offsets, 2 * i) * 2u;
  const auto shared = r.sub(shared_offset, std::size_t{shared_count} * m_axis_count * 2);
  if (!shared || !r.sub(m_data_offset, m_offsets.back()))
    damaged("veri tablonun dışına taşıyor");
  // With the last offset known to lie inside the table, rising order puts every glyph's slice
  // inside it too. glyph_data() depends on this for its subtraction and makes no further bounds
  // check.
  for (std::size_t i = 0; i + 1 < m_offsets.size(); ++i)
    if (m_offsets[i] > m_offsets[i + 1])
      damaged("glif konumları sırasız");
  m_shared.resize(shared_count);
  for (std::size_t t = 0; t < shared_count; ++t) {
    for (std::size_t a = 0; a < m_axis_count; ++a) {
      // Shared tuples store peaks alone, one row of m_axis_count values per tuple; the rest of the
      // range is derived from the peak.
      const auto peak = static_cast<std::int16_t>(load_u16(*shared, 2 * (t * m_axis_count + a)));
      m_shared[t].push_back(range_to(peak));
    }
  }
}

// Empty both for an ID past the last glyph and for a glyph whose two offsets are equal, which has
// no variations.
ByteView GvarTable::glyph_data(std::uint16_t id) const {
  if (std::size_t{id} + 1 >= m_offsets.size())
    return {};
  return m_table.subspan(m_data_offset + m_offsets[id], m_offsets[id + 1] - m_offsets[id]);
}

namespace {

struct TupleHeader {
  StoredRegion region;
  std::uint16_t data_size = 0;
  bool private_points = false;
};

// The tuple headers of one glyph together with what is needed to find their data; `data_offset`
// counts from the start of the glyph's bytes.
struct VariationHeaders {
  std::vector<TupleHeader> tuples;
  bool shared_points = false;
  std::uint16_t data_offset = 0;
  std::size_t headers_end = 0;
};

VariationHeaders read_headers(ByteView data, std::uint16_t axis_count,
                              const std::vector<StoredRegion>& shared) {
  VariationHeaders out;
  if (data.empty())
    return out;
  Reader r(data, "gvar tablosu");
  const std::uint16_t count_and_flags = r.need_u16();
  out.shared_points = count_and_flags & SHARED_POINT_NUMBERS;
  out.data_offset = r.need_u16();
  const std::size_t count = count_and_flags & TUPLE_COUNT_MASK;
  for (std::size_t t = 0; t < count; ++t) {
    TupleHeader h;
    h.data_size = r.need_u16();
    const std::uint16_t index = r.need_u16();
    h.private_points = index & PRIVATE_POINT_NUMBERS;
    std::vector<std::int16_t> peak(axis_count);
    if (index & EMBEDDED_PEAK_TUPLE) {
      for (auto& p : peak)
        p = r.need_i16();
    } else {
      const std::size_t shared_index = index & TUPLE_INDEX_MASK;
      if (shared_index >= shared.size())
        damaged("paylaşılan bölge numarası geçersiz");
      // Takes just the peak from the shared region. The start and end come from range_to() or from
      // the header's own intermediate values.
      for (std::size_t a = 0; a < axis_count; ++a)
        peak[a] = shared[shared_index][a][1];
    }
    h.region.resize(axis_count);
    for (std::size_t a = 0; a < axis_count; ++a)
      h.region[a] = range_to(peak[a]);
    // Replaces the derived starts and ends. All starts are stored before all ends, and both follow
    // an embedded peak, so the order of these reads is fixed.
    if (index & INTERMEDIATE_REGION) {
      for (std::size_t a = 0; a < axis_count; ++a)
        h.region[a][0] = r.need_i16();
      for (std::size_t a = 0; a < axis_count; ++a)
        h.region[a][2] = r.need_i16();
    }
    out.tuples.push_back(std::move(h));
  }
  out.headers_end = r.offset();
  return out;
}

} // namespace

std::vector<StoredRegion> GvarTable::regions(std::uint16_t id) const {
  std::vector<StoredRegion> out;
  // Binding the loop to a member of the returned temporary keeps the whole temporary alive until
  // the loop ends. The regions can therefore be moved out of it.
  for (TupleHeader& h : read_headers(glyph_data(id), m_axis_count, m_shared).tuples)
    out.push_back(std::move(h.region));
  return out;
}

std::vector<GlyphTuple> GvarTable::tuples(std::uint16_t id, const Glyph& glyph) const {
  const ByteView data = glyph_data(id);
  VariationHeaders headers = read_headers(data, m_axis_count, m_shared);
  // In a composite each component counts as one point, so three components give 3 + 4 = 7 deltas.
  const std::size_t point_count =
      (glyph.is_composite() ? glyph.components.size() : glyph.points.size()) + METRICS_POINTS;
  Reader r(data, "gvar tablosu");
  if (!r.seek(headers.data_offset))
    damaged("değişim verisi glifin dışında");
  std::optional<std::vector<std::uint16_t>> shared_points;
  // The shared point list stands ahead of all tuple data, so it must be read before `at` takes the
  // position of the first tuple.
  if (headers.shared_points)
    shared_points = read_points(r);
  std::vector<GlyphTuple> out;
  std::size_t at = r.offset();
  for (TupleHeader& h : headers.tuples) {
    const auto body = r.sub(at, h.data_size);
    if (!body)
      damaged("değişim verisi glifin dışında");
    // Tuples lie back to back, so the stored size alone leads to the next one, however many bytes
    // the reads below consume.
    at += h.data_size;
    Reader t(*body, "gvar tablosu");
    // A tuple's own list replaces the shared one. With neither, or with a list of count 0,
    // `points` is empty and the deltas cover every point.
    const auto points = h.private_points ? read_points(t) : shared_points;
    const std::size_t count = points ? points->size() : point_count;
    const std::vector<std::int32_t> xs = read_deltas(t, count);
    const std::vector<std::int32_t> ys = read_deltas(t, count);
    GlyphTuple tuple{std::move(h.region), std::vector<std::pair<double, double>>(point_count)};
    // Without a list all points start as touched. With one, only the listed points are marked,
    // which tells an explicit zero delta from a missing one.
    std::vector<bool> touched(point_count, !points);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t p = points ? (*points)[i] : i;
      if (p >= point_count)
        continue; // a point the glyph lacks moves nothing
      tuple.deltas[p] = {double(xs[i]), double(ys[i])};
      touched[p] = true;
    }
    // Metrics points belong to no contour, so those left out stay at zero.
    if (points && !glyph.is_composite() && !glyph.points.empty())
      infer_untouched(tuple.deltas, touched, glyph);
    out.push_back(std::move(tuple));
  }
  return out;
}

std::optional<std::vector<std::pair<double, double>>>
deltas_at(const std::vector<GlyphTuple>& tuples, const std::vector<double>& location) {
  std::optional<std::vector<std::pair<double, double>>> sum;
  for (const GlyphTuple& t : tuples) {
    const double s = region_scalar(region_of(t.region), location);
    // Skipped tuples must not create the sum, since an empty result tells the caller that nothing
    // applies here.
    if (s == 0)
      continue;
    if (!sum)
      sum.emplace(t.deltas.size());
    for (std::size_t i = 0; i < t.deltas.size() && i < sum->size(); ++i) {
      (*sum)[i].first += s * t.deltas[i].first;
      (*sum)[i].second += s * t.deltas[i].second;
    }
  }
  return sum;
}

namespace {

// Splits the values into runs of zeros, bytes or words. For 0, 0, 0, 5, 300 it writes 0x82, then
// 0x00 0x05, then 0x40 0x01 0x2C.
void write_deltas(Writer& w, const std::vector<std::int32_t>& v) {
  std::size_t i = 0;
  while (i < v.size()) {
    const auto kind = [&](std::size_t k) {
      if (v[k] == 0)
        return 0;
      return (v[k] >= -128 && v[k] <= 127) ? 1 : 2;
    };
    const int k = kind(i);
    // The run length less one has six bits in the control byte, hence at most 64 values to a run.
    std::size_t run = 1;
    while (i + run < v.size() && run < 64 && kind(i + run) == k)
      ++run;
    const auto count = static_cast<std::uint8_t>(run - 1);
    if (k == 0) {
      w.u8(DELTAS_ARE_ZERO | count);
    } else if (k == 1) {
      w.u8(count);
      for (std::size_t j = i; j < i + run; ++j)
        w.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(v[j])));
    } else {
      w.u8(DELTAS_ARE_WORDS | count);
      for (std::size_t j = i; j < i + run; ++j)
        w.i16(static_cast<std::int16_t>(std::clamp(v[j], -32768, 32767)));
    }
    i += run;
  }
}

// Tells whether range_to() would rebuild the region from its peaks, in which case the starts and
// ends need not be stored.
bool default_range(const StoredRegion& region) {
  return std::all_of(region.begin(), region.end(),
                     [](const auto& a) { return a == range_to(a[1]); });
}

} // namespace

Bytes encode_glyph_variations(const std::vector<GlyphTupleOut>& tuples,
                              const std::vector<StoredRegion>& shared, std::uint16_t axis_count) {
  if (tuples.empty())
    return {};
  Writer headers, data;
  // Written before the first tuple's `start` is taken, so it counts in no tuple's size.
  // read_points() reads it as count 0.
  data.u8(0); // shared point numbers: every point
  for (const GlyphTupleOut& t : tuples) {
    const std::size_t start = data.size();
    std::vector<std::int32_t> xs, ys;
    for (const auto& [x, y] : t.deltas) {
      xs.push_back(x);
      ys.push_back(y);
    }
    write_deltas(data, xs);
    write_deltas(data, ys);
    headers.u16(static_cast<std::uint16_t>(data.size() - start));
    std::uint16_t index = 0;
    bool embedded = true;
    // Only peaks are compared, because a differing start or end is stored through the intermediate
    // flag. The search stops at the highest index that TUPLE_INDEX_MASK can hold.
    for (std::size_t s = 0; s < shared.size() && s <= TUPLE_INDEX_MASK; ++s) {
      bool same = shared[s].size() == t.region.size();
      for (std::size_t a = 0; same && a < t.region.size(); ++a)
        same = shared[s][a][1] == t.region[a][1];
      if (same) {
        index = static_cast<std::uint16_t>(s);
        embedded = false;
        break;
      }
    }
    const bool intermediate = !default_range(t.region);
    headers.u16(static_cast<std::uint16_t>(index | (embedded ? EMBEDDED_PEAK_TUPLE : 0) |
                                           (intermediate ? INTERMEDIATE_REGION : 0)));
    for (std::size_t a = 0; embedded && a < axis_count; ++a)
      headers.i16(a < t.region.size() ? t.region[a][1] : 0);
    // Part 0 is the start and part 2 the end. The starts of all axes go first, as read_headers()
    // expects.
    for (int part : {0, 2})
      for (std::size_t a = 0; intermediate && a < axis_count; ++a)
        headers.i16(a < t.region.size() ? t.region[a][part] : 0);
  }
  Writer w;
  w.u16(static_cast<std::uint16_t>(SHARED_POINT_NUMBERS | tuples.size()));
  // The 4 covers this word and the one before it. One tuple with an embedded peak on two axes has
  // 8 header bytes, so its data begins at 12.
  w.u16(static_cast<std::uint16_t>(4 + headers.size()));
  w.bytes(headers.data());
  w.bytes(data.data());
  // Short offsets can express even positions only, so each block must have an even length.
  w.pad_to(2);
  return w.take();
}

Bytes extend_gvar(ByteView gvar, std::uint16_t source_glyph_count,
                  const std::vector<Bytes>& added) {
  // Constructed first for its checks: the header loads and the shared tuple slice below rely on
  // them.
  const GvarTable table(gvar, source_glyph_count);
  const std::uint16_t flags = load_u16(gvar, 14);
  const ByteView shared =
      gvar.subspan(load_u32(gvar, 8), std::size_t{load_u16(gvar, 6)} * table.axis_count() * 2);
  const ByteView stored = table.stored_data();

  // The stored glyphs' offsets keep their values; the new glyphs' data
  // follows the stored data.
  std::vector<std::uint64_t> offsets(table.offsets().begin(), table.offsets().end());
  // Rounds an odd end up, 7 to 8, matched by the zero byte written after the stored data. The sums
  // are 64-bit so that the size check sees the true total.
  std::uint64_t end = (offsets.back() + 1) & ~std::uint64_t{1};
  // The old end marker goes, as the first added glyph's start now ends the last stored glyph. With
  // nothing added, the final push puts the marker back.
  offsets.pop_back();
  for (const Bytes& data : added) {
    offsets.push_back(end);
    end += data.size();
  }
  offsets.push_back(end);
  if (end > UINT32_MAX)
    throw Error("gvar tablosu 4 GB sınırını aşıyor");
  // Short offsets count words: they hold the added data only while it fits.
  const bool is_long = (flags & LONG_OFFSETS) || end / 2 > UINT16_MAX;

  const std::size_t entry = is_long ? 4 : 2;
  const std::size_t new_shared_offset = GVAR_HEADER_LENGTH + offsets.size() * entry;
  // Must agree with the padding written below: three short offsets end at 26, 4 bytes of shared
  // peaks reach 30, and the data starts at 32.
  const std::size_t new_data_offset = (new_shared_offset + shared.size() + 3) & ~std::size_t{3};
  Writer w;
  w.data().reserve(new_data_offset + end);
  // The first 8 bytes hold the version, axis count and shared tuple count, none of which change.
  w.bytes(gvar.first(8));
  w.u32(static_cast<std::uint32_t>(new_shared_offset));
  w.u16(static_cast<std::uint16_t>(offsets.size() - 1));
  w.u16(static_cast<std::uint16_t>(is_long ? (flags | LONG_OFFSETS) : flags));
  w.u32(static_cast<std::uint32_t>(new_data_offset));
  for (const std::uint64_t o : offsets) {
    if (is_long)
      w.u32(static_cast<std::uint32_t>(o));
    else
      w.u16(static_cast<std::uint16_t>(o / 2));
  }
  w.bytes(shared);
  w.pad_to(4);
  w.bytes(stored);
  if (stored.size() % 2)
    w.u8(0);
  for (const Bytes& data : added)
    w.bytes(data);
  return w.take();
}

} // namespace sfnt::detail

namespace sfnt {

// Weight of a region at a location, from 0 to 1: the product of one factor per axis. Axes missing
// from `location` count as 0, the default.
double region_scalar(const VariationRegion& region, const std::vector<double>& location) {
  double scalar = 1;
  for (std::size_t a = 0; a < region.size(); ++a) {
    const AxisRegion& r = region[a];
    const double v = a < location.size() ? location[a] : 0.0;
    // An axis with peak 0 has no influence. The test for the exact peak must precede the range
    // check, because a range such as (0, 1, 1) ends at its peak and would otherwise give 0 there.
    if (r.peak == 0 || v == r.peak)
      continue;
    if (r.start > r.peak || r.peak > r.end || (r.start < 0 && r.end > 0))
      continue; // an ill-formed range is ignored, as renderers do
    if (v <= r.start || v >= r.end)
      return 0;
    // Both divisors are positive here, since v lies strictly between start and end and differs
    // from the peak. For (0, 0.5, 1), v = 0.75 gives 0.25 / 0.5 = 0.5.
    scalar *= v < r.peak ? (v - r.start) / (r.peak - r.start) : (r.end - v) / (r.end - r.peak);
  }
  return scalar;
}

} // namespace sfnt
