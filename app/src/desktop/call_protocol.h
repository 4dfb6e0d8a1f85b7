#pragma once

// The page's calls through a web view whose posted messages have no reply
// (WebView2): the page numbers each call and the host answers by number.
//   page -> host: {"id": 7, "method": "analyze_fonts", "args": [...]}
//   host -> page: {"id": 7, "ok": true, "result": ...}
//                 {"id": 7, "ok": false, "error": "..."}

#include <string>

#include "bridge_message.h"

namespace app::desktop {

// The answer to one numbered call, as JSON text for the page, made by the
// same dispatcher as every host's (answer_bridge_message). Never throws. A
// message without a usable id (an integer or a text) is answered with id
// null and the Turkish reason, without calling anything.
std::string answer_call(const BridgeCall& call, const std::string& message_json);

} // namespace app::desktop
