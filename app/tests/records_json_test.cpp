// The engine's records in the JSON the page and the command line read, byte
// for byte: keys, their order and the texts a user sees.

#include <gtest/gtest.h>

#include "app/records_json.h"

namespace app {
namespace {

using turkify::Analysis;
using turkify::ConversionResult;
using turkify::LetterStatus;
using Form = turkify::ConversionResult::Form;

// Each test fills an engine record by hand, passes it to analysis_json or conversion_json and
// checks the JSON that comes back. All but the layout test compare the text from dump() with a
// literal, so a moved key, a renamed one or a changed Turkish text fails. The first three tests
// deal with analyses; the last runs a table of conversion results through one comparison.
TEST(AnalysisJson, OfAnUnopenedFontHasEmptyCharsAndZeroCounts) {
  Analysis a;
  a.path = "/yok/Font.ttf";
  a.message = "Font açılamadı: x";
  // Only path and message were set: the rest shows the record's defaults, written as empty
  // strings, zeros and an empty list rather than null or left out.
  EXPECT_EQ(analysis_json(a).dump(),
            R"j({"path":"/yok/Font.ttf","family":"","format":"","glyph_count":0,)j"
            R"j("can_convert":false,"message":"Font açılamadı: x","chars":[],)j"
            R"j("present":0,"will_create":0,"missing_deps":0})j");
}

// Four letters with one status each give totals of 1, 1 and 1: the unsupported one is listed in
// chars but enters no count.
TEST(AnalysisJson, NamesEachStatusAndCountsEachButUnsupported) {
  Analysis a;
  a.path = "f.ttf";
  a.family = "F";
  a.format = "TrueType";
  a.glyph_count = 250;
  a.can_convert = true;
  // The fields go by position. Ğ fills the seventh and eighth with "breve" and "G+breve", and
  // neither reaches the expected text.
  a.chars = {
      {0x011E,
       "Ğ",
       "Gbreve",
       LetterStatus::will_create,
       "işaret: breve",
       {},
       "breve",
       "G+breve",
       {}},
      {0x00C7, "Ç", "C.alt", LetterStatus::present, "Zaten var", {}, {}, {}, {}},
      {0x0131, "ı", "dotlessi", LetterStatus::unsupported, "Yalnızca TTF (glyf)", {}, {}, {}, {}},
      {0x00E7, "ç", "ccedilla", LetterStatus::missing_deps, "Sedil bulunamadı", {}, {}, {}, {}}};
  // Code points are written in decimal: 0x011E becomes 286. The raw strings need the delimiter j
  // because texts such as "(glyf)" hold a bracket followed by a quote, which would end a plain raw
  // string.
  EXPECT_EQ(
      analysis_json(a).dump(),
      R"j({"path":"f.ttf","family":"F","format":"TrueType","glyph_count":250,)j"
      R"j("can_convert":true,"message":"","chars":[)j"
      R"j({"cp":286,"char":"Ğ","glyph_name":"Gbreve","status":"will_create","detail":"işaret: breve"},)j"
      R"j({"cp":199,"char":"Ç","glyph_name":"C.alt","status":"present","detail":"Zaten var"},)j"
      R"j({"cp":305,"char":"ı","glyph_name":"dotlessi","status":"unsupported","detail":"Yalnızca TTF (glyf)"},)j"
      R"j({"cp":231,"char":"ç","glyph_name":"ccedilla","status":"missing_deps","detail":"Sedil bulunamadı"}],)j"
      R"j("present":1,"will_create":1,"missing_deps":1})j");
}

// The designer layout's forecast goes with the letter it is for; a letter
// without one has no such key, as under the base layout.
TEST(AnalysisJson, GivesALetterWhatTheDesignerLayoutWillMakeForIt) {
  Analysis a;
  // The ninth field holds the forecast: filled for ı, empty for Ç.
  a.chars = {{0x0131,
              "ı",
              "dotlessi",
              LetterStatus::will_create,
              "i'den üretilecek",
              {},
              {},
              {},
              " (aralık ölçülecek) (i'nin ipucu)"},
             {0x00C7, "Ç", "C.alt", LetterStatus::present, "Zaten var", {}, {}, {}, {}}};
  const auto json = analysis_json(a);
  // The leading space belongs to the text and must survive.
  EXPECT_EQ(json["chars"][0]["layout"], " (aralık ölçülecek) (i'nin ipucu)");
  // Asked with contains, as indexing a const object by a missing key is undefined.
  EXPECT_FALSE(json["chars"][1].contains("layout"));
}

// The forms differ in more than values. A refusal has only success and error; empty adds failed,
// then skipped; success puts skipped before failed and ends with message. Lists with nothing in
// them are still written as [] in the last two forms.
TEST(ConversionJson, GivesEachFormItsKeysInOrder) {
  const struct {
    const char* what;
    // By position: form, output, created, skipped, failed, message. The message comes out under
    // "error" unless the form is success.
    ConversionResult result;
    const char* json;
  } cases[] = {
      {"refusal",
       {Form::refusal, "", {}, {}, {}, "Yalnızca TrueType (.ttf) desteklenir.", {}},
       R"j({"success":false,"error":"Yalnızca TrueType (.ttf) desteklenir."})j"},
      {"empty",
       {Form::empty,
        "",
        {},
        {{"Ç", "zaten var"}, {"ç", "zaten var"}},
        {{"ı", "ı üretilemedi (i'den nokta ayrılamadı)"}},
        "Hiçbir karakter oluşturulamadı.",
        {}},
       R"j({"success":false,"error":"Hiçbir karakter oluşturulamadı.",)j"
       R"j("failed":[{"char":"ı","reason":"ı üretilemedi (i'den nokta ayrılamadı)"}],)j"
       R"j("skipped":[{"char":"Ç","reason":"zaten var"},{"char":"ç","reason":"zaten var"}]})j"},
      {"empty, nothing listed",
       {Form::empty, "", {}, {}, {}, "Hiçbir karakter oluşturulamadı.", {}},
       R"j({"success":false,"error":"Hiçbir karakter oluşturulamadı.","failed":[],"skipped":[]})j"},
      {"success",
       {Form::success,
        "/çıktı/Test-TR.ttf",
        {{"Ç", "Ccedilla", "C+cedilla @(170,-78)"}, {"ş", "scedilla", "s+cedilla @(92,-78) via c"}},
        {{"Ö", "zaten var"}},
        {{"Ğ", "breve işareti yok"}},
        "2 karakter eklendi: Test-TR.ttf",
        {}},
       R"j({"success":true,"output":"/çıktı/Test-TR.ttf","created":[)j"
       R"j({"char":"Ç","glyph":"Ccedilla","how":"C+cedilla @(170,-78)"},)j"
       R"j({"char":"ş","glyph":"scedilla","how":"s+cedilla @(92,-78) via c"}],)j"
       R"j("skipped":[{"char":"Ö","reason":"zaten var"}],)j"
       R"j("failed":[{"char":"Ğ","reason":"breve işareti yok"}],)j"
       R"j("message":"2 karakter eklendi: Test-TR.ttf"})j"},
      {"success, nothing skipped or failed",
       {Form::success,
        "a-TR.ttf",
        {{"ı", "dotlessi", "i konturundan nokta çıkarıldı"}},
        {},
        {},
        "1 karakter eklendi: a-TR.ttf",
        {}},
       R"j({"success":true,"output":"a-TR.ttf","created":[)j"
       R"j({"char":"ı","glyph":"dotlessi","how":"i konturundan nokta çıkarıldı"}],)j"
       R"j("skipped":[],"failed":[],"message":"1 karakter eklendi: a-TR.ttf"})j"},
  };
  for (const auto& c : cases) {
    // Every case fails at the same line, so the trace tells which one it was. EXPECT_EQ lets the
    // remaining cases run.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(conversion_json(c.result).dump(), c.json);
  }
}

} // namespace
} // namespace app
