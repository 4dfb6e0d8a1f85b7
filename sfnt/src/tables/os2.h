#pragma once

// OS/2: the fields that follow from the character map.

#include <cstdint>
#include <vector>

#include "bytes.h"

namespace sfnt::detail {

// The OS/2 table with usFirstCharIndex / usLastCharIndex set from the mapped
// code points (sorted, all Unicode subtables together) and the Unicode-range
// and code-page bits that they earn set (Basic Latin, Latin-1 Supplement,
// Latin Extended-A; code page 1254 once U+0130 and ASCII letters are
// mapped). A bit that was set is never cleared. Fields a version lacks are
// left alone. Throws Error for a table shorter than its version says.
Bytes update_os2(ByteView os2, const std::vector<std::uint32_t>& code_points);

} // namespace sfnt::detail
