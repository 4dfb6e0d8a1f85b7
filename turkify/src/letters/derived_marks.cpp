#include "letters/derived_marks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "letters/cut_cedilla.h"
#include "letters/dotless_i.h"
#include "letters/font_placement.h"
#include "letters/mark_discovery.h"
#include "letters/mark_placement.h"
#include "letters/mark_texture.h"
#include "repertoire.h"
#include "texts.h"

namespace turkify {
namespace {

constexpr std::uint32_t SMALL_I = 0x0069;
constexpr std::uint32_t DOTLESS_I = 0x0131;
constexpr std::uint32_t FULL_STOP = 0x002E;
constexpr std::uint32_t RING_ABOVE = 0x02DA;
constexpr std::uint32_t DEGREE = 0x00B0;
// The ring is a mark of its own kind here: above its letter, not a dieresis.
constexpr std::string_view RING = "ring";
// A cut line never meets a point of an integer outline exactly.
constexpr double CUT_NUDGE = 0.013;

struct AccentedLetter {
  std::uint32_t cp;
  std::uint32_t base_cp;
  bool capital;
  std::string_view letter; // UTF-8, for the texts
};

struct AccentedRow {
  std::string_view mark_kind;
  std::span<const AccentedLetter> letters;
};

constexpr std::array<AccentedLetter, 6> CEDILLA_LETTERS{{
    {0x00C7, 'C', true, "Ç"},
    {0x015E, 'S', true, "Ş"},
    {0x0162, 'T', true, "Ţ"},
    {0x00E7, 'c', false, "ç"},
    {0x015F, 's', false, "ş"},
    {0x0163, 't', false, "ţ"},
}};
constexpr std::array<AccentedLetter, 12> DIERESIS_LETTERS{{
    {0x00C4, 'A', true, "Ä"},
    {0x00D6, 'O', true, "Ö"},
    {0x00DC, 'U', true, "Ü"},
    {0x00CB, 'E', true, "Ë"},
    {0x00CF, 'I', true, "Ï"},
    {0x0178, 'Y', true, "Ÿ"},
    {0x00E4, 'a', false, "ä"},
    {0x00F6, 'o', false, "ö"},
    {0x00FC, 'u', false, "ü"},
    {0x00EB, 'e', false, "ë"},
    {0x00EF, DOTLESS_I, false, "ï"},
    {0x00FF, 'y', false, "ÿ"},
}};
constexpr std::array<AccentedLetter, 6> BREVE_LETTERS{{
    {0x0102, 'A', true, "Ă"},
    {0x011E, 'G', true, "Ğ"},
    {0x016C, 'U', true, "Ŭ"},
    {0x0103, 'a', false, "ă"},
    {0x011F, 'g', false, "ğ"},
    {0x016D, 'u', false, "ŭ"},
}};
constexpr std::array<AccentedLetter, 9> DOT_LETTERS{{
    {0x010A, 'C', true, "Ċ"},
    {0x0116, 'E', true, "Ė"},
    {0x017B, 'Z', true, "Ż"},
    {0x0120, 'G', true, "Ġ"},
    {0x0130, 'I', true, "İ"},
    {0x010B, 'c', false, "ċ"},
    {0x0117, 'e', false, "ė"},
    {0x017C, 'z', false, "ż"},
    {0x0121, 'g', false, "ġ"},
}};
constexpr std::array<AccentedLetter, 8> CIRCUMFLEX_LETTERS{{
    {0x00C2, 'A', true, "Â"},
    {0x00CA, 'E', true, "Ê"},
    {0x00D4, 'O', true, "Ô"},
    {0x00DB, 'U', true, "Û"},
    {0x00E2, 'a', false, "â"},
    {0x00EA, 'e', false, "ê"},
    {0x00F4, 'o', false, "ô"},
    {0x00FB, 'u', false, "û"},
}};
constexpr std::array<AccentedLetter, 2> RING_LETTERS{{
    {0x00C5, 'A', true, "Å"},
    {0x00E5, 'a', false, "å"},
}};
// The tilde, whose height tells how deep the font draws its breve.
constexpr std::string_view TILDE = "tilde";
constexpr std::uint32_t SMALL_TILDE = 0x02DC;
constexpr std::uint32_t SPACING_CIRCUMFLEX = 0x02C6;
constexpr std::array<AccentedLetter, 2> TILDE_LETTERS{{
    {0x00C3, 'A', true, "Ã"},
    {0x00E3, 'a', false, "ã"},
}};

constexpr std::array<AccentedRow, 7> ACCENTED{{
    {MARK_CEDILLA, CEDILLA_LETTERS},
    {MARK_DIERESIS, DIERESIS_LETTERS},
    {MARK_BREVE, BREVE_LETTERS},
    {MARK_DOTACCENT, DOT_LETTERS},
    {RING, RING_LETTERS},
    {MARK_CIRCUMFLEX, CIRCUMFLEX_LETTERS},
    {TILDE, TILDE_LETTERS},
}};

std::span<const AccentedLetter> accented_letters(std::string_view mark_kind) {
  for (const AccentedRow& row : ACCENTED) {
    if (row.mark_kind == mark_kind) {
      return row.letters;
    }
  }
  return {};
}

// The letters of a kind, those of the given case first.
std::vector<AccentedLetter> letters_in_order(std::string_view mark_kind, bool capital) {
  std::vector<AccentedLetter> order;
  for (const bool same : {true, false}) {
    for (const AccentedLetter& letter : accented_letters(mark_kind)) {
      if ((letter.capital == capital) == same) {
        order.push_back(letter);
      }
    }
  }
  return order;
}

std::vector<std::uint32_t> collect_code_points() {
  std::vector<std::uint32_t> cps{SMALL_I, DOTLESS_I,   FULL_STOP,         RING_ABOVE,
                                 DEGREE,  SMALL_TILDE, SPACING_CIRCUMFLEX};
  for (const AccentedRow& row : ACCENTED) {
    for (const AccentedLetter& letter : row.letters) {
      cps.push_back(letter.cp);
      cps.push_back(letter.base_cp);
    }
  }
  std::sort(cps.begin(), cps.end());
  cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
  return cps;
}

std::optional<std::string> mapped(const sfnt::Font& font, const CodepointMap& cmap,
                                  std::uint32_t cp) {
  const auto entry = cmap.find(cp);
  if (entry == cmap.end() || entry->second.empty() || !_has_glyph(font, entry->second)) {
    return std::nullopt;
  }
  return entry->second;
}

double width(const Bounds& b) {
  return b.x_max - b.x_min;
}
double height(const Bounds& b) {
  return b.y_max - b.y_min;
}
double middle(double low, double high) {
  return (low + high) / 2;
}

std::vector<Path> paths(const std::vector<OutlineContour>& contours) {
  std::vector<Path> out;
  for (const OutlineContour& c : contours) {
    out.push_back(c.path);
  }
  return out;
}

std::vector<std::vector<Node>> nodes(const std::vector<OutlineContour>& contours) {
  std::vector<std::vector<Node>> out;
  for (const OutlineContour& c : contours) {
    out.push_back(c.nodes);
  }
  return out;
}

Bounds bounds_of(const std::vector<OutlineContour>& contours) {
  Bounds b = contours.front().bounds;
  for (const OutlineContour& c : contours) {
    b = {std::min(b.x_min, c.bounds.x_min), std::min(b.y_min, c.bounds.y_min),
         std::max(b.x_max, c.bounds.x_max), std::max(b.y_max, c.bounds.y_max)};
  }
  return b;
}

std::optional<OutlineContour> contour_of(Path path) {
  const auto b = turkify::bounds_of(std::vector<Path>{path});
  if (!b || width(*b) <= 0 || height(*b) <= 0) {
    return std::nullopt;
  }
  std::vector<std::vector<Node>> n = nodes_of(steps_of({path}));
  std::vector<Node> first = n.empty() ? std::vector<Node>{} : std::move(n.front());
  return OutlineContour{std::move(path), std::move(first), *b};
}

OutlineContour moved(const OutlineContour& c, double dx, double dy) {
  OutlineContour out = c;
  out.path = translated(c.path, dx, dy);
  for (Node& n : out.nodes) {
    n.p = {n.p.x + dx, n.p.y + dy};
  }
  out.bounds = {c.bounds.x_min + dx, c.bounds.y_min + dy, c.bounds.x_max + dx, c.bounds.y_max + dy};
  return out;
}

std::vector<OutlineContour> glyph_contours(const sfnt::Font& font, const std::string& name) {
  return outline_contours(_record_outline(font, name));
}

// i's stem and its dot: the stem is every contour reaching down to within
// 2 % of the em of i's lowest point, the dot every contour wholly above the
// stem's top.
struct IParts {
  std::vector<OutlineContour> stem;
  std::vector<OutlineContour> dot;
};
std::optional<IParts> i_parts(const sfnt::Font& font, const CodepointMap& cmap, double em,
                              const std::set<ContourKey>& guides = {}) {
  const auto i = mapped(font, cmap, SMALL_I);
  if (!i) {
    return std::nullopt;
  }
  const std::vector<OutlineContour> contours =
      outline_contours(without_guides(_record_outline(font, *i), guides));
  if (contours.empty()) {
    return std::nullopt;
  }
  std::vector<Bounds> boxes;
  for (const OutlineContour& c : contours) {
    boxes.push_back(c.bounds);
  }
  const double stem_top = stem_top_of(boxes, em);
  IParts parts;
  for (const OutlineContour& c : contours) {
    (c.bounds.y_min > stem_top ? parts.dot : parts.stem).push_back(c);
  }
  return parts;
}

// The base letter of an accented letter, as contours.
std::vector<OutlineContour> base_contours(const sfnt::Font& font, const CodepointMap& cmap,
                                          std::uint32_t base_cp, double em) {
  if (const auto name = mapped(font, cmap, base_cp)) {
    return glyph_contours(font, *name);
  }
  if (base_cp == DOTLESS_I) {
    if (auto parts = i_parts(font, cmap, em); parts && !parts->dot.empty()) {
      return parts->stem;
    }
  }
  return {};
}

double main_area_of(const std::vector<OutlineContour>& contours) {
  double main = 0;
  for (const OutlineContour& c : contours) {
    const double area = signed_area(c.path);
    if (std::abs(area) > std::abs(main)) {
      main = area;
    }
  }
  return main;
}

bool two_similar_dots(const std::vector<OutlineContour>& mark) {
  const auto blobs = blobs_of(mark);
  if (blobs.size() != 2) {
    return false;
  }
  const Bounds a = bounds_of(blobs[0]);
  const Bounds b = bounds_of(blobs[1]);
  const auto similar = [](double p, double q) {
    return std::min(p, q) >= DOT_SIMILARITY * std::max(p, q);
  };
  const bool apart = a.x_max <= b.x_min || b.x_max <= a.x_min;
  return apart && similar(width(a), width(b)) && similar(height(a), height(b));
}

// The new letter and what placing a mark on it needs.
struct Target {
  const sfnt::Font& font;
  const CodepointMap& cmap;
  double em;
  double slant;
  std::string base_name;
  Bounds base;
  bool capital;
  bool g;                             // the base is the font's G or g
  const std::set<ContourKey>& guides; // the lines a ruled font draws every letter on
};

// The ink centre of the base's band at its top (bottom) and that band's
// middle height; the box centre where the band holds no ink.
std::pair<double, double> ink_center(const std::vector<sfnt::PenStep>& outline, const Bounds& base,
                                     bool below) {
  const InkBand band = ink_band(base, below);
  const auto ink = ink_x_extent(outline, band.y_low, band.y_high);
  return {ink ? middle(ink->first, ink->second) : middle(base.x_min, base.x_max), band.y_measured};
}

// x of a mark above, once its height is known: capitals on the ink of their
// crown (O's apex, the tops of U's stems), G, whose terminal rises nearly as
// high as its crown, on its top band; small letters on the box centre; along
// the slant. In a slanted font a small letter's box is widened by its slant
// and its strokes (u's foot, g's tail), so there it too is measured on its
// crown; g on its body, since its ear leans out of the slant and its top
// with it.
int above_x(const Target& t, const Bounds& mark, int y) {
  double center = middle(t.base.x_min, t.base.x_max);
  double from_y = middle(t.base.y_min, t.base.y_max);
  if (t.slant != 0 && t.g && !t.capital) {
    const InkBand band = g_body_band(t.base);
    if (const auto ink =
            ink_x_extent(_record_outline(t.font, t.base_name), band.y_low, band.y_high)) {
      center = middle(ink->first, ink->second);
      from_y = band.y_measured;
    }
  } else if (t.g && t.capital) {
    std::tie(center, from_y) = ink_center(_record_outline(t.font, t.base_name), t.base, false);
  } else if (t.capital || t.slant != 0) {
    const double depth = height(t.base) * CROWN_SHARE;
    if (const auto ink = ink_x_extent(_record_outline(t.font, t.base_name), t.base.y_max - depth,
                                      t.base.y_max)) {
      center = middle(ink->first, ink->second);
      from_y = t.base.y_max - depth / 2;
    }
  }
  const double mark_center_y = y + middle(mark.y_min, mark.y_max);
  return round_half_even(slanted(center, t.slant, from_y, mark_center_y) -
                         middle(mark.x_min, mark.x_max));
}

// Where the same-case dieresis sits over its base, for marks without a
// donor height: its bottom and top, its base's top and its width. Where the
// font has the dieresis over the new letter's own base (Ï for İ), that one,
// drawn for this very letter. Else designers set it a little higher or
// lower on each of Ä Ö Ü, so the seat is their mean; the width is the first's.
struct Seat {
  double mark_bottom;
  double mark_top;
  double base_top;
  double width;
};
std::optional<Seat> dieresis_seat(const Target& t, bool capital) {
  const auto seat_of = [](const TakenMark& taken) {
    const Bounds mark = bounds_of(taken.contours);
    return Seat{mark.y_min, mark.y_max, taken.donor_base.y_max, width(mark)};
  };
  if (capital == t.capital) {
    for (const AccentedLetter& letter : letters_in_order(MARK_DIERESIS, capital)) {
      if (letter.capital == capital && mapped(t.font, t.cmap, letter.base_cp) == t.base_name) {
        if (auto taken = take_mark(t.font, t.cmap, MARK_DIERESIS, letter.cp, letter.base_cp)) {
          return seat_of(*taken);
        }
      }
    }
  }
  std::vector<Seat> seats;
  for (const AccentedLetter& letter : letters_in_order(MARK_DIERESIS, capital)) {
    const bool o_like = letter.base_cp == 'A' || letter.base_cp == 'O' || letter.base_cp == 'U' ||
                        letter.base_cp == 'a' || letter.base_cp == 'o' || letter.base_cp == 'u';
    if (letter.capital != capital || !o_like) {
      continue;
    }
    if (auto taken = take_mark(t.font, t.cmap, MARK_DIERESIS, letter.cp, letter.base_cp)) {
      seats.push_back(seat_of(*taken));
    }
  }
  if (seats.empty()) {
    return std::nullopt;
  }
  Seat mean{0, 0, 0, seats.front().width};
  const double n = double(seats.size());
  for (const Seat& s : seats) {
    mean.mark_bottom += s.mark_bottom / n;
    mean.mark_top += s.mark_top / n;
    mean.base_top += s.base_top / n;
  }
  return mean;
}

// The height of a mark without a donor height: its middle at the middle
// of the same-case dieresis (a breve cut from a ring is taller than the
// designer's, so its bottom would stand too high), its bottom never nearer
// the base than half that dieresis's gap; without a dieresis, the rules'
// gap scaled to the em.
int seated_y(const Target& t, const Bounds& mark) {
  double bottom = 0;
  if (const auto seat = dieresis_seat(t, t.capital)) {
    const double gap = seat->mark_bottom - seat->base_top;
    bottom = std::max(middle(seat->mark_bottom, seat->mark_top) - height(mark) / 2,
                      t.base.y_max + gap / 2);
  } else {
    const double gap = (t.capital ? GAP_CAPITAL : GAP_SMALL) * t.em / RULES_UNITS_PER_EM;
    bottom = t.base.y_max + gap;
  }
  return truncate_toward_zero(bottom - mark.y_min);
}

DerivedMark seated_mark(const Target& t, std::string_view kind, std::vector<Path> outline,
                        std::string model, DerivedSource source, std::string text) {
  const Bounds mark = *turkify::bounds_of(outline);
  const int y = seated_y(t, mark);
  return {kind,   steps_of(outline), std::move(model), {above_x(t, mark, y), y},
          source, std::move(text)};
}

// Source A: the mark inside an accented letter of the font.
std::optional<DerivedMark> from_accented(const Target& t, std::string_view kind) {
  for (const AccentedLetter& letter : letters_in_order(kind, t.capital)) {
    auto taken = take_mark(t.font, t.cmap, kind, letter.cp, letter.base_cp);
    if (!taken) {
      continue;
    }
    const Bounds mark = bounds_of(taken->contours);
    const std::string model = *mapped(t.font, t.cmap, letter.cp);
    const std::vector<Path> outline = paths(taken->contours);
    if (kind == MARK_CEDILLA) {
      // The donor's own offset from its base's bottom ink, on the new base's.
      const double to = ink_center(_record_outline(t.font, t.base_name), t.base, true).first;
      const double from = ink_center(steps_of(taken->base_paths), taken->donor_base, true).first;
      return DerivedMark{kind,
                         steps_of(outline),
                         model,
                         {round_half_even(to - from), 0},
                         taken->fused ? DerivedSource::fused_cedilla : DerivedSource::accented,
                         texts::mark_from_letter(kind, letter.letter, taken->fused)};
    }
    // Above: the donor's height; a donor of the other case keeps its
    // distance above its own base's top.
    const int y = letter.capital == t.capital
                      ? 0
                      : truncate_toward_zero(t.base.y_max - taken->donor_base.y_max);
    return DerivedMark{kind,
                       steps_of(outline),
                       model,
                       {above_x(t, mark, y), y},
                       DerivedSource::accented,
                       texts::mark_from_letter(kind, letter.letter, false)};
  }
  return std::nullopt;
}

// Source B: the dot for İ.
std::optional<DerivedMark> dot_for_i(const Target& t) {
  if (auto parts = i_parts(t.font, t.cmap, t.em, t.guides); parts && !parts->dot.empty()) {
    return seated_mark(t, MARK_DOTACCENT, paths(parts->dot), *mapped(t.font, t.cmap, SMALL_I),
                       DerivedSource::i_dot, std::string(texts::DOT_FROM_I));
  }
  // One dot, the left, of the capital dieresis: the font's own mark glyph,
  // else the one inside a capital letter.
  const auto left_dot = [&](const std::vector<OutlineContour>& dieresis,
                            const std::string& model) -> std::optional<DerivedMark> {
    if (!two_similar_dots(dieresis)) {
      return std::nullopt;
    }
    auto blobs = blobs_of(dieresis);
    const auto left =
        std::min_element(blobs.begin(), blobs.end(), [](const auto& a, const auto& b) {
          return bounds_of(a).x_min < bounds_of(b).x_min;
        });
    return seated_mark(t, MARK_DOTACCENT, paths(*left), model, DerivedSource::dieresis_dot,
                       std::string(texts::DOT_FROM_DIERESIS));
  };
  if (const auto found = _find_mark(t.font, t.cmap, MARK_DIERESIS, true)) {
    if (auto dot = left_dot(glyph_contours(t.font, found->mark_name), found->mark_name)) {
      return dot;
    }
  }
  for (const AccentedLetter& letter : letters_in_order(MARK_DIERESIS, true)) {
    if (!letter.capital) {
      break;
    }
    if (auto taken = take_mark(t.font, t.cmap, MARK_DIERESIS, letter.cp, letter.base_cp)) {
      if (auto dot = left_dot(taken->contours, *mapped(t.font, t.cmap, letter.cp))) {
        return dot;
      }
    }
  }
  if (const auto period = mapped(t.font, t.cmap, FULL_STOP)) {
    const std::vector<OutlineContour> contours = glyph_contours(t.font, *period);
    if (!contours.empty()) {
      return seated_mark(t, MARK_DOTACCENT, paths(contours), *period, DerivedSource::period,
                         std::string(texts::DOT_FROM_PERIOD));
    }
  }
  return std::nullopt;
}

// The ring's outer contour and its counter: the largest contour, and the
// largest of the other direction inside its box.
std::optional<std::pair<Path, Path>> ring_parts(const std::vector<OutlineContour>& ring) {
  if (ring.size() < 2) {
    return std::nullopt;
  }
  const auto by_area = [](const OutlineContour& a, const OutlineContour& b) {
    return std::abs(signed_area(a.path)) < std::abs(signed_area(b.path));
  };
  const OutlineContour& outer = *std::max_element(ring.begin(), ring.end(), by_area);
  const double outer_area = signed_area(outer.path);
  const OutlineContour* inner = nullptr;
  for (const OutlineContour& c : ring) {
    const Bounds& b = c.bounds;
    const bool inside = b.x_min >= outer.bounds.x_min && b.x_max <= outer.bounds.x_max &&
                        b.y_min >= outer.bounds.y_min && b.y_max <= outer.bounds.y_max;
    if (&c != &outer && inside && signed_area(c.path) * outer_area < 0 &&
        (!inner || by_area(*inner, c))) {
      inner = &c;
    }
  }
  if (!inner) {
    return std::nullopt;
  }
  return std::pair{outer.path, inner->path};
}

// The height of the font's tilde of the case (else of the other case, else
// the spacing tilde's), or none.
std::optional<double> tilde_height(const Target& t) {
  for (const AccentedLetter& letter : letters_in_order(TILDE, t.capital)) {
    if (auto taken = take_mark(t.font, t.cmap, TILDE, letter.cp, letter.base_cp)) {
      return height(bounds_of(taken->contours));
    }
  }
  if (const auto name = mapped(t.font, t.cmap, SMALL_TILDE)) {
    if (const auto b = _bounds_of_glyph(t.font, *name)) {
      return height(*b);
    }
  }
  return std::nullopt;
}

// The box of the font's circumflex of the case (else of the other case,
// else the spacing one's), or none.
std::optional<Bounds> circumflex_box(const Target& t) {
  for (const AccentedLetter& letter : letters_in_order(MARK_CIRCUMFLEX, t.capital)) {
    if (auto taken = take_mark(t.font, t.cmap, MARK_CIRCUMFLEX, letter.cp, letter.base_cp)) {
      return bounds_of(taken->contours);
    }
  }
  if (const auto name = mapped(t.font, t.cmap, SPACING_CIRCUMFLEX)) {
    return _bounds_of_glyph(t.font, *name);
  }
  return std::nullopt;
}

// The breve's width and depth. Designers draw it about as wide as the
// dieresis and somewhat wider than the ring, and about as deep as the
// tilde, the circumflex and the dieresis are tall, deeper the wider it is;
// the shares are fitted to the fonts that have them all and a breve
// (bench/derived_marks.py).
// Width = 1.02 x dieresis^0.275 x ring^0.204 x circumflex^0.521; without a
// circumflex dieresis^0.7 x (1.3 ring)^0.3; with the ring alone 1.28 ring.
constexpr double BREVE_WIDTH_SCALE = 1.02;
constexpr double BREVE_RING_SHARE = 0.204;
constexpr double BREVE_CIRCUMFLEX_SHARE = 0.521;
constexpr double BREVE_WIDTH_OF_RING = 1.3;
constexpr double BREVE_RING_WEIGHT = 0.3; // of the ring's width against the dieresis's
constexpr double BREVE_WIDTH_OF_RING_ALONE = 1.28;
// Depth = scale x tilde^a x circumflex^b x dieresis^c x width^(1-a-b-c).
constexpr double BREVE_DEPTH_SCALE = 0.91;
constexpr double BREVE_TILDE_WEIGHT = 0.28;
constexpr double BREVE_CIRCUMFLEX_WEIGHT = 0.26;
constexpr double BREVE_DIERESIS_WEIGHT = 0.24;
// With the tilde alone: 0.78 x tilde^0.58 x width^0.42.
constexpr double BREVE_TILDE_ALONE_SCALE = 0.78;
constexpr double BREVE_TILDE_ALONE_WEIGHT = 0.58;
constexpr double BREVE_DEPTH_OF_WIDTH = 0.51; // without a tilde
// Its stroke at the bottom, of the ring's mean stroke (a ring is drawn
// lighter, being closed), and at its tapered ends, of the bottom's.
constexpr double BREVE_STROKE_OF_RING = 1.35;
constexpr double BREVE_END_OF_STROKE = 0.85;
// How wide a breve is drawn, by the font's dieresis (`seat`), ring and
// circumflex, as far as it has them.
double breve_width(const Target& t, double ring, const std::optional<Seat>& seat) {
  if (!seat || seat->width <= 0) {
    return BREVE_WIDTH_OF_RING_ALONE * ring;
  }
  const auto circumflex = circumflex_box(t);
  if (!circumflex || width(*circumflex) <= 0) {
    return std::pow(seat->width, 1 - BREVE_RING_WEIGHT) *
           std::pow(BREVE_WIDTH_OF_RING * ring, BREVE_RING_WEIGHT);
  }
  return BREVE_WIDTH_SCALE * std::pow(seat->width, 1 - BREVE_RING_SHARE - BREVE_CIRCUMFLEX_SHARE) *
         std::pow(ring, BREVE_RING_SHARE) * std::pow(width(*circumflex), BREVE_CIRCUMFLEX_SHARE);
}

// How deep a breve `w` wide is drawn, by the font's tilde, circumflex and
// dieresis (`seat`), as far as it has them.
double breve_depth(const Target& t, double w, const std::optional<Seat>& seat) {
  const auto tilde = tilde_height(t);
  if (!tilde || *tilde <= 0) {
    return BREVE_DEPTH_OF_WIDTH * w;
  }
  const auto box = circumflex_box(t);
  const auto circumflex = box ? std::optional<double>(height(*box)) : std::nullopt;
  const double dieresis = seat ? seat->mark_top - seat->mark_bottom : 0;
  if (!circumflex || *circumflex <= 0 || dieresis <= 0) {
    return BREVE_TILDE_ALONE_SCALE * std::pow(*tilde, BREVE_TILDE_ALONE_WEIGHT) *
           std::pow(w, 1 - BREVE_TILDE_ALONE_WEIGHT);
  }
  return BREVE_DEPTH_SCALE * std::pow(*tilde, BREVE_TILDE_WEIGHT) *
         std::pow(*circumflex, BREVE_CIRCUMFLEX_WEIGHT) *
         std::pow(dieresis, BREVE_DIERESIS_WEIGHT) *
         std::pow(w, 1 - BREVE_TILDE_WEIGHT - BREVE_CIRCUMFLEX_WEIGHT - BREVE_DIERESIS_WEIGHT);
}

// Quadratic pieces per half ellipse.
constexpr int ARC_PIECES = 8;

// Half an ellipse below y = `top` about `cx`, from `from` to `to` (angles
// from the right end, 0 and -pi), as quadratic pieces.
Path half_ellipse(double cx, double top, double rx, double ry, double from, double to) {
  Path path;
  const double step = (to - from) / ARC_PIECES;
  const auto at = [&](double angle) {
    return Point{cx + rx * std::cos(angle), top + ry * std::sin(angle)};
  };
  for (int k = 0; k < ARC_PIECES; ++k) {
    const double a0 = from + k * step;
    const double mid = a0 + step / 2;
    const double stretch = 1 / std::cos(step / 2); // where the ends' tangents meet
    const Point control{cx + rx * std::cos(mid) * stretch, top + ry * std::sin(mid) * stretch};
    Segment s;
    s.order = 2;
    s.p = {at(a0), control, at(a0 + step), Point{}};
    path.push_back(s);
  }
  return path;
}

Segment straight(Point a, Point b) {
  Segment s;
  s.p = {a, b, Point{}, Point{}};
  return s;
}

// A breve `w` wide and `h` deep, its top at y 0 about x 0: an outer half
// ellipse and an inner one `stroke` above its bottom and `end` inside its
// ends, so that the stroke tapers from the bottom to the ends.
Path breve_shape(double w, double h, double stroke, double end) {
  const double rx = w / 2;
  const double inner_rx = rx - end;
  const double inner_ry = h - stroke;
  Path outer = half_ellipse(0, 0, rx, h, 0, -std::numbers::pi);
  Path inner = half_ellipse(0, 0, inner_rx, inner_ry, -std::numbers::pi, 0);
  Path breve = outer;
  breve.push_back(straight(outer.back().end(), inner.front().start()));
  breve.insert(breve.end(), inner.begin(), inner.end());
  breve.push_back(straight(inner.back().end(), outer.front().start()));
  return breve;
}

// A path of quadratic pieces as cubic ones, exactly, for an outline drawn
// in cubics.
Path as_cubic(Path path) {
  for (Segment& s : path) {
    if (s.order == 2) {
      const Point q = s.p[1];
      const Point end = s.p[2];
      s.p[1] = {s.p[0].x + 2.0 / 3 * (q.x - s.p[0].x), s.p[0].y + 2.0 / 3 * (q.y - s.p[0].y)};
      s.p[2] = {end.x + 2.0 / 3 * (q.x - end.x), end.y + 2.0 / 3 * (q.y - end.y)};
      s.p[3] = end;
      s.order = 3;
    }
  }
  return path;
}

// A path leaning by `slant` (x per y) about the height `about`.
Path sheared(Path path, double slant, double about) {
  for (Segment& s : path) {
    for (Point& p : s.p) {
      p.x += slant * (p.y - about);
    }
  }
  return path;
}

// Source C: the breve drawn from the font's ring: its stroke, a width
// between the same-case dieresis's and the ring's, the depth the tilde
// suggests, its ends tapered, turned as the ring's outline turns and
// leaning with the font.
std::optional<DerivedMark> breve_from_ring(const Target& t) {
  struct Ring {
    std::vector<OutlineContour> contours;
    std::string model;
    std::string text;
  };
  std::vector<Ring> rings;
  for (const AccentedLetter& letter : letters_in_order(RING, t.capital)) {
    if (auto taken = take_mark(t.font, t.cmap, RING, letter.cp, letter.base_cp)) {
      rings.push_back({taken->contours, *mapped(t.font, t.cmap, letter.cp),
                       texts::breve_from_ring(letter.letter)});
    }
  }
  for (const auto& [cp, text] : {std::pair{RING_ABOVE, texts::breve_from_ring("˚")},
                                 std::pair{DEGREE, std::string(texts::BREVE_FROM_DEGREE)}}) {
    if (const auto name = mapped(t.font, t.cmap, cp)) {
      rings.push_back({glyph_contours(t.font, *name), *name, text});
    }
  }
  for (const Ring& ring : rings) {
    const auto parts = ring_parts(ring.contours);
    if (!parts) {
      continue; // no counter: a ring of squares
    }
    const Bounds outer = *turkify::bounds_of(std::vector<Path>{parts->first});
    const Bounds inner = *turkify::bounds_of(std::vector<Path>{parts->second});
    const double ring_stroke = ((inner.y_min - outer.y_min) +
                                ((inner.x_min - outer.x_min) + (outer.x_max - inner.x_max)) / 2) /
                               2;
    if (ring_stroke <= 0 || width(outer) <= 0) {
      continue;
    }
    std::optional<Seat> seat = dieresis_seat(t, t.capital);
    if (!seat) {
      seat = dieresis_seat(t, !t.capital);
    }
    const double w = breve_width(t, width(outer), seat);
    const double h = breve_depth(t, w, seat);
    const auto drawn = [&](double weight) {
      const double stroke = std::min(BREVE_STROKE_OF_RING * weight, 0.8 * h);
      const double end = std::min(BREVE_END_OF_STROKE * stroke, 0.4 * w);
      // Its bottom where the ring's is, about the ring's middle, leaning
      // as the font's letters do.
      Path breve = sheared(translated(breve_shape(w, h, stroke, end),
                                      middle(outer.x_min, outer.x_max), outer.y_min + h),
                           t.slant, outer.y_min + h / 2);
      if (signed_area(breve) * signed_area(parts->first) < 0) {
        breve = reversed(breve);
      }
      const bool cubic = std::any_of(parts->first.begin(), parts->first.end(),
                                     [](const Segment& s) { return s.order == 3; });
      return cubic ? as_cubic(std::move(breve)) : breve;
    };
    Path breve = drawn(ring_stroke);
    // A ring drawn in hairlines (as display faces draw it) gives a breve
    // lighter than every other mark of the font: it takes their stroke.
    const auto marks = _marks_stroke(t.font, t.cmap);
    const auto made = mean_stroke(steps_of({breve}));
    if (marks && made && *made * TEXTURE_FACTOR < *marks) {
      breve = drawn(ring_stroke * *marks / *made);
    }
    return seated_mark(t, MARK_BREVE, {breve}, ring.model, DerivedSource::ring, ring.text);
  }
  return std::nullopt;
}

} // namespace

std::span<const std::uint32_t> derivation_code_points() {
  static const std::vector<std::uint32_t> cps = collect_code_points();
  return cps;
}

std::vector<OutlineContour> outline_contours(const std::vector<sfnt::PenStep>& steps) {
  std::vector<OutlineContour> contours;
  for (const std::vector<sfnt::PenStep>& contour : split_contours(steps)) {
    std::vector<Path> p = paths_of(contour);
    std::vector<std::vector<Node>> n = nodes_of(contour);
    if (p.size() != 1 || n.size() != 1) {
      continue;
    }
    const auto b = turkify::bounds_of(p);
    if (b && width(*b) > 0 && height(*b) > 0) {
      contours.push_back({std::move(p.front()), std::move(n.front()), *b});
    }
  }
  return contours;
}

std::vector<std::vector<OutlineContour>> blobs_of(const std::vector<OutlineContour>& contours) {
  const auto inside = [](const Bounds& a, const Bounds& b) {
    return a.x_min >= b.x_min && a.x_max <= b.x_max && a.y_min >= b.y_min && a.y_max <= b.y_max;
  };
  std::vector<std::vector<OutlineContour>> blobs;
  std::vector<std::size_t> owners;
  for (std::size_t i = 0; i < contours.size(); ++i) {
    bool held = false;
    for (std::size_t j = 0; j < contours.size() && !held; ++j) {
      held = j != i && inside(contours[i].bounds, contours[j].bounds) &&
             !(inside(contours[j].bounds, contours[i].bounds) && j > i);
    }
    if (!held) {
      owners.push_back(i);
      blobs.push_back({contours[i]});
    }
  }
  for (std::size_t i = 0; i < contours.size(); ++i) {
    if (std::find(owners.begin(), owners.end(), i) != owners.end()) {
      continue;
    }
    for (std::size_t k = 0; k < owners.size(); ++k) {
      if (inside(contours[i].bounds, contours[owners[k]].bounds)) {
        blobs[k].push_back(contours[i]);
        break;
      }
    }
  }
  return blobs;
}

bool refused_mark(const std::vector<OutlineContour>& mark, const Bounds& base,
                  std::string_view mark_kind, double units_per_em, double main_area) {
  if (mark.empty()) {
    return true;
  }
  const Bounds b = bounds_of(mark);
  if (width(b) > std::max(MAX_WIDTH_OF_BASE * width(base), MAX_WIDTH_SHARE * units_per_em) ||
      height(b) > MAX_HEIGHT_OF_BASE * height(base)) {
    return true;
  }
  const bool only_counters = std::all_of(mark.begin(), mark.end(), [&](const OutlineContour& c) {
    return signed_area(c.path) * main_area < 0;
  });
  if (only_counters) {
    return true;
  }
  if (mark_kind == MARK_DIERESIS && !two_similar_dots(mark)) {
    return true;
  }
  const double overlap = std::min(b.y_max, base.y_max) - std::max(b.y_min, base.y_min);
  if (overlap > height(b) / 2) {
    return true;
  }
  for (const auto& blob : blobs_of(mark)) {
    const Bounds r = bounds_of(blob);
    if (width(r) >= RULE_WIDTH_OF_BASE * width(base) && height(r) < RULE_FLATNESS * width(r)) {
      return true;
    }
  }
  return false;
}

std::optional<TakenMark> take_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                   std::string_view mark_kind, std::uint32_t donor_cp,
                                   std::uint32_t donor_base_cp) {
  try {
    const auto donor = mapped(font, cmap, donor_cp);
    if (!donor || mapped(font, cmap, donor_base_cp) == donor) {
      return std::nullopt;
    }
    const double em = _units_per_em(font);
    const std::vector<OutlineContour> accented = glyph_contours(font, *donor);
    const std::vector<OutlineContour> base = base_contours(font, cmap, donor_base_cp, em);
    if (accented.empty() || base.empty()) {
      return std::nullopt;
    }
    TakenMark taken;
    taken.donor_base = bounds_of(base);
    taken.base_paths = paths(base);
    const Bounds& b = taken.donor_base;
    const bool below = mark_kind == MARK_CEDILLA;
    // Matching tries every point of the letter as the base's first, and each
    // start point of each contour: a letter of more contours or points than
    // any drawn one is only read by position.
    const auto small = [](const OutlineContour& c) { return c.nodes.size() <= MAX_MATCHED_POINTS; };
    const bool matchable = accented.size() > base.size() &&
                           accented.size() <= MAX_MATCHED_CONTOURS &&
                           std::all_of(accented.begin(), accented.end(), small) &&
                           std::all_of(base.begin(), base.end(), small);
    const auto match =
        matchable ? match_contours(nodes(base), nodes(accented), MATCH_TOLERANCE) : std::nullopt;
    if (match) {
      for (const std::size_t k : match->rest) {
        taken.contours.push_back(moved(accented[k], -match->offset.x, -match->offset.y));
      }
    } else {
      // By position: wholly above the base's top (less the slack), or for
      // the cedilla wholly below its bottom.
      for (const OutlineContour& c : accented) {
        const bool beyond = below ? c.bounds.y_max < b.y_min + TOP_SLACK_SHARE * em
                                  : c.bounds.y_min > b.y_max - TOP_SLACK_SHARE * em;
        if (beyond) {
          taken.contours.push_back(c);
        }
      }
      if (taken.contours.empty() && below) {
        // Fused to the bottom stroke: the pieces below a cut just above the
        // base's bottom that reach well below it.
        const double cut = b.y_min + CEDILLA_CUT_SHARE * em + CUT_NUDGE;
        for (const OutlineContour& c : accented) {
          for (Path& piece : clip_below(c.path, cut)) {
            auto contour = contour_of(std::move(piece));
            if (!contour || contour->bounds.y_min >= b.y_min - CEDILLA_REACH_SHARE * em) {
              continue;
            }
            for (Path& kept : without_slivers(contour->path, b.y_min)) {
              if (auto trimmed = contour_of(std::move(kept))) {
                taken.contours.push_back(std::move(*trimmed));
              }
            }
          }
        }
        taken.fused = true;
      }
    }
    if (refused_mark(taken.contours, b, mark_kind, em, main_area_of(accented))) {
      return std::nullopt;
    }
    return taken;
  } catch (...) {
    return std::nullopt; // a donor that cannot be drawn lends nothing
  }
}

std::optional<DerivedMark> derive_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                       std::string_view mark_kind, bool capital,
                                       const std::string& base_name, const FontSlant& slant,
                                       const std::set<ContourKey>& guides) {
  try {
    const auto base = _bounds_without_guides(font, base_name, guides);
    if (!base) {
      return std::nullopt;
    }
    // The slant the font declares, else the one its stems plainly show.
    const Target target{font,
                        cmap,
                        double(_units_per_em(font)),
                        slant.of(font, cmap),
                        base_name,
                        *base,
                        capital,
                        mapped(font, cmap, capital ? 'G' : 'g') == base_name && base->y_max > 0,
                        guides};
    if (auto mark = from_accented(target, mark_kind)) {
      return mark;
    }
    if (mark_kind == MARK_DOTACCENT) {
      return dot_for_i(target);
    }
    if (mark_kind == MARK_BREVE) {
      return breve_from_ring(target);
    }
  } catch (...) {
    // A font that cannot be measured gives no derived mark.
  }
  return std::nullopt;
}

} // namespace turkify
