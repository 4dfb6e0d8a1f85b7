#include "app/records_json.h"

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
  return json;
}

Json created_json(const std::vector<turkify::CreatedEntry>& entries) {
  Json list = Json::array();
  for (const turkify::CreatedEntry& e : entries) {
    list.push_back(Json{{"char", e.char_}, {"glyph", e.glyph}, {"how", e.how}});
  }
  return list;
}

template <typename Entry> Json reason_entries_json(const std::vector<Entry>& entries) {
  Json list = Json::array();
  for (const Entry& e : entries) {
    list.push_back(Json{{"char", e.char_}, {"reason", e.reason}});
  }
  return list;
}

} // namespace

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
  json["chars"] = Json::array();
  for (const turkify::CharStatus& c : analysis.chars) {
    json["chars"].push_back(char_json(c));
  }
  json["present"] = analysis.count(turkify::LetterStatus::present);
  json["will_create"] = analysis.count(turkify::LetterStatus::will_create);
  json["missing_deps"] = analysis.count(turkify::LetterStatus::missing_deps);
  json["shaping"] = analysis.shaping;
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
  return json;
}

Json conversion_json(const turkify::ConversionResult& result) {
  using Form = turkify::ConversionResult::Form;
  switch (result.form) {
  case Form::refusal:
    return Json{{"success", false}, {"error", result.message}};
  case Form::empty:
    return Json{{"success", false},
                {"error", result.message},
                {"failed", reason_entries_json(result.failed)},
                {"skipped", reason_entries_json(result.skipped)}};
  case Form::success:
    break;
  }
  return Json{{"success", true},
              {"output", result.output},
              {"created", created_json(result.created)},
              {"skipped", reason_entries_json(result.skipped)},
              {"failed", reason_entries_json(result.failed)},
              {"message", result.message},
              {"mended", created_json(result.mended)}};
}

} // namespace app
