/*
 * Gives the engine's records a readable form in GoogleTest failure messages. The overloads sit in
 * the records' own namespace because GoogleTest finds PrintTo by argument-dependent lookup. They
 * nest: an analysis or a conversion result hands each of its letters to PrintToString, which comes
 * back to the overload for that entry. A small helper for tests joins the letters of an entry list
 * into one string.
 */
#pragma once

// How the engine's results read when a check on them fails: each field by
// name, each letter on a line of its own, rather than GoogleTest's bytes.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "turkify/convert.h"
#include "turkify/records.h"

namespace turkify {

inline void PrintTo(LetterStatus status, std::ostream* os) {
  // The switch has no default; a value outside the four enumerators falls through to the numeric
  // form after it.
  switch (status) {
  case LetterStatus::present:
    *os << "present";
    return;
  case LetterStatus::will_create:
    *os << "will_create";
    return;
  case LetterStatus::missing_deps:
    *os << "missing_deps";
    return;
  case LetterStatus::unsupported:
    *os << "unsupported";
    return;
  }
  *os << "status " << static_cast<int>(status);
}

inline void PrintTo(const CharStatus& c, std::ostream* os) {
  *os << "{" << c.cp << " " << c.char_ << " " << c.glyph_name << " "
      << ::testing::PrintToString(c.status) << " \"" << c.detail << "\" mark \"" << c.mark_name
      << "\" how \"" << c.how << "\"}";
}

inline void PrintTo(const Analysis& a, std::ostream* os) {
  *os << "{path " << a.path << ", family \"" << a.family << "\", format \"" << a.format
      << "\", glyph_count " << a.glyph_count << ", can_convert " << a.can_convert << ", message \""
      << a.message << "\"";
  for (const CharStatus& c : a.chars) {
    *os << "\n  " << ::testing::PrintToString(c);
  }
  *os << "}";
}

inline void PrintTo(const CreatedEntry& e, std::ostream* os) {
  *os << "{" << e.char_ << " " << e.glyph << " \"" << e.how << "\"}";
}
inline void PrintTo(const SkippedEntry& e, std::ostream* os) {
  *os << "{" << e.char_ << " \"" << e.reason << "\"}";
}
inline void PrintTo(const FailedEntry& e, std::ostream* os) {
  *os << "{" << e.char_ << " \"" << e.reason << "\"}";
}

inline void PrintTo(const ConversionResult& r, std::ostream* os) {
  using Form = ConversionResult::Form;
  *os << "{"
      << (r.form == Form::success ? "success"
          : r.form == Form::empty ? "empty"
                                  : "refusal")
      << ", output " << r.output << ", message \"" << r.message << "\"";
  // Generic over the entry type, since created entries carry a "how" while skipped and failed ones
  // carry a reason. An empty list prints nothing, not even its title.
  const auto lines = [os](const char* title, const auto& entries) {
    for (const auto& e : entries) {
      *os << "\n  " << title << " " << ::testing::PrintToString(e);
    }
  };
  lines("created", r.created);
  lines("skipped", r.skipped);
  lines("failed", r.failed);
  *os << "}";
}

namespace testing {

// The letters of the entries, in their order.
template <typename Entry> std::string letters_of(const std::vector<Entry>& entries) {
  // Order and repeats are kept, so a comparison with the result also checks the sequence; no
  // entries give an empty string.
  std::string out;
  for (const Entry& e : entries) {
    out += e.char_;
  }
  return out;
}

} // namespace testing
} // namespace turkify
