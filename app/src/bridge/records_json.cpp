/*
 * Turns the records of turkify into the ordered JSON objects that callers of the bridge read, with
 * keys in the order they are inserted. Optional keys are written only when they have content, so a
 * reader has to test for them instead of assuming an empty value. A font collection is handled by
 * recursion: its object holds one analysis object for each face, built by the same function. A
 * file's conversion likewise builds on the conversion of a single result and appends its faces.
 */
#include "app/records_json.h"

#include <optional>
#include <string>
#include <vector>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

Json char_json(const turkify::CharStatus& c) {
  Json json;
  json["cp"] = c.cp;
  json["char"] = c.char_;
  json["glyph_name"] = c.glyph_name;
  json["status"] = status_name(c.status);
  json["detail"] = c.detail;
  // Only under the designer layout, so that the base layout's records stay
  // as they were.
  if (!c.layout.empty()) {
    json["layout"] = c.layout;
  }
  return json;
}

Json created_json(const std::vector<turkify::CreatedEntry>& entries) {
  Json list = Json::array();
  for (const turkify::CreatedEntry& e : entries) {
    list.push_back(Json{{"char", e.char_}, {"glyph", e.glyph}, {"how", e.how}});
  }
  return list;
}

// Serves both the skipped and the failed lists; an entry type only needs the members `char_` and
// `reason`.
template <typename Entry> Json reason_entries_json(const std::vector<Entry>& entries) {
  Json list = Json::array();
  for (const Entry& e : entries) {
    list.push_back(Json{{"char", e.char_}, {"reason", e.reason}});
  }
  return list;
}

// "container", a face's "face" and "style", and a collection's "faces".
void add_container_keys(Json& json, const turkify::Analysis& analysis) {
  if (!analysis.container.empty()) {
    json["container"] = analysis.container;
  }
  // The test is for the presence of a face and not for its index, so a face with index 0 still
  // gets both keys.
  if (analysis.face) {
    json["face"] = analysis.face->index;
    json["style"] = analysis.face->style;
  }
  if (!analysis.faces.empty()) {
    Json list = Json::array();
    for (const turkify::Analysis& face : analysis.faces) {
      list.push_back(analysis_json(face));
    }
    json["faces"] = std::move(list);
  }
}

} // namespace

// These texts are compared literally by the command line's printing, so a changed spelling would
// silently drop letters from its output. A value outside the enumerators also ends as
// "unsupported".
std::string_view status_name(turkify::LetterStatus status) {
  switch (status) {
  case turkify::LetterStatus::present:
    return "present";
  case turkify::LetterStatus::will_create:
    return "will_create";
  case turkify::LetterStatus::missing_deps:
    return "missing_deps";
  case turkify::LetterStatus::unsupported:
    break;
  }
  return "unsupported";
}

Json analysis_json(const turkify::Analysis& analysis) {
  Json json;
  json["path"] = analysis.path;
  json["family"] = analysis.family;
  json["format"] = analysis.format;
  json["glyph_count"] = analysis.glyph_count;
  json["can_convert"] = analysis.can_convert;
  json["message"] = analysis.message;
  // Set up as an array before the loop, so that an analysis without letters gives [] and not null.
  json["chars"] = Json::array();
  for (const turkify::CharStatus& c : analysis.chars) {
    json["chars"].push_back(char_json(c));
  }
  json["present"] = analysis.count(turkify::LetterStatus::present);
  json["will_create"] = analysis.count(turkify::LetterStatus::will_create);
  json["missing_deps"] = analysis.count(turkify::LetterStatus::missing_deps);
  // Only where the font's own shaping breaks Turkish (which only the
  // designer layout looks for), so that a plain result keeps its keys.
  if (!analysis.shaping.empty()) {
    json["shaping"] = analysis.shaping;
  }
  // Asked for by the options only: the twelve-letter result keeps its keys.
  if (!analysis.circumflex_chars.empty()) {
    json["circumflex_chars"] = Json::array();
    for (const turkify::CharStatus& c : analysis.circumflex_chars) {
      json["circumflex_chars"].push_back(char_json(c));
    }
    json["circumflex_present"] = analysis.circumflex_count(turkify::LetterStatus::present);
    json["circumflex_will_create"] = analysis.circumflex_count(turkify::LetterStatus::will_create);
    json["circumflex_missing_deps"] =
        analysis.circumflex_count(turkify::LetterStatus::missing_deps);
  }
  // A container's keys follow, so that a plain font's object is as it was.
  add_container_keys(json, analysis);
  return json;
}

// A refusal carries only its error. The empty form adds the failed and skipped lists, from which a
// caller can tell a font that lacked nothing from a real failure.
Json conversion_json(const turkify::ConversionResult& result) {
  using Form = turkify::ConversionResult::Form;
  switch (result.form) {
  case Form::refusal:
  case Form::empty: {
    Json json{{"success", false}, {"error", result.message}};
    if (result.form == Form::empty) {
      json["failed"] = reason_entries_json(result.failed);
      json["skipped"] = reason_entries_json(result.skipped);
    }
    return json;
  }
  case Form::success:
    break;
  }
  Json json{{"success", true},
            {"output", result.output},
            {"created", created_json(result.created)},
            {"skipped", reason_entries_json(result.skipped)},
            {"failed", reason_entries_json(result.failed)},
            {"message", result.message}};
  if (!result.mended.empty()) {
    json["mended"] = created_json(result.mended);
  }
  return json;
}

Json conversion_json(const turkify::FileConversion& conversion) {
  Json json = conversion_json(conversion.result);
  if (conversion.faces.empty()) {
    return json;
  }
  // The file's own result stays at the top level, and the faces come after it as a list.
  Json faces = Json::array();
  for (const turkify::FaceConversion& face : conversion.faces) {
    Json item{{"face", face.face.index}, {"family", face.family}, {"style", face.face.style}};
    // Merged after the identifying keys, so face, family and style come first in the object; the
    // result's keys do not overlap with them.
    item.update(conversion_json(face.result));
    faces.push_back(std::move(item));
  }
  json["faces"] = std::move(faces);
  return json;
}

} // namespace app
