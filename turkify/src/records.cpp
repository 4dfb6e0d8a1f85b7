#include "turkify/records.h"

#include <algorithm>
#include <string_view>

#include "repertoire.h"

namespace turkify {
namespace {

std::int64_t count_status(const std::vector<CharStatus>& chars, std::string_view status) {
  return std::count_if(chars.begin(), chars.end(),
                       [&](const CharStatus& c) { return c.status == status; });
}

nlohmann::ordered_json char_to_json(const CharStatus& c) {
  nlohmann::ordered_json json;
  json["cp"] = c.cp;
  json["char"] = c.char_;
  json["glyph_name"] = c.glyph_name;
  json["status"] = c.status;
  json["detail"] = c.detail;
  return json;
}

} // namespace

nlohmann::ordered_json Analysis::to_dict() const {
  nlohmann::ordered_json json;
  json["path"] = path;
  json["family"] = family;
  json["format"] = format;
  json["glyph_count"] = glyph_count;
  json["can_convert"] = can_convert;
  json["message"] = message;
  json["chars"] = nlohmann::ordered_json::array();
  for (const CharStatus& c : chars) {
    json["chars"].push_back(char_to_json(c));
  }
  json["present"] = count_status(chars, STATUS_PRESENT);
  json["will_create"] = count_status(chars, STATUS_WILL_CREATE);
  json["missing_deps"] = count_status(chars, STATUS_MISSING_DEPS);
  return json;
}

} // namespace turkify
