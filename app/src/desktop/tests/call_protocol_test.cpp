// The numbered calls of a web view whose post has no reply, on every platform.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_protocol.h"

namespace app::desktop {
namespace {

// Numeric and string ids must come back with their JSON type unchanged, 7 as 7 and "a-1" as "a-1".
// Replies are compared as text, so the key order and the unescaped Turkish letters count too.
TEST(CallProtocol, AnswersEachCallUnderItsOwnIdWithTheMethodsResult) {
  std::vector<std::string> methods;
  std::vector<Json> received;
  const BridgeCall call = [&](const std::string& method, const Json& args) -> Json {
    methods.push_back(method);
    received.push_back(args);
    return {{"success", true}, {"ad", "Şirket ığ"}};
  };
  EXPECT_EQ(answer_call(call, R"({"id":7,"method":"analyze_fonts","args":[["C:\\Ç.ttf"],null]})"),
            R"({"id":7,"ok":true,"result":{"success":true,"ad":"Şirket ığ"}})");
  EXPECT_EQ(answer_call(call, R"({"id":"a-1","method":"select_fonts"})"),
            R"({"id":"a-1","ok":true,"result":{"success":true,"ad":"Şirket ığ"}})");
  EXPECT_EQ(methods, (std::vector<std::string>{"analyze_fonts", "select_fonts"}));
  EXPECT_EQ(received[0], Json::parse(R"([["C:\\Ç.ttf"],null])"));
  // The second message has no args at all, yet the method receives an empty list and not null.
  EXPECT_EQ(received[1], Json::array());
}

// The exception must not leave answer_call: the page can settle its pending call only from an
// answer carrying the id.
TEST(CallProtocol, AnErrorOfTheMethodIsAnsweredUnderTheCallsId) {
  const BridgeCall call = [](const std::string&, const Json&) -> Json {
    throw CallError("Bilinmeyen yöntem: çevir");
  };
  EXPECT_EQ(Json::parse(answer_call(call, R"({"id":3,"method":"çevir","args":[]})")),
            Json::parse(R"({"id":3,"ok":false,"error":"Bilinmeyen yöntem: çevir"})"));
  // Bytes that are no UTF-8 in the error still give valid JSON.
  const BridgeCall bytes = [](const std::string&, const Json&) -> Json {
    // The literal is split because a hex escape takes every hex digit that follows, and the "a" of
    // "al" would be read as part of \xC7.
    throw CallError("Dosya yok: \xC7"
                    "al\xFD\xFEma.ttf");
  };
  const auto answer = Json::parse(answer_call(bytes, R"({"id":4,"method":"x"})"));
  EXPECT_EQ(answer["id"], 4);
  EXPECT_EQ(answer["ok"], false);
  // EF BF BD is U+FFFD in UTF-8. The bytes C7, FD and FE are each replaced by one, while the ASCII
  // letters between them stay.
  EXPECT_EQ(answer["error"], "Dosya yok: \xEF\xBF\xBD"
                             "al\xEF\xBF\xBD\xEF\xBF\xBDma.ttf");
}

// An id is echoed only if it is usable: 1.5 and {} are answered with null, as is a missing one.
// Once the id has been read, later faults are reported under it, as for 5 and 6.
TEST(CallProtocol, BadMessagesAreAnsweredWithTheTurkishReasonWithoutCalling) {
  struct Case {
    const char* message;
    Json id;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"not json", nullptr, "Geçersiz köprü çağrısı: ileti JSON değil."},
      {"[1,2]", nullptr, "Geçersiz köprü çağrısı: çağrı numarası yok."},
      {R"({"method":"select_fonts","args":[]})", nullptr,
       "Geçersiz köprü çağrısı: çağrı numarası yok."},
      {R"({"id":1.5,"method":"select_fonts"})", nullptr,
       "Geçersiz köprü çağrısı: çağrı numarası yok."},
      {R"({"id":{},"method":"select_fonts"})", nullptr,
       "Geçersiz köprü çağrısı: çağrı numarası yok."},
      {R"({"id":5})", 5, "Geçersiz köprü çağrısı: yöntem adı yok."},
      {R"({"id":6,"method":"open_url","args":"https://x"})", 6,
       "Geçersiz köprü çağrısı: bağımsız değişkenler bir liste olmalı."},
  };
  for (const auto& c : cases) {
    bool called = false;
    const BridgeCall call = [&](const std::string&, const Json&) -> Json {
      called = true;
      return nullptr;
    };
    const auto answer = Json::parse(answer_call(call, c.message));
    EXPECT_EQ(answer, (Json{{"id", c.id}, {"ok", false}, {"error", c.error}})) << c.message;
    EXPECT_FALSE(called) << c.message;
  }
}

} // namespace
} // namespace app::desktop
