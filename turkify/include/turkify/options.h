#pragma once

#include <string_view>

namespace turkify {

// How a new letter's mark is placed: by the fixed rules ("rules"), or as
// the font itself would ("font"): by its mark-to-base anchors where it has
// them, else by the rules measured on the base's ink near the mark, along
// the italic slant, with gaps in proportion to the em.
enum class Placement { rules, font };

// Which outline formats are converted: TrueType (glyf) only, or any the
// font library can build letters in.
enum class Outlines { truetype, any };

// How the new letters join the font's layout: as copies of their bases
// ("base": the base's kerning and anchors, the substitution features left
// as they are), or as the designer would have made them ("designer": the
// font's features, kerning and hinting extended to the new letters).
enum class Layout { base, designer };

// Which files are opened: plain sfnt fonts only, or also the containers
// that hold them (WOFF, WOFF2 and font collections).
enum class Containers { sfnt, all };

// The choices that shape analysis and conversion alike, so that the
// analysis of a font tells what a conversion with the same options builds.
struct Options {
  Placement placement = Placement::rules;
  // Look for marks in the font's own outlines (inside accented letters, the
  // dot of i, the ring) when no mark glyph is found.
  bool derive_marks = false;
  Outlines outlines = Outlines::truetype;
  Layout layout = Layout::base;
  Containers containers = Containers::sfnt;
  // Â â Î î Û û join the letters built, counted apart from the twelve.
  bool circumflex = false;

  Options() = default;
  // A bare placement stands for the options with that placement.
  Options(Placement chosen) : placement(chosen) {} // NOLINT(google-explicit-constructor)
  bool operator==(const Options&) const = default;
};

// The placement named "rules" or "font"; throws std::invalid_argument with
// a Turkish text ("Geçersiz yerleşim: ...") for any other name.
Placement placement_from_name(std::string_view name);
// The outlines choice named "truetype" or "any"; throws std::invalid_argument
// with a Turkish text for any other name.
Outlines outlines_from_name(std::string_view name);
// The layout named "base" or "designer"; throws std::invalid_argument with a
// Turkish text for any other name.
Layout layout_from_name(std::string_view name);
// The containers choice named "sfnt" or "all"; throws std::invalid_argument
// with a Turkish text for any other name.
Containers containers_from_name(std::string_view name);

} // namespace turkify
