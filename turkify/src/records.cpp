/*
 * Tallies an analysis's letters by status; the main letters and the circumflexed ones are counted
 * apart, so a full total needs both calls.
 */
#include "turkify/records.h"

#include <algorithm>

namespace turkify {

std::int64_t Analysis::count(LetterStatus status) const {
  return std::count_if(chars.begin(), chars.end(),
                       [&](const CharStatus& c) { return c.status == status; });
}

std::int64_t Analysis::circumflex_count(LetterStatus status) const {
  return std::count_if(circumflex_chars.begin(), circumflex_chars.end(),
                       [&](const CharStatus& c) { return c.status == status; });
}

} // namespace turkify
