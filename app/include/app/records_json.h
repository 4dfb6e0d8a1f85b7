#pragma once

// The engine's results in the JSON form the page and the command line read.

#include <string_view>

#include <nlohmann/json.hpp>

#include "turkify/convert.h"
#include "turkify/records.h"

namespace app {

// "present", "will_create", "missing_deps" or "unsupported".
std::string_view status_name(turkify::LetterStatus status);

// path, family, format, glyph_count, can_convert, message, chars (cp, char,
// glyph_name, status, detail each), and the counts present, will_create and
// missing_deps.
nlohmann::ordered_json analysis_json(const turkify::Analysis& analysis);

// The refusal {success, error}, the empty form {success, error, failed,
// skipped} or the success form {success, output, created, skipped, failed,
// message}, keys in that order.
nlohmann::ordered_json conversion_json(const turkify::ConversionResult& result);

} // namespace app
