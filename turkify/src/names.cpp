/*
 * Reads a font's names and writes suffixed ones in their place. _patch_names first lists the
 * records and reads the old names, works out the new texts from them, writes the English records
 * of both platforms, and then carries the change into the remaining records. The reading has to
 * come before the first write, because every new text is derived from an old one.
 */
#include "names.h"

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
    // Text of nothing but whitespace becomes empty, which already_converted takes as no suffix to
    // add.
    return {};
  }
  const auto last = text.find_last_not_of(WHITESPACE);
  return text.substr(first, last - first + 1);
}

bool ends_with(const std::string& text, const std::string& tail) {
  // The size check comes first, since the subtraction would wrap around for a text shorter than
  // the tail.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string without_spaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// The first `limit` characters of a UTF-8 text (whole characters, never
// part of one).
std::string first_characters(const std::string& text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes of the form 10xxxxxx continue a character, so only the others are counted. With a
    // limit of 1, "ça" is cut at index 2, after both bytes of ç.
    if ((byte & 0xC0) != 0x80) {
      if (count == limit) {
        return text.substr(0, i);
      }
      ++count;
    }
  }
  return text;
}

bool preferred_language(std::uint16_t language_id) {
  return std::find(PREFERRED_NAME_LANGUAGES.begin(), PREFERRED_NAME_LANGUAGES.end(), language_id) !=
         PREFERRED_NAME_LANGUAGES.end();
}

FamilyNames old_names(const sfnt::Font& font) {
  // Each missing name falls back on one settled before it: the full name on the family, the
  // PostScript name on the family without spaces. The family itself falls back on a default, so it
  // has to be read first.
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
  // Platform 3, encoding 1, language 1033 is Windows Unicode in US English; 1, 0, 0 is Macintosh
  // Roman in English. written_record tests for the same two triples, and the two functions must
  // change together.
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
    // ID 21-style names are not among those written for both platforms, so NAME_WWS_FAMILY is
    // patched in every record, while the renamed IDs skip the two records already written.
    if (!(id == NAME_WWS_FAMILY || (renamed && !written_record(record)))) {
      continue;
    }
    try {
      const std::string text = _decode_name(record);
      std::string patched;
      if (id == NAME_POSTSCRIPT) {
        patched = names.postscript;
      } else if (id == NAME_FULL) {
        // A full name is compared with the bare mark, without a space before it, so "FooTR" stays
        // as it is here, while with_suffix would make it "FooTR TR".
        patched = ends_with(text, trimmed(suffix)) ? text : text + suffix;
      } else {
        patched = with_suffix(text, suffix);
      }
      _set_name(font, patched, id, record.platform_id, record.encoding_id, record.language_id);
    } catch (const sfnt::Error&) {
      // Left as it was.
    }
  }
}

} // namespace

std::string _name_string(const sfnt::Font& font, std::uint16_t name_id) {
  // The handler surrounds both searches, so if the first matching record does not decode, the
  // result is empty and no later record is tried.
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
  // The space before the mark is required: with " TR", "Foo TR" counts as converted and "FooTR"
  // does not.
  return mark.empty() || text == mark || ends_with(text, " " + mark);
}

std::string with_suffix(const std::string& text, const std::string& suffix) {
  return already_converted(text, suffix) ? text : text + suffix;
}

FamilyNames patched_names(const FamilyNames& old, const std::string& suffix) {
  const std::string mark = trimmed(suffix);
  if (already_converted(old.family, suffix)) {
    return old;
  }
  // With " TR", the names "Foo", "Foo Bold" and "Foo-Bold" become "Foo TR", "Foo Bold TR" and
  // "Foo-BoldTR".
  FamilyNames names;
  names.family = old.family + suffix;
  names.full = ends_with(old.full, mark) ? old.full : old.full + suffix;
  names.postscript = first_characters(without_spaces(old.postscript + "TR"), POSTSCRIPT_NAME_LIMIT);
  return names;
}

void _patch_names(sfnt::Font& font, const std::string& suffix) {
  // A font without a naming table fails here, unchanged.
  const std::vector<sfnt::NameRecord> records = _name_records(font);
  const FamilyNames old = old_names(font);
  const FamilyNames names = patched_names(old, suffix);
  const std::string old_typographic = _name_string(font, NAME_TYPOGRAPHIC_FAMILY);
  // A typographic family of its own is kept and suffixed: "Foo" beside the family "Foo Light"
  // becomes "Foo TR". A missing or identical one follows the new family name.
  const std::string typographic = !old_typographic.empty() && old_typographic != old.family
                                      ? with_suffix(old_typographic, suffix)
                                      : names.family;
  write_both_platforms(font, names.family, NAME_FAMILY);
  write_both_platforms(font, names.full, NAME_FULL);
  write_both_platforms(font, names.postscript, NAME_POSTSCRIPT);
  write_both_platforms(font, typographic, NAME_TYPOGRAPHIC_FAMILY);
  // For a family that already has the suffix, the other records are left untouched.
  if (!already_converted(old.family, suffix)) {
    patch_other_records(font, records, names, suffix);
  }
}

} // namespace turkify
