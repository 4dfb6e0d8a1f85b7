/*
 * Decides whether a mark's ink, once moved onto a base, has the shape, place and size its kind
 * calls for. The font is measured first, giving the x-height, i's dot and the guide lines; a
 * mark's outline is then reduced to boxes and a counter flag, and the two meet in mark_is_sound.
 * The entry points that start from a glyph or an outline add the base's bounds and turn exceptions
 * into a refusal, so a caller gets a plain yes or no.
 */
#include "letters/mark_checks.h"

#include <algorithm>
#include <cmath>

#include "letters/code_points.h"
#include "letters/derived_marks.h"
#include "letters/dotless_i.h"
#include "letters/mark_discovery.h"
#include "letters/mark_texture.h"
#include "outline_geometry.h"
#include "repertoire.h"

namespace turkify {
namespace {

constexpr std::uint32_t SMALL_I = 'i';
double width(const Bounds& b) {
  return b.x_max - b.x_min;
}
double height(const Bounds& b) {
  return b.y_max - b.y_min;
}

Bounds joined(const Bounds& a, const Bounds& b) {
  return {std::min(a.x_min, b.x_min), std::min(a.y_min, b.y_min), std::max(a.x_max, b.x_max),
          std::max(a.y_max, b.y_max)};
}

Bounds moved(const Bounds& b, Offset offset) {
  return {b.x_min + offset.x, b.y_min + offset.y, b.x_max + offset.x, b.y_max + offset.y};
}

// Needs at least one piece, since it starts from the first; mark_is_sound turns away empty ink
// before calling it.
Bounds ink_bounds(const MarkInk& ink) {
  Bounds all = ink.pieces.front();
  for (const Bounds& piece : ink.pieces) {
    all = joined(all, piece);
  }
  return all;
}

// Symmetric in its arguments: 60 and 100 pass, 59 and 100 do not.
bool similar(double p, double q) {
  return std::min(p, q) >= PIECE_SIMILARITY * std::max(p, q);
}

bool two_pieces_side_by_side(const MarkInk& ink) {
  if (ink.pieces.size() != 2) {
    return false;
  }
  const Bounds& a = ink.pieces[0];
  const Bounds& b = ink.pieces[1];
  // Boxes that share an edge still count as apart; those overlapping in x do not.
  const bool apart = a.x_max <= b.x_min || b.x_max <= a.x_min;
  // Handwriting tilts its dots; a colon stacks them.
  const double rise = std::abs((a.y_min + a.y_max) - (b.y_min + b.y_max)) / 2;
  // The rise is the distance between the centres. For dots 100 high it may be up to 75, so a colon
  // with its dots 300 apart fails here as well as on the sideways gap.
  const bool level = rise <= LEVEL_SHARE * std::max(height(a), height(b));
  return apart && level && similar(width(a), width(b)) && similar(height(a), height(b));
}

// Neither side may exceed three times the other: 300 by 100 passes, 310 by 100 is a dash.
bool compact(const Bounds& b) {
  return width(b) <= 3 * height(b) && height(b) <= 3 * width(b);
}

bool like_i_dot(const Bounds& dot, const FontMeasures& font) {
  // Without a measured dot there is nothing to compare with, so the size is not held against the
  // mark.
  if (!font.i_dot) {
    return true;
  }
  const auto within = [](double p, double q) {
    // Both directions are tested, so the factor bounds the ratio either way: against a dot 100
    // wide, widths from about 53 to 190 pass.
    return p <= DOT_SIZE_FACTOR * q && q <= DOT_SIZE_FACTOR * p;
  };
  return within(width(dot), width(*font.i_dot)) && within(height(dot), height(*font.i_dot));
}

bool shaped_as(std::string_view kind, const MarkInk& ink, const FontMeasures& font) {
  if (kind == MARK_DIERESIS) {
    return two_pieces_side_by_side(ink);
  }
  if (ink.pieces.size() != 1) {
    return false;
  }
  const Bounds& piece = ink.pieces.front();
  if (kind == MARK_DOTACCENT) {
    return compact(piece) && like_i_dot(piece, font);
  }
  if (kind == MARK_BREVE) {
    return width(piece) >= height(piece) && !ink.has_counter;
  }
  if (kind == MARK_CIRCUMFLEX) {
    return width(piece) >= CIRCUMFLEX_SHARE * height(piece) && !ink.has_counter;
  }
  return true; // a cedilla's shape varies; its place is checked
}

// A cedilla hangs below the baseline, from at most a little under the
// base's foot, and reaches no higher than the foot of the letter's body.
bool hangs_at_foot(const Bounds& placed, const Bounds& base, const FontMeasures& font) {
  const double x = font.x_height.value_or(0.5 * font.units_per_em);
  // A base that dips below the baseline has its foot taken at 0; one that floats above it keeps
  // its own lower edge.
  const double foot = std::max(base.y_min, 0.0);
  // The gap is judged where the font has cedilla letters of its own; elsewhere a cedilla may start
  // lower. With an em of 1000 and a base starting at -10, the mark's top must be at -70 or higher.
  const bool near = !font.own_cedilla_letters ||
                    placed.y_max >= base.y_min - CEDILLA_GAP_SHARE * font.units_per_em;
  // With an x-height of 500 and the foot at 0, the mark may reach up to 175.
  return placed.y_min < 0 && near && placed.y_max <= foot + CEDILLA_RISE_OF_X * x;
}

bool sized_for(std::string_view kind, const Bounds& placed, const Bounds& base,
               const FontMeasures& font) {
  // A dot is measured against i's; over a stem (I, ı) a mark may be as
  // wide as the small letters are.
  const double room = std::max(width(base), font.x_height.value_or(0.5 * font.units_per_em));
  // With a base 200 wide, an x-height of 500 and an em of 1000, a mark may be up to 600 wide: 500
  // of room and 50 on either side.
  if (kind != MARK_DOTACCENT && !font.wide_as_own &&
      width(placed) > room + 2 * WIDTH_ALLOWANCE_SHARE * font.units_per_em) {
    return false;
  }
  // A cedilla is exempt from the height limit, and so is a mark in a font whose x-height could not
  // be measured. With an x-height of 500 the limit is 375.
  if (kind != MARK_CEDILLA && font.x_height) {
    return height(placed) <= MAX_MARK_HEIGHT_OF_X * *font.x_height;
  }
  return true;
}

std::optional<Bounds> i_dot(const sfnt::Font& font, const CodepointMap& cmap,
                            const std::set<ContourKey>& guides) {
  const auto i = cmap.find(SMALL_I);
  if (i == cmap.end()) {
    return std::nullopt;
  }
  const std::vector<OutlineContour> contours =
      outline_contours(without_guides(_record_outline(font, i->second), guides));
  // A single contour cannot be split into stem and dot, as when the two are joined.
  if (contours.size() < 2) {
    return std::nullopt;
  }
  std::vector<Bounds> boxes;
  for (const OutlineContour& c : contours) {
    boxes.push_back(c.bounds);
  }
  const double stem_top = stem_top_of(boxes, _units_per_em(font));
  std::optional<Bounds> dot;
  for (const OutlineContour& c : contours) {
    // The whole contour must lie above the stem's top. Several such contours, as in a ring-shaped
    // dot, are joined into one box.
    if (c.bounds.y_min > stem_top) {
      dot = dot ? joined(*dot, c.bounds) : c.bounds;
    }
  }
  return dot;
}

} // namespace

MarkInk measure_ink(const std::vector<sfnt::PenStep>& outline) {
  MarkInk ink;
  const std::vector<OutlineContour> contours = outline_contours(outline);
  for (const auto& blob : blobs_of(contours)) {
    Bounds piece = blob.front().bounds;
    const double outer = signed_area(blob.front().path);
    for (const OutlineContour& c : blob) {
      piece = joined(piece, c.bounds);
      // A product below zero means the contour winds against the first one of its blob: areas 900
      // and -400 make a counter, 900 and 400 do not.
      if (signed_area(c.path) * outer < 0) {
        ink.has_counter = true;
      }
    }
    ink.pieces.push_back(piece);
  }
  return ink;
}

FontMeasures measure_font(const sfnt::Font& font, const CodepointMap& cmap,
                          const std::set<ContourKey>& guides) {
  FontMeasures measures;
  measures.units_per_em = _units_per_em(font);
  measures.guides = guides;
  for (const std::uint32_t cp : X_HEIGHT_LETTERS) {
    const auto entry = cmap.find(cp);
    if (entry == cmap.end()) {
      continue;
    }
    if (const auto bounds = _bounds_without_guides(font, entry->second, guides)) {
      // Keeps the highest top among the letters found; the first one sets the starting value. With
      // none found the x-height stays unset, and the checks fall back on half the em or skip the
      // height.
      measures.x_height = std::max(measures.x_height.value_or(bounds->y_max), bounds->y_max);
    }
  }
  for (const std::uint32_t cp : CEDILLA_LETTERS) {
    measures.own_cedilla_letters = measures.own_cedilla_letters || _has_usable(font, cmap, cp);
  }
  measures.marks_stroke = _marks_stroke(font, cmap);
  try {
    measures.i_dot = i_dot(font, cmap, guides);
  } catch (...) {
    // A failure here costs the dot's measure alone; the other measures stand.
    measures.i_dot.reset();
  }
  return measures;
}

bool mark_is_sound(std::string_view mark_kind, const MarkInk& ink, Offset offset,
                   const Bounds& base, const FontMeasures& font, Offset drawn) {
  // The emptiness test must come first: the shape checks and ink_bounds read the first piece.
  if (ink.pieces.empty() || !shaped_as(mark_kind, ink, font)) {
    return false;
  }
  const Bounds placed = moved(ink_bounds(ink), offset);
  // A cedilla is judged in two places: where its source draws it and where it will go. Ink
  // starting at -20 with a drawn rise of 600 lies at 580 and is refused, even if the offset would
  // bring it below the baseline.
  if (mark_kind == MARK_CEDILLA &&
      (moved(ink_bounds(ink), drawn).y_min >= 0 || !hangs_at_foot(placed, base, font))) {
    return false;
  }
  return sized_for(mark_kind, placed, base, font);
}

namespace {

bool outline_sound(const sfnt::Font& font, const FontMeasures& measures, std::string_view mark_kind,
                   const std::string& base_name, const std::vector<sfnt::PenStep>& outline,
                   Offset offset, Offset drawn, bool wide_as_own) {
  const auto base = _bounds_without_guides(font, base_name, measures.guides);
  if (!base) {
    return false;
  }
  // The width exception belongs to one mark, so it is set on a copy and the caller's measures stay
  // usable for the next.
  FontMeasures with_width = measures;
  with_width.wide_as_own = wide_as_own;
  return mark_is_sound(mark_kind, measure_ink(outline), offset, *base, with_width, drawn);
}

} // namespace

bool _outline_mark_is_sound(const sfnt::Font& font, const FontMeasures& measures,
                            std::string_view mark_kind, const std::string& base_name,
                            const std::vector<sfnt::PenStep>& outline, Offset offset,
                            Offset drawn) {
  try {
    // A bare outline has no glyph name to look for in the font's own letters, so it gets no width
    // exception.
    return outline_sound(font, measures, mark_kind, base_name, outline, offset, drawn, false);
  } catch (...) {
    return false;
  }
}

bool _glyph_mark_is_sound(const sfnt::Font& font, const CodepointMap& cmap,
                          const FontMeasures& measures, std::string_view mark_kind,
                          const std::string& base_name, const std::string& mark_name, Offset offset,
                          Offset drawn) {
  try {
    const std::vector<sfnt::PenStep> outline = _record_outline(font, mark_name);
    if (carries_guides(outline, measures.guides)) {
      return false;
    }
    return outline_sound(font, measures, mark_kind, base_name, outline, offset, drawn,
                         _own_letters_set_it_wide(font, cmap, mark_kind, mark_name));
  } catch (...) {
    return false;
  }
}

bool _own_letters_set_it_wide(const sfnt::Font& font, const CodepointMap& cmap,
                              std::string_view mark_kind, const std::string& mark_name) {
  const auto mark = _bounds_of_glyph(font, mark_name);
  if (!mark) {
    return false;
  }
  // The same allowance as in sized_for, both sides together. With an em of 1000 it is 100, so a
  // mark 600 wide on a base 450 wide shows the habit, and on a base 500 wide it does not.
  const double allowance = 2 * WIDTH_ALLOWANCE_SHARE * _units_per_em(font);
  for (const std::uint32_t cp : composite_donors(mark_kind)) {
    const auto entry = cmap.find(cp);
    if (entry == cmap.end() || !_has_glyph(font, entry->second)) {
      continue;
    }
    const sfnt::Glyph& letter = _get_glyph(font, entry->second);
    if (!letter.is_composite()) {
      continue;
    }
    const std::vector<PlacedComponent> parts = _counted_components(font, letter);
    const bool carries = std::any_of(parts.begin(), parts.end(), [&](const PlacedComponent& p) {
      return p.glyph_name == mark_name;
    });
    // The first inked component is taken for the base. A letter that lists the mark first says
    // nothing about the base's width and is passed over; the carries test also ensures that there
    // is a first component.
    if (!carries || parts.front().glyph_name == mark_name) {
      continue;
    }
    const auto base = _bounds_of_glyph(font, parts.front().glyph_name);
    if (base && width(*mark) > width(*base) + allowance) {
      return true;
    }
  }
  return false;
}

} // namespace turkify
