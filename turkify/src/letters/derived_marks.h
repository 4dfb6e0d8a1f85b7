#pragma once

// Marks taken from the font's own outlines when it has no mark glyph: the
// mark inside an accented letter drawn as one outline, the dot of i (or
// one dot of the capital dieresis, or the period) for İ, and a breve cut
// from the lower half of the ring. Reads only; the conversion adds the mark
// as a glyph of its own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font_access.h"
#include "letters/font_placement.h"
#include "letters/guide_lines.h"
#include "outline_geometry.h"

namespace turkify {

// Shares of the em and of the base that decide what counts as a mark.
inline constexpr double MATCH_TOLERANCE = 1;            // font units, per point
inline constexpr std::size_t MAX_MATCHED_CONTOURS = 64; // beyond, letters are read by position
inline constexpr std::size_t MAX_MATCHED_POINTS = 2000; // per contour, likewise
inline constexpr double TOP_SLACK_SHARE = 0.02;         // of the em, below the base's top
inline constexpr double CEDILLA_CUT_SHARE = 0.02;       // of the em, above the base's bottom
inline constexpr double CEDILLA_REACH_SHARE = 0.03;     // of the em, below the base's bottom
inline constexpr double MAX_WIDTH_OF_BASE = 1.25;
inline constexpr double MAX_WIDTH_SHARE = 0.5; // of the em
inline constexpr double MAX_HEIGHT_OF_BASE = 0.6;
inline constexpr double DOT_SIMILARITY = 0.75; // smaller over larger dot, width and height
inline constexpr double RULE_WIDTH_OF_BASE = 0.8;
inline constexpr double RULE_FLATNESS = 0.15; // height over width
// Of a capital's height: its crown, whose ink a mark above is centred on.
inline constexpr double CROWN_SHARE = 0.03;

enum class DerivedSource {
  accented,      // a mark inside an accented letter
  fused_cedilla, // a cedilla cut from the bottom of its letter
  i_dot,         // the dot of a simple i
  dieresis_dot,  // one dot of the capital dieresis
  period,        // the full stop
  ring,          // the lower half of the ring
  unruled,       // a mark glyph drawn on the font's guide lines, without them
};

// One contour with its two forms and its bounds.
struct OutlineContour {
  Path path;
  std::vector<Node> nodes;
  Bounds bounds;
};

// A mark found in an accented letter, in the frame of the letter's base.
struct TakenMark {
  std::vector<OutlineContour> contours;
  Bounds donor_base;            // the base letter's bounds
  std::vector<Path> base_paths; // the base letter's outline
  bool fused = false;
};

// A mark the conversion can add, and where it goes on the base.
struct DerivedMark {
  std::string_view mark_kind;
  std::vector<sfnt::PenStep> outline; // of the new mark glyph
  std::string model;                  // the glyph the mark glyph takes its metrics from
  Offset offset;                      // of the mark component on the base
  DerivedSource source = DerivedSource::accented;
  std::string text; // where the mark came from, in Turkish
};

// Every code point derivation looks up in a font's map.
std::span<const std::uint32_t> derivation_code_points();

// The contours of a recording that have area, each with its bounds.
std::vector<OutlineContour> outline_contours(const std::vector<sfnt::PenStep>& steps);

// The mark of `mark_kind` in the accented letter `donor_cp` whose base
// letter is `donor_base_cp` (0x0131: i without its dot): the contours that
// do not occur in the base, else those lying wholly beyond it, else (cedilla)
// the pieces cut from below its bottom. None when the letter lends no mark
// that passes every refusal.
std::optional<TakenMark> take_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                   std::string_view mark_kind, std::uint32_t donor_cp,
                                   std::uint32_t donor_base_cp);

// Whether contours taken as a mark of `mark_kind` over or under a base with
// `base` bounds must be refused: too wide or tall, only counters, a
// dieresis that is not two similar dots, lying over the letter, a long flat
// rule. `main_area` is the signed area of the letter's largest contour.
bool refused_mark(const std::vector<OutlineContour>& mark, const Bounds& base,
                  std::string_view mark_kind, double units_per_em, double main_area);

// Groups of contours: each contour lying inside another's box joins it.
std::vector<std::vector<OutlineContour>> blobs_of(const std::vector<OutlineContour>& contours);

// The mark of `mark_kind` for a letter with the base glyph `base_name`,
// taken from the font's own outlines, or none. `slant` is the font's as it
// is at the moment, measured here unless a caller has kept it; `guides` the
// lines of a ruled font, left out of i's dot.
std::optional<DerivedMark> derive_mark(const sfnt::Font& font, const CodepointMap& cmap,
                                       std::string_view mark_kind, bool capital,
                                       const std::string& base_name,
                                       const FontSlant& slant = FontSlant{},
                                       const std::set<ContourKey>& guides = {});

} // namespace turkify
