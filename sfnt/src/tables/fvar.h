#pragma once

// fvar and avar: the axes of a variable font, its named instances, and how
// user coordinates map to normalized ones.

#include <optional>
#include <vector>

#include "bytes.h"

namespace sfnt::detail {

// The normalized location (avar applied when given) of each named
// instance, one coordinate per axis. Throws Error for a damaged fvar; an
// avar that cannot be read is left out, as renderers do.
std::vector<std::vector<double>> named_instance_locations(ByteView fvar,
                                                          std::optional<ByteView> avar);

} // namespace sfnt::detail
