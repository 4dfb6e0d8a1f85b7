#pragma once

// A cedilla cut from a letter it is fused to: the cut across the letter's
// bottom stroke takes with it a strip of that stroke on either side of the
// cedilla, slivers that hang beside the new cedilla. Only the part above
// the cedilla itself is kept.

#include <vector>

#include "outline_geometry.h"

namespace turkify {

// The part of a closed path between x = `x_min` and x = `x_max`, each piece
// closed along the lines.
std::vector<Path> clip_between_x(const Path& path, double x_min, double x_max);

// A piece cut below a line across the letter's bottom, less what lies
// beside the part of it hanging below `bottom` (the letter's lowest ink);
// the piece as it is when nothing of it hangs there.
std::vector<Path> without_slivers(const Path& piece, double bottom);

} // namespace turkify
