/*
 * Turns the named instances of a variable font into normalized coordinates, one list per instance
 * with one value per axis. The record sizes and the extent of both arrays are checked first, and
 * only then are fields read by plain offset. Each user value passes through normalize and then,
 * when an avar map could be read, through apply_segments. Damage in fvar throws, while an
 * unreadable avar leaves the values as normalize gave them.
 */
#include "tables/fvar.h"

#include <algorithm>

namespace sfnt::detail {

namespace {

constexpr std::size_t AXIS_RECORD_LENGTH = 20;

struct Axis {
  double min = 0, def = 0, max = 0;
};

// Reads signed 16.16 fixed point. The cast has to come before the division, or negative
// coordinates would turn into large positive ones; 0x00018000 gives 1.5.
double fixed(std::uint32_t v) {
  return static_cast<std::int32_t>(v) / 65536.0;
}

// Scales each side of the default separately. With an axis of 100, 400, 900 the value 650 gives
// 250 / 500 = 0.5 and 250 gives -150 / 300 = -0.5.
double normalize(const Axis& a, double v) {
  v = std::clamp(v, a.min, a.max);
  if (v < a.def)
    return a.def > a.min ? (v - a.def) / (a.def - a.min) : 0.0;
  if (v > a.def)
    return a.max > a.def ? (v - a.def) / (a.max - a.def) : 0.0;
  return 0;
}

// Each axis's avar segment map as (from, to) pairs; none when unreadable.
std::optional<std::vector<std::vector<std::pair<double, double>>>> read_avar(ByteView avar,
                                                                             std::size_t axes) {
  Reader r(avar);
  const auto major = r.u16();
  if (!major || *major != 1 || !r.skip(4))
    return std::nullopt;
  // named_instance_locations indexes the maps by fvar axis, so both tables must agree on the axis
  // count.
  const auto count = r.u16();
  if (!count || *count != axes)
    return std::nullopt;
  std::vector<std::vector<std::pair<double, double>>> maps(axes);
  for (auto& map : maps) {
    const auto pairs = r.u16();
    if (!pairs)
      return std::nullopt;
    for (std::size_t i = 0; i < *pairs; ++i) {
      const auto from = r.i16();
      const auto to = r.i16();
      if (!from || !to)
        return std::nullopt;
      map.emplace_back(*from / 16384.0, *to / 16384.0);
    }
  }
  return maps;
}

double apply_segments(const std::vector<std::pair<double, double>>& map, double v) {
  if (map.empty())
    return v;
  if (v <= map.front().first)
    return v + map.front().second - map.front().first;
  // Interpolates inside the first segment that reaches v. With (0, 0), (0.5, 0.25), (1, 1) the
  // value 0.75 gives 0.25 + 0.75 * 0.25 / 0.5 = 0.625. The x1 > x0 test avoids dividing by zero
  // when two pairs share a from value.
  for (std::size_t i = 1; i < map.size(); ++i) {
    const auto [x0, y0] = map[i - 1];
    const auto [x1, y1] = map[i];
    if (v <= x1)
      return x1 > x0 ? y0 + (y1 - y0) * (v - x0) / (x1 - x0) : y1;
  }
  return v + map.back().second - map.back().first;
}

} // namespace

std::vector<std::vector<double>> named_instance_locations(ByteView fvar,
                                                          std::optional<ByteView> avar) {
  if (fvar.size() < 16)
    throw Error("fvar tablosu bozuk: veri beklenenden kısa");
  const std::size_t axes_at = load_u16(fvar, 4);
  const std::size_t axis_count = load_u16(fvar, 8);
  const std::size_t axis_size = load_u16(fvar, 10);
  const std::size_t instance_count = load_u16(fvar, 12);
  const std::size_t instance_size = load_u16(fvar, 14);
  Reader r(fvar, "fvar tablosu");
  // Larger records are accepted, because every position below is computed from the stored size
  // rather than from the minimum.
  if (axis_size < AXIS_RECORD_LENGTH || instance_size < 4 + 4 * axis_count)
    throw Error("fvar tablosu bozuk: kayıt boyu geçersiz");
  const auto axis_bytes = r.sub(axes_at, axis_count * axis_size);
  const auto instance_bytes =
      r.sub(axes_at + axis_count * axis_size, instance_count * instance_size);
  if (!axis_bytes || !instance_bytes)
    throw Error("fvar tablosu bozuk: veri tablonun dışına taşıyor");
  std::vector<Axis> axes(axis_count);
  for (std::size_t a = 0; a < axis_count; ++a) {
    const std::size_t at = a * axis_size;
    axes[a] = {fixed(load_u32(*axis_bytes, at + 4)), fixed(load_u32(*axis_bytes, at + 8)),
               fixed(load_u32(*axis_bytes, at + 12))};
  }
  const auto maps = avar ? read_avar(*avar, axis_count) : std::nullopt;
  std::vector<std::vector<double>> locations;
  for (std::size_t i = 0; i < instance_count; ++i) {
    std::vector<double> location(axis_count);
    for (std::size_t a = 0; a < axis_count; ++a) {
      // The first 4 bytes of an instance record precede its coordinates and are skipped.
      const double user = fixed(load_u32(*instance_bytes, i * instance_size + 4 + 4 * a));
      location[a] = normalize(axes[a], user);
      if (maps)
        location[a] = apply_segments((*maps)[a], location[a]);
    }
    locations.push_back(std::move(location));
  }
  return locations;
}

} // namespace sfnt::detail
