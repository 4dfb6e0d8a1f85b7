#include "letters/cut_cedilla.h"

namespace turkify {
namespace {

// The path with x and y exchanged, and x negated first when `mirror`.
Path swapped(const Path& path, bool mirror) {
  Path out = path;
  for (Segment& s : out) {
    for (Point& p : s.p) {
      p = Point{p.y, mirror ? -p.x : p.x};
    }
  }
  return out;
}

// Back from swapped(): the inverse exchange.
Path unswapped(const Path& path, bool mirror) {
  Path out = path;
  for (Segment& s : out) {
    for (Point& p : s.p) {
      p = Point{mirror ? -p.y : p.y, p.x};
    }
  }
  return out;
}

// The part of a path left of x = `level` (right of it when `mirror`, with
// `level` negated), by the horizontal cut on the exchanged axes.
std::vector<Path> clip_beside(const Path& path, double level, bool mirror) {
  std::vector<Path> out;
  for (const Path& piece : clip_below(swapped(path, mirror), level)) {
    out.push_back(unswapped(piece, mirror));
  }
  return out;
}

} // namespace

std::vector<Path> clip_between_x(const Path& path, double x_min, double x_max) {
  std::vector<Path> out;
  for (const Path& left : clip_beside(path, x_max, false)) {
    for (Path& piece : clip_beside(left, -x_min, true)) {
      out.push_back(std::move(piece));
    }
  }
  return out;
}

std::vector<Path> without_slivers(const Path& piece, double bottom) {
  std::vector<Path> hanging = clip_below(piece, bottom);
  const auto hang = bounds_of(hanging);
  if (!hang || hang->x_max <= hang->x_min) {
    return {piece};
  }
  return clip_between_x(piece, hang->x_min, hang->x_max);
}

} // namespace turkify
