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
// missing_deps; then, for a font that came in a container only, "container"
// ("woff", "woff2" or "collection"), a face's "face" (its index) and "style",
// and a collection's "faces" (each face's analysis object). A collection's
// own keys are those of its first face, but can_convert (any face) and the
// message.
nlohmann::ordered_json analysis_json(const turkify::Analysis& analysis);

// The refusal {success, error}, the empty form {success, error, failed,
// skipped} or the success form {success, output, created, skipped, failed,
// message}, keys in that order.
nlohmann::ordered_json conversion_json(const turkify::ConversionResult& result);
// The same for a file; a collection's adds "faces": each face's object, led
// by its "face", "family" and "style".
nlohmann::ordered_json conversion_json(const turkify::FileConversion& conversion);

} // namespace app
