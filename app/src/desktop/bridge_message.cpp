/*
 * Turns one JSON message of the page into a call and its outcome into a reply, and builds the
 * scripts that tell the page about drops. Arguments pass through paths_from_page before the call,
 * and the result through paths_for_page before it is dumped. That last order matters: the address
 * of a path needs its raw bytes, which dump_for_page would replace. Nothing is kept between calls.
 */
#include "bridge_message.h"

#include <exception>
#include <utility>

#include <fmt/core.h>

namespace app::desktop {

namespace {

struct Message {
  std::string method;
  Json args;
};

Message parse_message(const std::string& message_json) {
  // With exceptions turned off, broken JSON comes back as a discarded value, so the page gets the
  // message below instead of the parser's own.
  const auto message = Json::parse(message_json, nullptr, false);
  if (message.is_discarded()) {
    throw CallError("Geçersiz köprü çağrısı: ileti JSON değil.");
  }
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    throw CallError("Geçersiz köprü çağrısı: yöntem adı yok.");
  }
  // Absent and null arguments both end as an empty list; a value such as 5 is refused.
  Json args = message.value("args", Json::array());
  if (args.is_null()) {
    args = Json::array();
  }
  if (!args.is_array()) {
    throw CallError("Geçersiz köprü çağrısı: bağımsız değişkenler bir liste olmalı.");
  }
  return {message["method"].get<std::string>(), std::move(args)};
}

} // namespace

std::string bridge_method_of(const std::string& message_json) {
  try {
    // The arguments are checked here too, so a message with a good name but args of 5 also gives
    // an empty text.
    return parse_message(message_json).method;
  } catch (const std::exception&) {
    return {};
  }
}

std::string dump_for_page(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Rebuilds the value with `change` applied to its texts at any depth. Iterating an object yields
// its values, so keys stay as they are.
template <class Change> Json map_texts(const Json& value, const Change& change) {
  if (value.is_string()) {
    return change(value.get_ref<const std::string&>());
  }
  if (value.is_array() || value.is_object()) {
    Json copy = value;
    for (auto& item : copy) {
      item = map_texts(item, change);
    }
    return copy;
  }
  return value;
}

} // namespace

Json paths_for_page(const Json& value) {
  return map_texts(value, [](const std::string& text) -> Json {
    if (is_utf8(text) || text.empty() || text[0] != '/') {
      return text;
    }
    // If no address can be made, the raw text goes on and its odd bytes are replaced when it is
    // dumped.
    return file_uri_of(text).value_or(text);
  });
}

Json paths_from_page(const Json& value) {
  return map_texts(value, [](const std::string& text) -> Json {
    if (!text.starts_with("file:///")) {
      return text;
    }
    const auto path = path_of_file_uri(text);
    // Only names that are no UTF-8 travel as addresses; others stay as sent.
    if (!path || is_utf8(*path)) {
      return text;
    }
    return *path;
  });
}

BridgeReply answer_bridge_message(const BridgeCall& call, const std::string& message_json) {
  try {
    const auto message = parse_message(message_json);
    return {true,
            dump_for_page(paths_for_page(call(message.method, paths_from_page(message.args))))};
  } catch (const std::exception& e) {
    return {false, valid_utf8(e.what())};
  } catch (...) {
    return {false, "Beklenmeyen bir hata oluştu."};
  }
}

std::string files_dropped_script(const std::vector<std::string>& paths, const Json& report) {
  // The "?." makes the script do nothing while the page has not defined ketriloShell.
  return fmt::format("window.ketriloShell?.filesDropped({}, {});",
                     dump_for_page(paths_for_page(Json(paths))),
                     dump_for_page(paths_for_page(report)));
}

std::string files_dropped_script(const Dropped& dropped) {
  Json report = Json::object();
  // Set up front, so that a drop without folders still reports an empty list.
  report["folders"] = Json::array();
  for (const auto& folder : dropped.folders) {
    Json entry = {{"path", folder.path}, {"fonts", folder.fonts}};
    if (folder.copies > 0) {
      entry["copies"] = folder.copies; // copies of this program's, left out
    }
    report["folders"].push_back(std::move(entry));
  }
  report["skipped"] = dropped.skipped;
  return files_dropped_script(dropped.fonts, report);
}

std::string drops_searching_script(int searching) {
  return fmt::format("window.ketriloShell?.dropsSearching({});", searching);
}

} // namespace app::desktop
