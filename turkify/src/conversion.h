#pragma once

// Font conversion: each missing letter decided first (base, mark, offset,
// name), then added, mapped and entered in the working map, so a letter built
// earlier can lend its mark to a later one.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "font_access.h"
#include "mark_discovery.h"
#include "repertoire.h"
#include "turkify/convert.h"

namespace turkify {

struct CreatedEntry {
  std::string char_;
  std::string glyph;
  std::string how;
};
struct SkippedEntry {
  std::string char_;
  std::string reason;
};
struct FailedEntry {
  std::string char_;
  std::string reason;
};

struct ConversionResult {
  enum class Form { refusal, empty, success };
  Form form = Form::refusal;
  std::string output; // success only
  std::vector<CreatedEntry> created;
  std::vector<SkippedEntry> skipped;
  std::vector<FailedEntry> failed;
  bool any_outlines = false; // asked for any outline format: the refusal says which it takes

  // The refusal, empty or success object, keys in their fixed order.
  nlohmann::ordered_json to_json() const;
};

// Where a letter's mark goes, and which mark: the font's anchors may put
// its combining mark in place of the one discovery found.
struct PlacedMark {
  MarkInfo mark;
  Offset offset;
  bool anchored = false; // placed by the font's mark-to-base anchors
};

// The decision for one composite letter, made before anything is added.
struct CompositePlan {
  std::string base_name;
  MarkInfo mark;
  Offset offset;
  std::string glyph_name;
  bool anchored = false;
};

// The plan for a composite letter, or the reason it cannot be built.
std::variant<CompositePlan, std::string>
plan_composite(const sfnt::Font& font, const CodepointMap& cmap, const Recipe& recipe,
               const TurkishChar& letter, Placement placement = Placement::rules);
// Where the mark of a planned letter goes: the one placement decision.
PlacedMark place_mark(const sfnt::Font& font, const CodepointMap& cmap,
                      const std::string& base_name, MarkInfo mark, const Recipe& recipe,
                      Placement placement);

// The destination when none is given: "{stem}-TR{extension}" beside the source.
std::filesystem::path default_destination(const std::filesystem::path& source);

} // namespace turkify
