/*
 * Wraps the shared dispatcher's reply in a numbered JSON envelope: the message is parsed here for
 * its id alone, and the unchanged text then goes to answer_bridge_message.
 */
#include "call_protocol.h"

#include <exception>

namespace app::desktop {

namespace {

std::string failure(const Json& id, const std::string& message) {
  return dump_for_page(Json{{"id", id}, {"ok", false}, {"error", valid_utf8(message)}});
}

} // namespace

std::string answer_call(const BridgeCall& call, const std::string& message_json) {
  try {
    const auto message = Json::parse(message_json, nullptr, false);
    if (message.is_discarded()) {
      return failure(nullptr, "Geçersiz köprü çağrısı: ileti JSON değil.");
    }
    // On anything but an object value() would throw, so such messages get a null id and end in the
    // check below. Ids 7 and "a" pass; 1.5 and null do not.
    const Json id = message.is_object() ? message.value("id", Json()) : Json();
    if (!id.is_number_integer() && !id.is_string()) {
      return failure(nullptr, "Geçersiz köprü çağrısı: çağrı numarası yok.");
    }
    const auto reply = answer_bridge_message(call, message_json);
    if (!reply.ok) {
      return failure(id, reply.text);
    }
    // The result is JSON text already; it goes in as it is.
    return "{\"id\":" + dump_for_page(id) + ",\"ok\":true,\"result\":" + reply.text + "}";
  } catch (const std::exception& e) {
    return failure(nullptr, e.what());
  }
}

} // namespace app::desktop
