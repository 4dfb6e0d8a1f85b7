#pragma once

// The engine's results in the JSON form the bridge hands on, so that tests
// can hold whole results against the texts a user sees, byte for byte.

#include <string>

#include <nlohmann/json.hpp>

#include "app/records_json.h"
#include "turkify/convert.h"
#include "turkify/records.h"

namespace turkify::testing {

inline nlohmann::ordered_json json_of(const ConversionResult& result) {
  return app::conversion_json(result);
}
inline std::string status_text(LetterStatus status) {
  return std::string(app::status_name(status));
}
inline nlohmann::ordered_json json_of(const Analysis& analysis) {
  return app::analysis_json(analysis);
}

} // namespace turkify::testing
