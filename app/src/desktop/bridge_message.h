#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/api.h"
#include "dropped_files.h"
#include "uri_text.h"

namespace app::desktop {

// Calls a bridge method by name with positional JSON arguments.
using BridgeCall = std::function<Json(const std::string& method, const Json& args)>;

// The answer to one message of the page: the result as JSON text, or the
// message of the error that rejects the page's promise.
struct BridgeReply {
  bool ok = false;
  std::string text;
};

// Answers a message {"method": name, "args": [...]} posted by the page's
// bridge script. Never throws: a malformed message or an error that the
// method lets out becomes a rejection with its (valid UTF-8) message.
BridgeReply answer_bridge_message(const BridgeCall& call, const std::string& message_json);

// File names are bytes; the page's texts are UTF-8. An absolute path that is
// no UTF-8 goes to the page as its file:// address (every byte kept, escaped)
// and such an address coming back is the path again. Every other text passes
// unchanged.
Json paths_for_page(const Json& value);
Json paths_from_page(const Json& value);

// The method a message names, or an empty text when it names none.
std::string bridge_method_of(const std::string& message_json);

// JSON text for the page; bytes that are not UTF-8 (file names are bytes)
// become U+FFFD instead of failing the call.
std::string dump_for_page(const Json& value);

// Script that hands dropped files to the page as if they were picked in the
// open-files dialog; `report` (a JSON object) says what the drop held
// besides: folders with their font counts, files that are not fonts.
std::string files_dropped_script(const std::vector<std::string>& paths,
                                 const Json& report = Json::object());
// The same for a drop: its fonts, and its folders and skipped files as the
// report.
std::string files_dropped_script(const Dropped& dropped);
// Script that tells the page how many drops are still being searched, so
// that it says a search is under way while there are any.
std::string drops_searching_script(int searching);

} // namespace app::desktop
