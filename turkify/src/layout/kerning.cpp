#include "layout/kerning.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>

#include "outline_geometry.h"
#include "sfnt/font.h"

namespace turkify {

namespace {

constexpr double NO_INK = std::numeric_limits<double>::quiet_NaN();
// Bands per em: fine enough that a mark's ink and an overhang meet in a
// band, coarse enough that a hairline's slope does not matter.
constexpr double BANDS_PER_EM = 100;
constexpr int CURVE_STEPS = 16;
// How far apart ink may be and still count as near: farther than this a
// pair's glyphs do not meet whatever their kerning.
constexpr double REACH_PER_EM = 0.25;
// Half a unit: values and distances closer than this are equal.
constexpr double SLACK = 0.5;
// A mark may come this much closer than the gap it keeps before the pair
// is loosened: the designers let a mark pass within it.
constexpr double MARK_TOLERANCE_PER_EM = 0.015;
// The least gap a mark keeps, whatever the designer's letters do.
constexpr double MARK_MIN_GAP_PER_EM = 0.01;

// The x-height letters whose sides ı's stem shares: their left sides (ı on
// the right of a pair) and their right sides (ı on the left).
constexpr std::uint32_t LEFT_STEM_LETTERS[] = {'n', 'm', 'r', 'u'};
constexpr std::uint32_t RIGHT_STEM_LETTERS[] = {'n', 'm', 'u'};

// The designer's own accented letters of Latin-1 with their base letters:
// how close they let a mark come to a neighbour tells how close a new
// letter's mark may come.
constexpr std::pair<std::uint32_t, std::uint32_t> ACCENTED_LETTERS[] = {
    {0xC0, 'A'}, {0xC1, 'A'}, {0xC2, 'A'}, {0xC3, 'A'}, {0xC4, 'A'}, {0xC5, 'A'}, {0xC7, 'C'},
    {0xC8, 'E'}, {0xC9, 'E'}, {0xCA, 'E'}, {0xCB, 'E'}, {0xCC, 'I'}, {0xCD, 'I'}, {0xCE, 'I'},
    {0xCF, 'I'}, {0xD1, 'N'}, {0xD2, 'O'}, {0xD3, 'O'}, {0xD4, 'O'}, {0xD5, 'O'}, {0xD6, 'O'},
    {0xD9, 'U'}, {0xDA, 'U'}, {0xDB, 'U'}, {0xDC, 'U'}, {0xDD, 'Y'}, {0xE0, 'a'}, {0xE1, 'a'},
    {0xE2, 'a'}, {0xE3, 'a'}, {0xE4, 'a'}, {0xE5, 'a'}, {0xE7, 'c'}, {0xE8, 'e'}, {0xE9, 'e'},
    {0xEA, 'e'}, {0xEB, 'e'}, {0xF1, 'n'}, {0xF2, 'o'}, {0xF3, 'o'}, {0xF4, 'o'}, {0xF5, 'o'},
    {0xF6, 'o'}, {0xF9, 'u'}, {0xFA, 'u'}, {0xFB, 'u'}, {0xFC, 'u'}, {0xFD, 'y'}, {0xFF, 'y'},
};

// Letters of phonetics and of rare Latin orthographies: IPA, the phonetic
// extensions and their supplement, Latin Extended-C, -D and -E. Fonts put
// them into the classes of the letters they resemble, where they must not
// set the class's value for the letters of everyday text.
constexpr std::pair<std::uint32_t, std::uint32_t> RARE_LETTERS[] = {
    {0x0250, 0x02AF}, {0x1D00, 0x1DBF}, {0x2C60, 0x2C7F}, {0xA720, 0xA7FF}, {0xAB30, 0xAB6F},
};

bool rare_letter(std::uint32_t cp) {
  return std::any_of(std::begin(RARE_LETTERS), std::end(RARE_LETTERS),
                     [cp](const auto& range) { return cp >= range.first && cp <= range.second; });
}

// The glyphs the map reaches only from rare letters; glyphs it does not
// reach at all (small capitals, alternates) are everyday text's forms.
std::set<std::uint16_t> rare_glyphs(const sfnt::Font& font, const CodepointMap& cmap) {
  std::set<std::uint16_t> rare, everyday;
  for (const auto& [cp, name] : cmap) {
    if (const auto id = font.glyph_id(name))
      (rare_letter(cp) ? rare : everyday).insert(*id);
  }
  for (const std::uint16_t g : everyday)
    rare.erase(g);
  return rare;
}

Point point_at(const Segment& s, double t) {
  const double u = 1 - t;
  const auto& p = s.p;
  switch (s.order) {
  case 2:
    return {u * u * p[0].x + 2 * u * t * p[1].x + t * t * p[2].x,
            u * u * p[0].y + 2 * u * t * p[1].y + t * t * p[2].y};
  case 3:
    return {
        u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
        u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
  default:
    return {u * p[0].x + t * p[1].x, u * p[0].y + t * p[1].y};
  }
}

// Band extents as they are gathered: band index to leftmost and rightmost x.
class BandExtents {
public:
  explicit BandExtents(double band_height) : m_height(band_height) {}

  // Spreads a straight piece of outline over the bands it crosses.
  void add_line(Point a, Point b) {
    if (a.y > b.y)
      std::swap(a, b);
    const int first = band_of(a.y);
    const int last = band_of(b.y);
    for (int band = first; band <= last; ++band) {
      const double low = std::max(a.y, band * m_height);
      const double high = std::min(b.y, (band + 1) * m_height);
      if (b.y == a.y) {
        note(band, a.x);
        note(band, b.x);
        continue;
      }
      note(band, x_at(a, b, low));
      note(band, x_at(a, b, high));
    }
  }

  InkProfile profile(double advance) const {
    InkProfile p;
    p.advance = advance;
    p.band_height = m_height;
    if (m_extents.empty())
      return p;
    p.first_band = m_extents.begin()->first;
    const int count = m_extents.rbegin()->first - p.first_band + 1;
    p.left.assign(static_cast<std::size_t>(count), NO_INK);
    p.right.assign(static_cast<std::size_t>(count), NO_INK);
    for (const auto& [band, extent] : m_extents) {
      const auto i = static_cast<std::size_t>(band - p.first_band);
      p.left[i] = extent.first;
      p.right[i] = extent.second;
    }
    return p;
  }

private:
  int band_of(double y) const { return static_cast<int>(std::floor(y / m_height)); }
  static double x_at(Point a, Point b, double y) {
    return a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
  }
  void note(int band, double x) {
    auto [it, fresh] = m_extents.try_emplace(band, x, x);
    if (!fresh) {
      it->second.first = std::min(it->second.first, x);
      it->second.second = std::max(it->second.second, x);
    }
  }

  double m_height;
  std::map<int, std::pair<double, double>> m_extents;
};

double side_at(const std::vector<double>& side, const InkProfile& p, int band) {
  return side[static_cast<std::size_t>(band - p.first_band)];
}

int last_band(const InkProfile& p) {
  return p.first_band + static_cast<int>(p.left.size()) - 1;
}

// Whether a glyph's edge in a band is its model's edge there.
bool model_edge(const InkProfile& glyph, const InkProfile* model, int band, bool right_edge) {
  if (!model)
    return true;
  if (!model->has_ink(band))
    return false;
  const auto& own = right_edge ? glyph.right : glyph.left;
  const auto& theirs = right_edge ? model->right : model->left;
  return std::abs(side_at(own, glyph, band) - side_at(theirs, *model, band)) < SLACK;
}

// The smallest value in [low, high] for which `holds` is true, `holds`
// being false below some value and true from it on; `high` when none is.
template <typename Holds> int smallest_holding(int low, int high, Holds holds) {
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (holds(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return high;
}

// How unlike two glyphs' sides are between two heights: the mean distance
// of their profiles there, each taken from its own innermost point.
std::optional<double> side_mismatch(const InkProfile& a, const InkProfile& b, int low, int high,
                                    bool left_side) {
  std::vector<std::pair<double, double>> xs;
  for (int band = low; band <= high; ++band)
    if (a.has_ink(band) && b.has_ink(band))
      xs.emplace_back(side_at(left_side ? a.left : a.right, a, band),
                      side_at(left_side ? b.left : b.right, b, band));
  if (xs.size() < 3)
    return std::nullopt;
  double ea = xs.front().first;
  double eb = xs.front().second;
  for (const auto& [x, y] : xs) {
    ea = left_side ? std::min(ea, x) : std::max(ea, x);
    eb = left_side ? std::min(eb, y) : std::max(eb, y);
  }
  double total = 0;
  for (const auto& [x, y] : xs)
    total += std::abs((x - ea) - (y - eb));
  return total / static_cast<double>(xs.size());
}

} // namespace

bool InkProfile::has_ink(int band) const {
  const int i = band - first_band;
  return i >= 0 && i < static_cast<int>(left.size()) &&
         !std::isnan(left[static_cast<std::size_t>(i)]);
}

InkProfile ink_profile(const std::vector<sfnt::PenStep>& steps, double band_height,
                       double advance) {
  BandExtents extents(band_height);
  for (const Path& path : paths_of(steps)) {
    for (const Segment& s : path) {
      const int pieces = s.order == 1 ? 1 : CURVE_STEPS;
      Point from = s.start();
      for (int i = 1; i <= pieces; ++i) {
        const Point to = point_at(s, static_cast<double>(i) / pieces);
        extents.add_line(from, to);
        from = to;
      }
    }
  }
  return extents.profile(advance);
}

std::optional<double> closest_approach(const InkProfile& left, const InkProfile& right,
                                       double value, double reach, const ModelInk* marks) {
  if (left.empty() || right.empty())
    return std::nullopt;
  const double h = left.band_height;
  const int reach_bands = static_cast<int>(std::ceil(reach / h)) + 1;
  std::optional<double> closest;
  for (int bl = left.first_band; bl <= last_band(left); ++bl) {
    if (!left.has_ink(bl))
      continue;
    const double edge = left.advance + value - side_at(left.right, left, bl);
    const bool left_model = !marks || model_edge(left, marks->left, bl, true);
    const int low = std::max(right.first_band, bl - reach_bands);
    const int high = std::min(last_band(right), bl + reach_bands);
    for (int br = low; br <= high; ++br) {
      if (!right.has_ink(br))
        continue;
      if (marks && left_model && model_edge(right, marks->right, br, false))
        continue;
      const double dx = edge + side_at(right.left, right, br);
      const int apart = std::abs(bl - br);
      double distance = dx;
      if (apart > 0) {
        const double dy = (apart - 1) * h;
        if (closest && dy >= *closest)
          continue; // this far up or down no edge comes closer
        if (dx <= 0) {
          distance = dy;
        } else {
          const double squared = dx * dx + dy * dy;
          if (closest && *closest >= 0 && squared >= *closest * *closest)
            continue;
          distance = std::sqrt(squared);
        }
      }
      if (distance <= reach)
        closest = std::min(closest.value_or(distance), distance);
    }
  }
  return closest;
}

KerningDesigner::KerningDesigner(const sfnt::Font& font, const CodepointMap& cmap,
                                 const std::vector<NewGlyph>& glyphs)
    : m_font(font), m_cmap(cmap), m_kerning(font),
      m_band_height(std::max(1.0, _units_per_em(font) / BANDS_PER_EM)),
      m_reach(_units_per_em(font) * REACH_PER_EM), m_em(_units_per_em(font)),
      m_rare(rare_glyphs(font, cmap)) {
  for (const NewGlyph& g : glyphs) {
    const auto id = font.glyph_id(g.name);
    const auto model = font.glyph_id(g.model);
    if (!id || !model)
      continue;
    m_models.emplace(*id, *model);
    if (g.cut)
      m_cut.insert(*id);
    if (g.capital)
      m_capital.insert(*id);
  }
}

const InkProfile& KerningDesigner::profile(std::uint16_t glyph) {
  const auto it = m_profiles.find(glyph);
  if (it != m_profiles.end())
    return it->second;
  InkProfile p;
  const auto& order = m_font.glyph_order();
  if (glyph < order.size()) {
    try {
      const std::string& name = order[glyph];
      p = ink_profile(_record_outline(m_font, name), m_band_height,
                      _metrics(m_font, name).advance_width);
    } catch (const std::exception&) {
      p = InkProfile{}; // a glyph that cannot be drawn is measured as no ink
    }
  }
  return m_profiles.emplace(glyph, std::move(p)).first->second;
}

std::uint16_t KerningDesigner::model_of(std::uint16_t glyph) const {
  const auto it = m_models.find(glyph);
  return it == m_models.end() ? glyph : it->second;
}

std::optional<double> KerningDesigner::approach(std::uint16_t left, std::uint16_t right,
                                                double value) {
  return closest_approach(profile(left), profile(right), value, m_reach);
}

std::int16_t KerningDesigner::choose(const sfnt::KerningSlot& slot) {
  const auto everyday = [&](std::uint16_t g) { return !m_rare.count(g); };
  const bool lefts_everyday = std::any_of(slot.lefts.begin(), slot.lefts.end(), everyday);
  const bool rights_everyday = std::any_of(slot.rights.begin(), slot.rights.end(), everyday);
  std::optional<int> chosen;
  for (std::uint16_t left : slot.lefts) {
    for (std::uint16_t right : slot.rights) {
      if (!m_models.count(left) && !m_models.count(right))
        continue;
      if ((lefts_everyday && !everyday(left)) || (rights_everyday && !everyday(right)))
        continue;
      const int value = pair_value(left, right, slot.value);
      chosen = std::max(chosen.value_or(value), value);
    }
  }
  const int value = std::clamp(chosen.value_or(slot.value), int{INT16_MIN}, int{INT16_MAX});
  if (value != slot.value) {
    for (auto side : {slot.lefts, slot.rights})
      for (std::uint16_t g : side)
        if (m_models.count(g))
          m_made.insert(m_font.glyph_order()[g]);
  }
  return static_cast<std::int16_t>(value);
}

int KerningDesigner::pair_value(std::uint16_t left, std::uint16_t right, int value) {
  const auto base = approach(model_of(left), model_of(right), value);
  if (!base)
    return value; // the models' ink never comes near: nothing to keep
  const auto marked = [&](std::uint16_t g) { return m_models.count(g) && !m_cut.count(g); };
  int chosen = value;
  if (marked(left) || marked(right))
    chosen = marked_value(left, right, value, *base);
  if (chosen == value && (m_cut.count(left) || m_cut.count(right)))
    chosen = cut_value(left, right, m_cut.count(right) != 0, value, *base);
  return chosen;
}

// A new mark keeps the gap from the other glyph that the designer's own
// accented letters of its case keep from it, never more than the models'
// closest approach and never an overlap; the rest of the ink is its
// model's and keeps its distances at the models' value.
int KerningDesigner::marked_value(std::uint16_t left, std::uint16_t right, int value,
                                  double base_approach) {
  const bool marked_right = m_models.count(right) && !m_cut.count(right);
  const std::uint16_t marked = marked_right ? right : left;
  const std::uint16_t partner = marked_right ? left : right;
  const auto clearance = mark_clearance(partner, marked_right, m_capital.count(marked) != 0);
  const double floor =
      std::clamp(clearance.value_or(base_approach), 0.0, std::max(0.0, base_approach));
  const ModelInk models{&profile(model_of(left)), &profile(model_of(right))};
  // Within the tolerance, but never to a touch unless the models touch.
  const double least = std::max(floor - m_em * MARK_TOLERANCE_PER_EM,
                                std::min(base_approach, m_em * MARK_MIN_GAP_PER_EM));
  const auto keeps_gap = [&](int k) {
    const auto gap = closest_approach(profile(left), profile(right), k, m_reach, &models);
    return !gap || *gap >= least;
  };
  if (keeps_gap(value))
    return value;
  return smallest_holding(value, value + static_cast<int>(m_em), keeps_gap);
}

// A cut glyph (ı) that comes farther from its neighbour than its model did
// lost the ink (i's dot) that set the model's value. It takes instead the
// approach of the x-height letter whose side matches its own, no tighter
// than that letter's value, never so tight that its ink comes closer than
// the models' did, and never looser than its model.
int KerningDesigner::cut_value(std::uint16_t left, std::uint16_t right, bool cut_on_right,
                               int value, double base_approach) {
  const auto now = approach(left, right, value);
  if (now && *now <= base_approach + SLACK)
    return value;
  const std::uint16_t cut = cut_on_right ? right : left;
  const std::uint16_t other = cut_on_right ? left : right;
  const auto letter = matching_letter(cut, cut_on_right);
  if (!letter)
    return value;
  const std::uint16_t other_model = model_of(other);
  const int letter_value =
      (cut_on_right ? m_kerning.value(other_model, *letter) : m_kerning.value(*letter, other_model))
          .value_or(0);
  const auto target = cut_on_right ? approach(other, *letter, letter_value)
                                   : approach(*letter, other, letter_value);
  if (!target)
    return value;
  const auto at_least = [&](double distance) {
    return [&, distance](int k) {
      const auto gap = approach(left, right, k);
      return !gap || *gap >= distance - SLACK;
    };
  };
  const int lowest = value - static_cast<int>(m_em);
  const int as_letter = smallest_holding(lowest, value, at_least(*target));
  const int closest_allowed = smallest_holding(lowest, value, at_least(base_approach));
  return std::clamp(std::max(as_letter, letter_value), closest_allowed, value);
}

// How close the marks of the designer's accented letters of one case come
// to `partner` (on their left or on their right), with the designer's
// kerning: the median of each letter's closest; none when no mark of
// theirs comes near its ink.
std::optional<double> KerningDesigner::mark_clearance(std::uint16_t partner, bool partner_left,
                                                      bool capital) {
  const auto key = std::tuple{partner, partner_left, capital};
  if (const auto it = m_clearances.find(key); it != m_clearances.end())
    return it->second;
  std::vector<double> gaps;
  for (const auto& [accented, base] : ACCENTED_LETTERS) {
    if (capital != (accented < 0xE0))
      continue;
    const auto w = m_cmap.find(accented);
    const auto b = m_cmap.find(base);
    if (w == m_cmap.end() || b == m_cmap.end())
      continue;
    const auto witness = m_font.glyph_id(w->second);
    const auto witness_base = m_font.glyph_id(b->second);
    if (!witness || !witness_base)
      continue;
    const std::uint16_t partner_model = model_of(partner);
    const int value = (partner_left ? m_kerning.value(partner_model, *witness)
                                    : m_kerning.value(*witness, partner_model))
                          .value_or(0);
    const InkProfile* base_ink = &profile(*witness_base);
    const ModelInk marks = partner_left ? ModelInk{nullptr, base_ink} : ModelInk{base_ink, nullptr};
    const auto gap =
        partner_left
            ? closest_approach(profile(partner), profile(*witness), value, m_reach, &marks)
            : closest_approach(profile(*witness), profile(partner), value, m_reach, &marks);
    if (gap)
      gaps.push_back(*gap);
  }
  // The median: one letter the designer left tight or loose does not decide.
  std::optional<double> clearance;
  if (!gaps.empty()) {
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 4),
                     gaps.end());
    clearance = gaps[gaps.size() / 4];
  }
  m_clearances.emplace(key, clearance);
  return clearance;
}

// The letter of LEFT_STEM_LETTERS (or RIGHT_STEM_LETTERS) whose side over
// the cut glyph's height matches the cut glyph's best.
std::optional<std::uint16_t> KerningDesigner::matching_letter(std::uint16_t cut, bool left_side) {
  const InkProfile& own = profile(cut);
  if (own.empty())
    return std::nullopt;
  const int low = std::max(own.first_band, 0);
  const std::span<const std::uint32_t> letters =
      left_side ? std::span<const std::uint32_t>(LEFT_STEM_LETTERS)
                : std::span<const std::uint32_t>(RIGHT_STEM_LETTERS);
  std::optional<std::uint16_t> best;
  double best_mismatch = 0;
  for (std::uint32_t cp : letters) {
    const auto named = m_cmap.find(cp);
    if (named == m_cmap.end())
      continue;
    const auto id = m_font.glyph_id(named->second);
    if (!id)
      continue;
    const auto mismatch = side_mismatch(own, profile(*id), low, last_band(own), left_side);
    if (mismatch && (!best || *mismatch < best_mismatch)) {
      best = *id;
      best_mismatch = *mismatch;
    }
  }
  return best;
}

std::set<std::string> join_kerning_as_designer(sfnt::Font& font,
                                               const std::vector<NewGlyph>& glyphs,
                                               const OwnAnchors& own_anchors) {
  const CodepointMap cmap = _cmap_best(font);
  std::vector<sfnt::GlyphClone> clones;
  for (const NewGlyph& g : glyphs) {
    const auto id = font.glyph_id(g.name);
    const auto model = font.glyph_id(g.model);
    if (!id || !model)
      continue;
    const auto own = own_anchors.find(g.name);
    clones.push_back(
        {*id, *model, own == own_anchors.end() ? std::vector<sfnt::BaseAnchor>{} : own->second});
  }
  KerningDesigner designer(font, cmap, glyphs);
  sfnt::clone_glyph_layout(font, clones,
                           [&](const sfnt::KerningSlot& slot) { return designer.choose(slot); });
  return designer.made();
}

} // namespace turkify
