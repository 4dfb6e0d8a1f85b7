#include "identity/names.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "sfnt/error.h"
#include "texts.h"

namespace turkify {
namespace {

constexpr std::string_view WHITESPACE = " \t\n\r\f\v";

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(WHITESPACE);
  if (first == std::string::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(WHITESPACE);
  return text.substr(first, last - first + 1);
}

std::string without_spaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// ASCII spellings of the letters U+00C0-U+017F, one per code point: '-' for
// a sign that is no letter, '*' for a letter spelled with two.
constexpr std::string_view LATIN_ASCII =
    "AAAAAA*CEEEEIIIIDNOOOOO-OUUUUY**aaaaaa*ceeeeiiiidnooooo-ouuuuy*y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi**JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOo**RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

std::string_view two_letter_spelling(char32_t letter) {
  switch (letter) {
  case 0xC6:
    return "AE";
  case 0xDE:
    return "Th";
  case 0xDF:
    return "ss";
  case 0xE6:
    return "ae";
  case 0xFE:
    return "th";
  case 0x132:
    return "IJ";
  case 0x133:
    return "ij";
  case 0x152:
    return "OE";
  case 0x153:
    return "oe";
  default:
    return {};
  }
}

// What a PostScript name may hold of `text`: printable ASCII without spaces
// and the language's delimiters; a Latin letter with marks (Ç, ş, İ, ı, é)
// as its plain letters, any other character left out. A family "Çizgi
// Sans" without a PostScript name of its own gives "CizgiSans".
std::string postscript_characters(const std::string& text) {
  std::string out;
  for (const char32_t c : sfnt::utf8_code_points(text)) {
    if (sfnt::is_postscript_name_character(c)) {
      out += static_cast<char>(c);
    } else if (c >= 0xC0 && c <= 0x17F) {
      const char spelling = LATIN_ASCII[c - 0xC0];
      if (spelling == '*') {
        out += two_letter_spelling(c);
      } else if (spelling != '-') {
        out += spelling;
      }
    }
  }
  return out;
}

bool preferred_language(std::uint16_t language_id) {
  return std::find(PREFERRED_NAME_LANGUAGES.begin(), PREFERRED_NAME_LANGUAGES.end(), language_id) !=
         PREFERRED_NAME_LANGUAGES.end();
}

FamilyNames old_names(const sfnt::Font& font) {
  FamilyNames names;
  names.family = _name_string(font, NAME_FAMILY);
  if (names.family.empty()) {
    names.family = texts::DEFAULT_FAMILY;
  }
  names.full = _name_string(font, NAME_FULL);
  if (names.full.empty()) {
    names.full = names.family;
  }
  names.postscript = _name_string(font, NAME_POSTSCRIPT);
  if (names.postscript.empty()) {
    names.postscript = without_spaces(names.family);
  }
  return names;
}

void write_both_platforms(sfnt::Font& font, const std::string& text, std::uint16_t name_id) {
  _set_name(font, text, name_id, 3, 1, 1033);
  _set_name(font, text, name_id, 1, 0, 0);
}

bool written_record(const sfnt::NameRecord& record) {
  return (record.platform_id == 3 && record.encoding_id == 1 && record.language_id == 1033) ||
         (record.platform_id == 1 && record.encoding_id == 0 && record.language_id == 0);
}

// The other records of the names the copy changes, each given the suffix
// (ID 6: the new PostScript name). A record that cannot be decoded, or
// whose platform cannot hold the new text, is left as it is.
void patch_other_records(sfnt::Font& font, const std::vector<sfnt::NameRecord>& records,
                         const FamilyNames& names, const std::string& suffix) {
  for (const sfnt::NameRecord& record : records) {
    const std::uint16_t id = record.name_id;
    const bool renamed = id == NAME_FAMILY || id == NAME_FULL || id == NAME_POSTSCRIPT ||
                         id == NAME_TYPOGRAPHIC_FAMILY;
    if (!(id == NAME_WWS_FAMILY || (renamed && !written_record(record)))) {
      continue;
    }
    try {
      const std::string text = _decode_name(record);
      const std::string patched =
          id == NAME_POSTSCRIPT ? names.postscript : with_suffix(text, suffix);
      _set_name(font, patched, id, record.platform_id, record.encoding_id, record.language_id);
    } catch (const sfnt::Error&) {
      // Left as it was.
    }
  }
}

} // namespace

std::string _face_style(const sfnt::Font& font) {
  constexpr std::uint16_t NAME_SUBFAMILY = 2;
  constexpr std::uint16_t NAME_TYPOGRAPHIC_SUBFAMILY = 17;
  std::string style = _name_string(font, NAME_TYPOGRAPHIC_SUBFAMILY);
  return style.empty() ? _name_string(font, NAME_SUBFAMILY) : style;
}

std::string _name_string(const sfnt::Font& font, std::uint16_t name_id) {
  try {
    const std::vector<sfnt::NameRecord> records = _name_records(font);
    for (const sfnt::NameRecord& record : records) {
      if (record.name_id == name_id && preferred_language(record.language_id)) {
        return _decode_name(record);
      }
    }
    for (const sfnt::NameRecord& record : records) {
      if (record.name_id == name_id) {
        return _decode_name(record);
      }
    }
  } catch (...) {
    // A missing table or a record that does not decode reads as no name.
  }
  return {};
}

bool already_converted(const std::string& text, const std::string& suffix) {
  const std::string mark = trimmed(suffix);
  return mark.empty() || text == mark || text.ends_with(" " + mark);
}

std::string with_suffix(const std::string& text, const std::string& suffix) {
  return already_converted(text, suffix) ? text : text + suffix;
}

FamilyNames patched_names(const FamilyNames& old, const std::string& suffix) {
  if (already_converted(old.family, suffix)) {
    return old;
  }
  FamilyNames names;
  names.family = old.family + suffix;
  // By the same rule as the family: a full name that merely ends in the
  // suffix's letters ("ASTR") is the source's and would clash with it.
  names.full = with_suffix(old.full, suffix);
  std::string postscript = postscript_characters(old.postscript);
  if (postscript.empty()) {
    postscript = texts::DEFAULT_FAMILY; // nothing of it is a PostScript name's
  }
  names.postscript = (postscript + "TR").substr(0, POSTSCRIPT_NAME_LIMIT);
  return names;
}

void _patch_names(sfnt::Font& font, const std::string& suffix) {
  // A font without a naming table fails here, unchanged.
  const std::vector<sfnt::NameRecord> records = _name_records(font);
  const FamilyNames old = old_names(font);
  const FamilyNames names = patched_names(old, suffix);
  const std::string old_typographic = _name_string(font, NAME_TYPOGRAPHIC_FAMILY);
  const std::string typographic = !old_typographic.empty() && old_typographic != old.family
                                      ? with_suffix(old_typographic, suffix)
                                      : names.family;
  write_both_platforms(font, names.family, NAME_FAMILY);
  write_both_platforms(font, names.full, NAME_FULL);
  write_both_platforms(font, names.postscript, NAME_POSTSCRIPT);
  write_both_platforms(font, typographic, NAME_TYPOGRAPHIC_FAMILY);
  if (!already_converted(old.family, suffix)) {
    patch_other_records(font, records, names, suffix);
  }
}

} // namespace turkify
