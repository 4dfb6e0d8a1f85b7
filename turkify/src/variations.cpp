/*
 * Gives a newly made glyph its variations in a variable font by building it again at chosen design
 * locations and storing how far its points or components moved from the default. The letter
 * functions at the end pass source glyphs and a remake callback to _vary_new_glyph, which gathers
 * the sources' regions, adds some for named instances and axis ends, orders them and remakes the
 * glyph at each peak. model_deltas turns the measured offsets into deltas that add up where
 * regions overlap. The font's current location is shared state: it must be the default on entry,
 * and a guard restores it before the variations are stored.
 */
#include "variations.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "letters/derived_marks.h"
#include "letters/dotless_i.h"

namespace turkify {
namespace {

// The points a glyph's variations move: its components' offsets or its
// outline's points.
PointOffsets movable_points(const sfnt::Glyph& glyph) {
  // Entries follow the order of the components or points, so index i means the same item in two
  // glyphs that pass same_structure.
  PointOffsets out;
  if (glyph.is_composite()) {
    for (const sfnt::Component& c : glyph.components) {
      const Offset o = _component_xy(c);
      out.emplace_back(o.x, o.y);
    }
  } else {
    for (const sfnt::GlyphPoint& p : glyph.points) {
      out.emplace_back(p.x, p.y);
    }
  }
  return out;
}

// Whether `other` is `glyph` with only offsets or points moved.
bool same_structure(const sfnt::Glyph& glyph, const sfnt::Glyph& other) {
  if (glyph.is_composite() != other.is_composite()) {
    return false;
  }
  if (glyph.is_composite()) {
    // This form of std::equal also fails on a different number of components. Offsets are not
    // compared, since they are what varies, but another name or transform could not be expressed
    // as a moved offset.
    return std::equal(glyph.components.begin(), glyph.components.end(), other.components.begin(),
                      other.components.end(), [](const auto& a, const auto& b) {
                        return a.glyph_name == b.glyph_name && a.transform == b.transform;
                      });
  }
  // Equal point counts keep the index-by-index subtraction in _vary_new_glyph within bounds.
  return glyph.end_points == other.end_points && glyph.points.size() == other.points.size();
}

// Sets the font back to its default however the work ends.
class AtLocation {
public:
  explicit AtLocation(sfnt::Font& font) : m_font(font) {}
  ~AtLocation() {
    // An exception leaving a destructor would end the program, even while another error is on its
    // way to the caller.
    try {
      _set_location(m_font, {});
    } catch (...) {
      // Going back to the default clears a cache; it does not fail.
    }
  }
  AtLocation(const AtLocation&) = delete;
  AtLocation& operator=(const AtLocation&) = delete;

private:
  sfnt::Font& m_font;
};

} // namespace

std::vector<double> peak_of(const sfnt::VariationRegion& region) {
  std::vector<double> peak;
  for (const sfnt::AxisRegion& a : region) {
    peak.push_back(a.peak);
  }
  return peak;
}

std::vector<sfnt::VariationRegion> model_order(std::vector<sfnt::VariationRegion> regions) {
  // Such a region peaks at the default itself, where every measured offset is zero, so it has
  // nothing to carry.
  std::erase_if(regions, [](const sfnt::VariationRegion& r) {
    return std::all_of(r.begin(), r.end(), [](const sfnt::AxisRegion& a) { return a.peak == 0; });
  });
  // The values each axis takes at the peaks of regions on that axis alone.
  std::vector<std::set<double>> on_axis;
  for (const sfnt::VariationRegion& r : regions) {
    on_axis.resize(std::max(on_axis.size(), r.size()));
    std::size_t axes = 0, last = 0;
    for (std::size_t a = 0; a < r.size(); ++a) {
      if (r[a].peak != 0) {
        ++axes;
        last = a;
      }
    }
    if (axes == 1) {
      on_axis[last].insert(r[last].peak);
    }
  }
  // The tuple is compared field by field. on_point is negated so that more matches sort first:
  // with single-axis peaks only at 1, a region peaking at (1, 1) gets -2 and comes before one at
  // (0.5, 1) with -1.
  const auto key = [&](const sfnt::VariationRegion& r) {
    std::vector<std::size_t> axes;
    std::vector<int> signs;
    std::vector<double> sizes;
    int on_point = 0;
    for (std::size_t a = 0; a < r.size(); ++a) {
      if (r[a].peak == 0) {
        continue;
      }
      axes.push_back(a);
      signs.push_back(r[a].peak < 0 ? -1 : 1);
      sizes.push_back(std::abs(r[a].peak));
      on_point += on_axis[a].contains(r[a].peak) ? 1 : 0;
    }
    return std::tuple(axes.size(), -on_point, axes, signs, sizes);
  };
  // The key looks at peaks alone, so regions with the same peak but different extents tie and keep
  // the order they came in.
  std::stable_sort(regions.begin(), regions.end(),
                   [&](const auto& a, const auto& b) { return key(a) < key(b); });
  return regions;
}

std::vector<sfnt::VariationRegion>
regions_for_locations(const std::vector<sfnt::VariationRegion>& regions,
                      const std::vector<std::vector<double>>& locations) {
  std::vector<std::set<double>> stops;
  // An axis seen for the first time starts with the stops -1, 0 and 1. Because 0 is among them, a
  // region built from the stops does not reach across the default.
  const auto add_stop = [&stops](std::size_t axis, double v) {
    stops.resize(std::max(stops.size(), axis + 1), std::set<double>{-1.0, 0.0, 1.0});
    stops[axis].insert(v);
  };
  std::vector<std::vector<double>> peaks;
  for (const sfnt::VariationRegion& r : regions) {
    peaks.push_back(peak_of(r));
  }
  for (const auto& location : locations) {
    for (std::size_t a = 0; a < location.size(); ++a) {
      add_stop(a, location[a]);
    }
  }
  for (const auto& peak : peaks) {
    for (std::size_t a = 0; a < peak.size(); ++a) {
      add_stop(a, peak[a]);
    }
  }
  std::vector<sfnt::VariationRegion> out;
  for (const auto& location : locations) {
    const bool at_default =
        std::all_of(location.begin(), location.end(), [](double v) { return v == 0; });
    if (at_default || std::find(peaks.begin(), peaks.end(), location) != peaks.end()) {
      continue;
    }
    sfnt::VariationRegion region;
    for (std::size_t a = 0; a < location.size(); ++a) {
      const double p = location[a];
      if (p == 0) {
        // A peak of 0 makes the region independent of this axis.
        region.push_back({0, 0, 0});
        continue;
      }
      // With stops -1, 0, 0.5, 0.7 and 1, the location 0.5 gets the region (0, 0.5, 0.7), and the
      // location 1 gets (0.7, 1, 1), as no stop lies above it.
      const std::set<double>& s = stops[a];
      // At an axis end the region peaks at its edge.
      const auto above = s.upper_bound(p);
      const auto at = s.lower_bound(p);
      const double below = at == s.begin() ? p : *std::prev(at);
      const double next = above == s.end() ? p : *above;
      const double start = p < 0 ? below : std::max(0.0, below);
      const double end = p > 0 ? next : std::min(0.0, next);
      region.push_back({start, p, end});
    }
    // Counts as a peak from here on, so a location given twice yields one region.
    peaks.push_back(location);
    out.push_back(std::move(region));
  }
  return out;
}

// Solves scalars × deltas = at_peaks; both arguments must be in the same order, one entry per
// region. For regions (0, 0.5, 1) and (0, 1, 1) with offsets 10 and 30 at their peaks, the second
// applies by half at 0.5, so the deltas are 10 - 0.5 × 30 = -5 and 30.
std::vector<PointOffsets> model_deltas(const std::vector<sfnt::VariationRegion>& regions,
                                       const std::vector<PointOffsets>& at_peaks) {
  const std::size_t n = regions.size();
  // scalars[k][j]: how much of region j applies at region k's peak.
  std::vector<std::vector<double>> scalars(n, std::vector<double>(n));
  for (std::size_t k = 0; k < n; ++k) {
    const std::vector<double> peak = peak_of(regions[k]);
    for (std::size_t j = 0; j < n; ++j) {
      scalars[k][j] = sfnt::region_scalar(regions[j], peak);
    }
  }
  // Gaussian elimination with partial pivoting, every point's x and y at once.
  std::vector<std::vector<double>> a = scalars;
  // A copy, because the fallback below still needs the offsets as they were measured.
  std::vector<PointOffsets> b = at_peaks;
  bool solvable = true;
  for (std::size_t col = 0; col < n && solvable; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < n; ++r) {
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) {
        pivot = r;
      }
    }
    // Without a usable pivot the peaks do not determine the deltas. Two regions with the same peak
    // but different extents cause this, as their rows of scalars are equal.
    if (std::abs(a[pivot][col]) < 1e-9) {
      solvable = false;
      break;
    }
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    // Rows above the pivot are cleared too, which leaves a diagonal matrix: no back substitution
    // is needed, only a division by each row's own diagonal entry.
    for (std::size_t r = 0; r < n; ++r) {
      if (r == col || a[r][col] == 0) {
        continue;
      }
      const double f = a[r][col] / a[col][col];
      for (std::size_t c = col; c < n; ++c) {
        a[r][c] -= f * a[col][c];
      }
      for (std::size_t i = 0; i < b[r].size() && i < b[col].size(); ++i) {
        b[r][i].first -= f * b[col][i].first;
        b[r][i].second -= f * b[col][i].second;
      }
    }
  }
  if (solvable) {
    for (std::size_t k = 0; k < n; ++k) {
      for (auto& [x, y] : b[k]) {
        x /= a[k][k];
        y /= a[k][k];
      }
    }
    return b;
  }
  // Relies on the regions being ordered, since each subtracts only what earlier ones give at its
  // peak. Two regions sharing a peak with offset 10 get the deltas 10 and 0, so their sum there is
  // still 10.
  std::vector<PointOffsets> deltas;
  for (std::size_t k = 0; k < n; ++k) {
    PointOffsets d = at_peaks[k];
    for (std::size_t j = 0; j < k; ++j) {
      const double s = scalars[k][j];
      for (std::size_t i = 0; s != 0 && i < d.size() && i < deltas[j].size(); ++i) {
        d[i].first -= s * deltas[j][i].first;
        d[i].second -= s * deltas[j][i].second;
      }
    }
    deltas.push_back(std::move(d));
  }
  return deltas;
}

void _vary_new_glyph(sfnt::Font& font, const std::string& name,
                     const std::vector<std::string>& sources, const Remake& remake,
                     std::vector<sfnt::VariationRegion> more_regions) {
  const std::size_t axes = _variation_axis_count(font);
  if (axes == 0) {
    return;
  }
  std::vector<sfnt::VariationRegion> regions;
  // A repeated region would make the equations in model_deltas unsolvable, and one with another
  // axis count has no place among the rest.
  const auto add = [&regions, axes](sfnt::VariationRegion r) {
    if (r.size() == axes && std::find(regions.begin(), regions.end(), r) == regions.end()) {
      regions.push_back(std::move(r));
    }
  };
  for (const std::string& source : sources) {
    for (sfnt::VariationRegion& r : _variation_regions(font, source)) {
      add(std::move(r));
    }
  }
  for (sfnt::VariationRegion& r : more_regions) {
    add(std::move(r));
  }
  if (regions.empty()) {
    return;
  }
  // Besides the named instances, each axis adds its two ends with the other axes at 0: for two
  // axes (-1, 0), (1, 0), (0, -1) and (0, 1).
  std::vector<std::vector<double>> exact_at = _named_instance_locations(font);
  for (std::size_t a = 0; a < regions.front().size(); ++a) {
    for (const double end : {-1.0, 1.0}) {
      std::vector<double> extreme(regions.front().size());
      extreme[a] = end;
      exact_at.push_back(std::move(extreme));
    }
  }
  // Has to come before regions_for_locations, whose new regions take their axis count from the
  // location.
  std::erase_if(exact_at, [&](const auto& l) { return l.size() != regions.front().size(); });
  for (sfnt::VariationRegion& r : regions_for_locations(regions, exact_at)) {
    regions.push_back(std::move(r));
  }
  // The measurements and the stored variations both go by index in this order, so the list must
  // not change after this.
  regions = model_order(std::move(regions));
  // Read before the guard's block moves the font, so this is the default shape that all offsets
  // are measured from.
  const sfnt::Glyph made = _get_glyph(font, name);
  const PointOffsets at_default = movable_points(made);
  std::vector<PointOffsets> at_peaks;
  {
    // The block around the guard ends before the variations are stored, so the font is back at its
    // default by then, also when remake throws.
    AtLocation guard(font);
    for (const sfnt::VariationRegion& r : regions) {
      _set_location(font, peak_of(r));
      PointOffsets moved(at_default.size());
      // Where the glyph cannot be made alike, it keeps its default offsets.
      if (const auto again = remake(font); again && same_structure(made, *again)) {
        const PointOffsets there = movable_points(*again);
        for (std::size_t i = 0; i < moved.size(); ++i) {
          moved[i] = {there[i].first - at_default[i].first, there[i].second - at_default[i].second};
        }
      }
      at_peaks.push_back(std::move(moved));
    }
  }
  const std::vector<PointOffsets> deltas = model_deltas(regions, at_peaks);
  std::vector<sfnt::GlyphVariation> variations;
  for (std::size_t k = 0; k < regions.size(); ++k) {
    variations.push_back({regions[k], deltas[k]});
  }
  _set_glyph_variations(font, name, std::move(variations));
}

void _vary_composite(sfnt::Font& font, const CodepointMap& cmap, const Recipe& recipe,
                     const TurkishChar& letter, Placement placement, const CompositePlan& plan) {
  // The mark's placement can depend on the donor base as well, so its regions count when there is
  // one.
  std::vector<std::string> sources{plan.base_name, plan.mark.mark_name};
  if (plan.mark.donor_base && !plan.mark.donor_base->empty()) {
    sources.push_back(*plan.mark.donor_base);
  }
  try {
    _vary_new_glyph(
        font, plan.glyph_name, sources, [&](const sfnt::Font& at) -> std::optional<sfnt::Glyph> {
          // Measured anew at each location: the stems may lean otherwise there.
          auto again = plan_composite(at, cmap, recipe, letter, FontSlant{}, placement);
          const auto* p = std::get_if<CompositePlan>(&again);
          // Another base or mark would be a different composite, which offsets cannot express; the
          // letter then keeps its default offsets at this location.
          if (!p || p->base_name != plan.base_name || p->mark.mark_name != plan.mark.mark_name) {
            return std::nullopt;
          }
          // Base first, mark second: the order must match the glyph already added, or
          // same_structure rejects the remake.
          return _make_composite_glyph(
              {{p->base_name, 0, 0},
               {p->mark.mark_name, double(p->offset.x), double(p->offset.y)}});
        });
  } catch (...) {
    _remove_added_glyph(font, plan.glyph_name);
    throw;
  }
}

void _vary_derived_letter(sfnt::Font& font, const CodepointMap& source_cmap, const Recipe& recipe,
                          const std::string& base_name, const std::string& mark_name,
                          const std::string& glyph_name, const std::string& model) {
  // Needs recipe.mark_kind to be set. Both callbacks below use it, so the mark's outline and its
  // offset in the letter come from the same derivation at each location.
  const auto taken = [&](const sfnt::Font& at) {
    return derive_mark(at, source_cmap, *recipe.mark_kind, recipe.capital, base_name);
  };
  try {
    _vary_new_glyph(font, mark_name, {model, base_name},
                    [&](const sfnt::Font& at) -> std::optional<sfnt::Glyph> {
                      const auto mark = taken(at);
                      if (!mark) {
                        return std::nullopt;
                      }
                      return _build_outline(mark->outline);
                    });
    // Comes after the mark, so that the regions just given to the mark are among the letter's
    // sources.
    _vary_new_glyph(
        font, glyph_name, {base_name, mark_name, model},
        [&](const sfnt::Font& at) -> std::optional<sfnt::Glyph> {
          const auto mark = taken(at);
          if (!mark) {
            return std::nullopt;
          }
          return _make_composite_glyph(
              {{base_name, 0, 0}, {mark_name, double(mark->offset.x), double(mark->offset.y)}});
        });
  } catch (...) {
    _remove_added_glyph(font, glyph_name);
    throw;
  }
}

void _vary_dotless_i(sfnt::Font& font, const CodepointMap& cmap, const std::string& name,
                     const std::string& i_name) {
  try {
    // The dot is taken off again at each location. Where that gives a different number of points
    // or contours, the default shape is kept there.
    _vary_new_glyph(font, name, {i_name}, [&](const sfnt::Font& at) -> std::optional<sfnt::Glyph> {
      auto plan = _plan_dotless_i(at, cmap);
      if (!plan) {
        return std::nullopt;
      }
      return std::move(plan->glyph);
    });
  } catch (...) {
    _remove_added_glyph(font, name);
    throw;
  }
}

} // namespace turkify
