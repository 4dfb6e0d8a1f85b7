/*
 * Builds the Turkish messages that carry values, such as letter names, counts, paths and error
 * reasons. The functions share no state, and each returns a finished string of its own. Texts
 * about marks pick their wording by comparing the kind with the constants of the repertoire, and
 * container errors are worded in two steps, first a noun for the file and then what went wrong
 * with it.
 */
#include "texts.h"

#include <fmt/format.h>

#include "repertoire.h"

namespace turkify::texts {

std::string mark_found_detail(std::string_view mark_name) {
  return fmt::format("işaret: {}", mark_name);
}

std::string no_base_detail(std::uint32_t base_cp) {
  // The code point is padded to four hexadecimal digits, so 0x43 reads U+0043; a longer one keeps
  // all its digits.
  return fmt::format("Taban harf yok (U+{:04X})", base_cp);
}

std::string mark_not_found_detail(std::string_view mark_kind) {
  if (mark_kind == MARK_CEDILLA) {
    return std::string(CEDILLA_NOT_FOUND);
  }
  if (mark_kind == MARK_BREVE) {
    return std::string(BREVE_NOT_FOUND);
  }
  if (mark_kind == MARK_DOTACCENT) {
    return std::string(DOTACCENT_NOT_FOUND);
  }
  if (mark_kind == MARK_CIRCUMFLEX) {
    return std::string(CIRCUMFLEX_NOT_FOUND);
  }
  // Reached for the dieresis and for any text that names no kind, the same default as in
  // mark_kind_of.
  return std::string(DIERESIS_NOT_FOUND);
}

std::string open_failed(std::string_view error_text) {
  return fmt::format("Font açılamadı: {}", error_text);
}

std::string no_mark_reason(std::string_view mark_kind) {
  // The kind goes in as the repertoire spells it, as in "breve işareti yok"; only mark_from_letter
  // turns kinds into Turkish words.
  return fmt::format("{} işareti yok", mark_kind);
}

std::string unsound_mark_reason(std::string_view mark_kind) {
  return fmt::format("{} işareti fontta var ama işaret gibi görünmüyor", mark_kind);
}

std::string texture_reason(std::string_view mark_kind) {
  return fmt::format("{} işareti türetilemedi: kaynağının dokusu fontun işaretlerine uymuyor",
                     mark_kind);
}

std::string created_message(std::size_t count, std::string_view file_name) {
  // Turkish keeps the noun singular after a number, so one wording serves every count.
  return fmt::format("{} karakter eklendi: {}", count, file_name);
}

std::string shaping_mended_message(std::string_view file_name) {
  return fmt::format("Türkçe metin düzeltildi: {}", file_name);
}

std::string shaping_fault(std::string_view letters, std::string_view shown) {
  return fmt::format("Font Türkçe metinde {} yerine {} gösteriyor; dönüştürme bunu düzeltir.",
                     letters, shown);
}

std::string shaping_mend_how(std::string_view letter, std::string_view shown) {
  // The three tags are the OpenType language systems for Turkish, Azerbaijani and Crimean Tatar.
  // They are fixed text here, so the message has to follow if the set of mended systems changes.
  return fmt::format("Türkçe dil sistemlerinde (TRK, AZE, CRT) {} harfini {} yapan arama "
                     "çıkarıldı; öteki diller onu koruyor",
                     letter, shown);
}

std::string dotless_from_component(std::string_view component_name) {
  return fmt::format("i bileşeninden ({})", component_name);
}

std::string how_composite(std::string_view base, std::string_view mark, int x, int y,
                          std::string_view donor_base) {
  // Base "c", mark "cedilla" and offset 12, -5 give "c+cedilla @(12,-5)"; a donor base adds " via
  // " and its name, and an empty one adds nothing.
  std::string how = fmt::format("{}+{} @({},{})", base, mark, x, y);
  if (!donor_base.empty()) {
    how += fmt::format(" via {}", donor_base);
  }
  return how;
}

std::string mark_from_letter(std::string_view mark_kind, std::string_view letter, bool cut) {
  // The starting value stands for the dieresis and for any kind not matched below.
  std::string_view name = "iki nokta";
  if (mark_kind == MARK_CEDILLA) {
    name = "sedil";
  } else if (mark_kind == MARK_BREVE) {
    name = "breve";
  } else if (mark_kind == MARK_DOTACCENT) {
    name = "nokta";
  } else if (mark_kind == MARK_CIRCUMFLEX) {
    name = "şapka";
  }
  // The optional word brings its own trailing space, so the sentence is evenly spaced with or
  // without it: "sedil ç harfinden kesilerek türetildi" when cut, "sedil ç harfinden türetildi"
  // otherwise.
  return fmt::format("{} {} harfinden {}türetildi", name, letter, cut ? "kesilerek " : "");
}

std::string breve_from_ring(std::string_view ring) {
  return fmt::format("breve {} halkasından türetildi", ring);
}

std::string mark_without_guides(std::string_view mark_name) {
  return fmt::format("işaret {} glifinden, kılavuz çizgileri çıkarılarak alındı", mark_name);
}

std::string how_derived(std::string_view how, std::string_view source) {
  return fmt::format("{} ({})", how, source);
}

std::string invalid_placement(std::string_view name) {
  // The accepted values are spelled out in the sentence, so a new one must be added by hand; the
  // next three messages work the same way.
  return fmt::format("Geçersiz yerleşim: {} (\"rules\" ya da \"font\" olmalı)", name);
}

std::string invalid_outlines(std::string_view name) {
  return fmt::format("Geçersiz çizim biçimi: {} (\"truetype\" ya da \"any\" olmalı)", name);
}

std::string invalid_layout(std::string_view name) {
  return fmt::format("Geçersiz düzen: {} (\"base\" ya da \"designer\" olmalı)", name);
}

std::string invalid_containers(std::string_view name) {
  return fmt::format("Geçersiz dosya kabı: {} (\"sfnt\" ya da \"all\" olmalı)", name);
}

std::string no_file_name(std::string_view path) {
  return fmt::format("Kaynak yolunda dosya adı yok: {}", path);
}

std::string folder_not_created(std::string_view path, std::string_view reason) {
  return fmt::format("Klasör oluşturulamadı: {} ({})", path, reason);
}

namespace {

std::string container_noun(const sfnt::ContainerError& error) {
  // There is no default case, which lets a compiler warn when a new compression is added. An
  // uncompressed container leaves the switch and is called a font collection.
  switch (error.compression()) {
  case sfnt::Compression::woff:
    return "WOFF dosyası";
  case sfnt::Compression::woff2:
    return error.collection() ? "WOFF2 koleksiyonu" : "WOFF2 dosyası";
  case sfnt::Compression::none:
    break;
  }
  return "Font koleksiyonu";
}

} // namespace

std::string container_refusal(const sfnt::ContainerError& error) {
  using Kind = sfnt::ContainerError::Kind;
  // The noun opens each sentence below and is followed by a space and the fault, as in "WOFF
  // dosyası bozuk: başlığı geçersiz".
  const std::string noun = container_noun(error);
  switch (error.kind()) {
  case Kind::truncated:
    return noun + " eksik: dosya yarıda kesilmiş";
  case Kind::bad_header:
    return noun + " bozuk: başlığı geçersiz";
  case Kind::outside:
    return noun + " bozuk: bir tablo ya da blok dosyanın dışını gösteriyor";
  case Kind::overlap:
    return noun + " bozuk: tablolar ya da yüz dizinleri üst üste biniyor";
  case Kind::bad_length:
    return noun + " bozuk: belirtilen uzunluklar tutmuyor";
  case Kind::bad_checksum:
    return noun + " bozuk: bir tablonun sağlama toplamı tutmuyor";
  case Kind::too_large:
    // Both limits are literal text, so changing the size check means changing this sentence too.
    return noun + " açıldığında izin verilen boyutu (64 MB ya da dosyanın 40 katı) aşıyor";
  case Kind::decompression:
    return noun + " bozuk: sıkıştırılmış veri açılamadı";
  case Kind::compression:
    return noun + " yeniden sıkıştırılamadı";
  case Kind::unavailable:
    // This kind says nothing about the file itself, only that the build has no WOFF2 library, so
    // its text is returned after the switch and leaves out the noun.
    break;
  }
  return "WOFF2 dosyaları bu sürümde açılamaz ve yazılamaz: WOFF2 kitaplığı (Brotli) bu yapıda "
         "yok";
}

std::string collection_summary(std::size_t faces, std::size_t convertible) {
  // Zero gets a sentence of its own, "hiçbiri dönüştürülemiyor", in place of a count of 0
  // convertible faces.
  if (convertible == 0) {
    return fmt::format("Koleksiyonda {} yüz var; hiçbiri dönüştürülemiyor.", faces);
  }
  return fmt::format("Koleksiyonda {} yüz var; {} yüz dönüştürülebilir.", faces, convertible);
}

} // namespace turkify::texts
