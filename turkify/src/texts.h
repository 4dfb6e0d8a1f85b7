#pragma once

// Every text the engine shows, in Turkish, in one place. Texts with inserted
// values are built by the functions below.

#include <cstdint>
#include <string>
#include <string_view>

#include "sfnt/container.h"

namespace turkify::texts {

// Analysis: per-letter details.
inline constexpr std::string_view PRESENT = "Zaten var";
inline constexpr std::string_view ONLY_GLYF = "Yalnızca TTF (glyf)";
inline constexpr std::string_view ONLY_CFF1 = "Yalnızca TTF (glyf) ve OTF (CFF)";
inline constexpr std::string_view FROM_I = "i'den üretilecek";
inline constexpr std::string_view DOT_NOT_CUT = "i'den nokta ayrılamadı";
inline constexpr std::string_view CEDILLA_NOT_FOUND = "Sedil bulunamadı";
inline constexpr std::string_view BREVE_NOT_FOUND = "Breve (˘) bulunamadı — ă/ŭ veya ˘ gerekli";
inline constexpr std::string_view DOTACCENT_NOT_FOUND = "Nokta (dotaccent) bulunamadı";
inline constexpr std::string_view CIRCUMFLEX_NOT_FOUND =
    "Şapka (ˆ) bulunamadı — â/ê/ô veya ˆ gerekli";
inline constexpr std::string_view DIERESIS_NOT_FOUND = "Umlaut (¨) bulunamadı — ä/ö/ü gerekli";

// Analysis: outline formats and whole-font messages.
inline constexpr std::string_view FORMAT_TRUETYPE = "TrueType";
inline constexpr std::string_view FORMAT_CFF = "CFF";
inline constexpr std::string_view FORMAT_OTHER = "Diğer";
inline constexpr std::string_view ONLY_TRUETYPE_MESSAGE =
    "Bu sürüm yalnızca TrueType (.ttf) destekler. OTF için dönüştürüp tekrar deneyin.";
inline constexpr std::string_view UNSUPPORTED_OUTLINES_MESSAGE =
    "Bu fontun çizimleri (CFF2 ya da okunamayan CFF) desteklenmiyor; yalnızca TrueType (.ttf) ve "
    "CFF çizimli OpenType (.otf) fontlar dönüştürülebilir.";
inline constexpr std::string_view BITMAPS_ONLY_MESSAGE =
    "Bu fontta çizim yok, yalnızca bitmap resimler var; harf eklenebilmesi için fontun çizimleri "
    "(TrueType ya da CFF) olmalı.";
inline constexpr std::string_view BITMAPS_ONLY = "Fontta çizim yok, yalnızca bitmap resimler var";
inline constexpr std::string_view ALL_PRESENT_MESSAGE = "Tüm Türkçe karakterler zaten mevcut.";
inline constexpr std::string_view NO_GLYPH_ROOM =
    "Fontta yeni glif için yer yok (en çok 65535 glif)";
inline constexpr std::string_view NO_GLYPH_ROOM_MESSAGE =
    "Fontta yeni harfler için yer yok: bir fontta en çok 65535 glif olabilir.";
inline constexpr std::string_view MISSING_DEPS_MESSAGE =
    "Eksik karakterler için gerekli işaret/taban glifleri bulunamadı.";

// Conversion results and entries.
inline constexpr std::string_view REFUSAL = "Yalnızca TrueType (.ttf) desteklenir.";
inline constexpr std::string_view REFUSAL_OUTLINES =
    "Yalnızca TrueType (.ttf) ve CFF çizimli OpenType (.otf) desteklenir; CFF2 (değişken) ya da "
    "okunamayan CFF çizimleri desteklenmez.";
inline constexpr std::string_view REFUSAL_BITMAPS =
    "Bu fontta çizim yok, yalnızca bitmap resimler var; harf yalnızca çizimli fontlara "
    "eklenebilir.";
inline constexpr std::string_view NOTHING_CREATED = "Hiçbir karakter oluşturulamadı.";
inline constexpr std::string_view ALREADY_THERE = "zaten var";
inline constexpr std::string_view DOTLESS_I_FAILED = "ı üretilemedi (i'den nokta ayrılamadı)";
inline constexpr std::string_view NO_BASE = "taban harf yok";
inline constexpr std::string_view DOTLESS_FROM_CONTOURS = "i konturundan nokta çıkarıldı";
inline constexpr std::string_view DOTLESS_FROM_UNDOTTED_I = "i noktasız: ı, i'nin kendisi";

// Names: the family used when a font names none.
inline constexpr std::string_view DEFAULT_FAMILY = "Font";

std::string mark_found_detail(std::string_view mark_name); // "işaret: …"
std::string no_base_detail(std::uint32_t base_cp);         // "Taban harf yok (U+…)"
std::string mark_not_found_detail(std::string_view mark_kind);
std::string open_failed(std::string_view error_text);   // "Font açılamadı: …"
std::string no_mark_reason(std::string_view mark_kind); // "… işareti yok"
// "… işareti fontta var ama işaret gibi görünmüyor"
std::string unsound_mark_reason(std::string_view mark_kind);
// A mark that could be made from another glyph whose strokes are unlike
// the font's marks'.
std::string texture_reason(std::string_view mark_kind);
std::string created_message(std::size_t count, std::string_view file_name);
// The success message of a conversion that only mended the font's Turkish shaping.
std::string shaping_mended_message(std::string_view file_name);
// The font's own substitutions show `shown` for the Turkish `letters` (each
// a list of letters with spaces between), and how a conversion mends one.
std::string shaping_fault(std::string_view letters, std::string_view shown);
std::string shaping_mend_how(std::string_view letter, std::string_view shown);
std::string dotless_from_component(std::string_view component_name);
// "{base}+{mark} @({x},{y})", with " via {donor base}" when there is one.
std::string how_composite(std::string_view base, std::string_view mark, int x, int y,
                          std::string_view donor_base);
// Ends the "how" of a mark placed by the font's own anchors.
inline constexpr std::string_view ANCHORED = " (çapa)";
// Tell, before ANCHORED, that a new letter's kerning was measured on its
// outlines rather than copied from its base, and that its hinting was
// written for it or taken over from i, and (ı) that it takes marks above
// at anchors of its own.
inline constexpr std::string_view KERNING_MADE = " (aralık ölçüldü)";
inline constexpr std::string_view HINTING_MADE = " (ipucu yazıldı)";
inline constexpr std::string_view HINTING_FROM_I = " (i'nin ipucu)";
inline constexpr std::string_view ANCHORS_MADE = " (işaret yeri ölçüldü)";
// The analysis's forecast of the same, for a letter to be built: its
// kerning will be measured, a glyph program will be written for it (ı
// keeping i's says HINTING_FROM_I).
inline constexpr std::string_view KERNING_TO_MEASURE = " (aralık ölçülecek)";
inline constexpr std::string_view HINTING_TO_WRITE = " (ipucu yazılacak)";
// The error for a placement other than "rules" and "font".
std::string invalid_placement(std::string_view name); // "Geçersiz yerleşim: …"
// The error for an outlines choice other than "truetype" and "any".
std::string invalid_outlines(std::string_view name); // "Geçersiz çizim biçimi: …"
// The error for a layout other than "base" and "designer".
std::string invalid_layout(std::string_view name); // "Geçersiz düzen: …"
// The error for a containers choice other than "sfnt" and "all".
std::string invalid_containers(std::string_view name); // "Geçersiz dosya kabı: …"

// Marks taken from the font's own outlines: where each came from.
inline constexpr std::string_view DOT_FROM_I = "nokta i harfinin noktasından türetildi";
inline constexpr std::string_view DOT_FROM_DIERESIS =
    "nokta büyük harf iki noktasının birinden türetildi";
inline constexpr std::string_view DOT_FROM_PERIOD = "nokta, nokta işaretinden (.) türetildi";
inline constexpr std::string_view BREVE_FROM_DEGREE = "breve derece işaretinden (°) türetildi";
// "sedil ç harfinden türetildi"; a fused cedilla "… harfinden kesilerek türetildi".
std::string mark_from_letter(std::string_view mark_kind, std::string_view letter, bool cut);
std::string breve_from_ring(std::string_view ring); // "breve å halkasından türetildi"
// A mark glyph drawn on the font's guide lines, taken without them.
std::string mark_without_guides(std::string_view mark_name);
// The "how" of a letter whose mark was taken from the outlines.
std::string how_derived(std::string_view how, std::string_view source); // "… (…)"

// A container the font library refused, worded by its kind: "WOFF2
// dosyası bozuk: …".
std::string container_refusal(const sfnt::ContainerError& error);
// A collection's whole-file message: how many faces, how many convertible.
std::string collection_summary(std::size_t faces, std::size_t convertible);

// Errors of the engine's own making.
std::string no_file_name(std::string_view path);
std::string folder_not_created(std::string_view path, std::string_view reason);
inline constexpr std::string_view NO_OUTLINE_TABLE = "Fontta glif tablosu (glyf) yok";

} // namespace turkify::texts
