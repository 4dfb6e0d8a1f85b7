/*
 * Turns recorded pen steps into paths of lines and curves, or into plain node lists, and does
 * geometry on them. Paths serve measuring, moving and cutting at a horizontal line, and steps_of
 * turns them back into pen steps; node lists serve to find one glyph's contours inside another.
 * Cutting goes through pieces_of, which splits segments at the line, then runs_below, which
 * gathers the pieces below it, and clip_below or lower_half_ring, which close the runs again. The
 * cutting relies on closed contours whose segments follow one another, as paths_of builds them.
 */
#include "outline_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace turkify {
namespace {

// Lines a curve is measured as for its area.
constexpr int AREA_STEPS = 16;
// Steps a cubic is searched in for where it crosses a line.
constexpr int CUBIC_ROOT_STEPS = 64;
// Roots this close to a segment's ends are its ends.
constexpr double END_T = 1e-9;

Point midpoint(Point a, Point b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

Point lerp(Point a, Point b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Evaluates by repeated interpolation between control points, the same scheme split uses, so a
// point found here lies on the cut made there.
Point at(const Segment& s, double t) {
  if (s.order == 1) {
    return lerp(s.p[0], s.p[1], t);
  }
  if (s.order == 2) {
    return lerp(lerp(s.p[0], s.p[1], t), lerp(s.p[1], s.p[2], t), t);
  }
  const Point a = lerp(s.p[0], s.p[1], t);
  const Point b = lerp(s.p[1], s.p[2], t);
  const Point c = lerp(s.p[2], s.p[3], t);
  return lerp(lerp(a, b, t), lerp(b, c, t), t);
}

// The segment split at t into the part before and the part after, by de
// Casteljau.
std::pair<Segment, Segment> split(const Segment& s, double t) {
  // Copying first keeps the order in both halves; only the points are replaced.
  Segment before = s;
  Segment after = s;
  if (s.order == 1) {
    before.p[1] = after.p[0] = lerp(s.p[0], s.p[1], t);
  } else if (s.order == 2) {
    const Point a = lerp(s.p[0], s.p[1], t);
    const Point b = lerp(s.p[1], s.p[2], t);
    const Point m = lerp(a, b, t);
    before.p = {s.p[0], a, m, {}};
    after.p = {m, b, s.p[2], {}};
  } else {
    const Point a = lerp(s.p[0], s.p[1], t);
    const Point b = lerp(s.p[1], s.p[2], t);
    const Point c = lerp(s.p[2], s.p[3], t);
    const Point ab = lerp(a, b, t);
    const Point bc = lerp(b, c, t);
    const Point m = lerp(ab, bc, t);
    before.p = {s.p[0], a, ab, m};
    after.p = {m, bc, c, s.p[3]};
  }
  return {before, after};
}

// The part of a segment between t0 and t1.
Segment part(const Segment& s, double t0, double t1) {
  const Segment tail = t0 > 0 ? split(s, t0).second : s;
  if (t1 >= 1) {
    return tail;
  }
  // After the first split the tail has its own range from 0 to 1, so t1 must be rescaled. For 0.25
  // to 0.75 the tail is cut at 0.5 / 0.75, two thirds of its length in t.
  return split(tail, (t1 - t0) / (1 - t0)).first;
}

// Where a segment crosses y = level, strictly inside (0, 1), in order.
std::vector<double> crossings(const Segment& s, double level) {
  std::vector<double> ts;
  if (s.order == 1) {
    // A level line has no single crossing, even when it lies on the level, and would divide by
    // zero.
    if (s.p[1].y != s.p[0].y) {
      ts.push_back((level - s.p[0].y) / (s.p[1].y - s.p[0].y));
    }
  } else if (s.order == 2) {
    // The curve's y as a polynomial a * t * t + b * t + c, with the level taken off c so that its
    // roots are the crossings.
    const double a = s.p[0].y - 2 * s.p[1].y + s.p[2].y;
    const double b = 2 * (s.p[1].y - s.p[0].y);
    add_quadratic_roots(ts, a, b, s.p[0].y - level);
  } else {
    // Sign changes over fine steps, each narrowed by bisection.
    const auto f = [&](double t) { return at(s, t).y - level; };
    double t_prev = 0;
    double f_prev = f(0);
    for (int i = 1; i <= CUBIC_ROOT_STEPS; ++i) {
      const double t = double(i) / CUBIC_ROOT_STEPS;
      const double value = f(t);
      // A value of exactly 0 counts as not below, matching the strict comparison in pieces_of. A
      // curve that touches the level from above therefore gives no crossing.
      if ((f_prev < 0) != (value < 0)) {
        double lo = t_prev;
        double hi = t;
        // Sixty halvings narrow a step of 1/64 down to the limit of a double.
        for (int k = 0; k < 60; ++k) {
          const double mid = (lo + hi) / 2;
          ((f(lo) < 0) == (f(mid) < 0) ? lo : hi) = mid;
        }
        ts.push_back((lo + hi) / 2);
      }
      t_prev = t;
      f_prev = value;
    }
  }
  std::vector<double> inside;
  for (const double t : ts) {
    // Roots outside the segment are dropped, and so are those at its ends, where a cut would leave
    // a piece of almost no length.
    if (t > END_T && t < 1 - END_T) {
      inside.push_back(t);
    }
  }
  std::sort(inside.begin(), inside.end());
  // A curve that just touches the level can give the same quadratic root twice; keeping both would
  // make an empty piece. The sort has to come first, since unique only compares neighbours.
  inside.erase(std::unique(inside.begin(), inside.end()), inside.end());
  return inside;
}

// A stretch of a segment between neighbouring cuts, so that one flag can stand for all of it.
struct Piece {
  Segment segment;
  bool below = false;
};

// The path split where it crosses the line, each piece marked by its middle.
std::vector<Piece> pieces_of(const Path& path, double level) {
  std::vector<Piece> pieces;
  for (const Segment& s : path) {
    std::vector<double> ts = crossings(s, level);
    // With both ends added, neighbours in the list bound the pieces: a crossing at 0.4 gives 0 to
    // 0.4 and 0.4 to 1. A segment without crossings stays one piece.
    ts.insert(ts.begin(), 0.0);
    ts.push_back(1.0);
    for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
      const Segment piece = part(s, ts[k], ts[k + 1]);
      // The middle is tested because the ends of a cut piece lie on the level itself, where
      // rounding could decide either way. A piece lying along the level counts as above.
      pieces.push_back({piece, at(s, (ts[k] + ts[k + 1]) / 2).y < level});
    }
  }
  return pieces;
}

Segment line(Point a, Point b) {
  Segment s;
  s.order = 1;
  s.p[0] = a;
  s.p[1] = b;
  return s;
}

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

// Appends the real roots without sorting or limiting them to a range: with a negative a the larger
// comes first, and a double root is added twice. Callers that need order or a range must see to it
// themselves.
void add_quadratic_roots(std::vector<double>& ts, double a, double b, double c) {
  // Dividing by an a this small would be unstable, so the equation is solved as linear; with b
  // also 0 nothing is added.
  if (std::abs(a) < 1e-12) {
    if (b != 0) {
      ts.push_back(-c / b);
    }
    return;
  }
  const double discriminant = b * b - 4 * a * c;
  if (discriminant < 0) {
    return;
  }
  const double root = std::sqrt(discriminant);
  ts.push_back((-b - root) / (2 * a));
  ts.push_back((-b + root) / (2 * a));
}

std::vector<Path> paths_of(const std::vector<PenStep>& steps) {
  std::vector<Path> paths;
  Path current_path;
  Point current;
  Point start;
  // Ends the contour in progress, adding a line back to the start if the pen is elsewhere. An
  // endPath closes the contour just as closePath does, so paths made here are closed. Calling it
  // with nothing drawn adds no path.
  const auto finish = [&] {
    if (!current_path.empty()) {
      if (current != start) {
        current_path.push_back(line(current, start));
      }
      paths.push_back(std::move(current_path));
    }
    current_path.clear();
    // The pen returns to the start, so a drawing step without a new moveTo continues from there.
    current = start;
  };
  for (const PenStep& step : steps) {
    const std::vector<Point>& p = step.points;
    if (step.name == "moveTo" && !p.empty()) {
      finish();
      current = start = p[0];
    } else if (step.name == "lineTo" && !p.empty()) {
      current_path.push_back(line(current, p[0]));
      current = p[0];
    } else if (step.name == "qCurveTo" && !p.empty()) {
      // A contour of control points only has no point on the curve to start from, so it starts
      // halfway between the last and the first. For (0, 0), (100, 0), (100, 100), (0, 100) that is
      // (0, 50), and the first curve ends at (50, 0). The last curve ends on the start again, so
      // finish adds no line.
      if (step.implied_end) {
        finish();
        const std::size_t n = p.size();
        start = current = midpoint(p.back(), p.front());
        for (std::size_t i = 0; i < n; ++i) {
          const Point end = midpoint(p[i], p[(i + 1) % n]);
          current_path.push_back({2, {current, p[i], end, {}}});
          current = end;
        }
      } else if (p.size() == 1) {
        current_path.push_back(line(current, p[0]));
        current = p[0];
      } else {
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
          // Between two control points the curve passes through their midpoint; only the last
          // point is given outright. Points a, b, c make two curves, one ending between a and b,
          // the other at c.
          const Point end = i + 2 < p.size() ? midpoint(p[i], p[i + 1]) : p[i + 1];
          current_path.push_back({2, {current, p[i], end, {}}});
          current = end;
        }
      }
    } else if (step.name == "curveTo" && p.size() == 3) {
      current_path.push_back({3, {current, p[0], p[1], p[2]}});
      current = p[2];
    } else if (step.name == "closePath" || step.name == "endPath") {
      finish();
    }
  }
  // Keeps a last contour that no closing step ended.
  finish();
  return paths;
}

// Keeps the points as the steps give them, without the midpoints paths_of works out, so that
// contours can be compared node by node.
std::vector<std::vector<Node>> nodes_of(const std::vector<PenStep>& steps) {
  std::vector<std::vector<Node>> contours;
  std::vector<Node> current;
  const auto finish = [&] {
    // A contour may return to its start with a drawn point or leave that to closePath. Dropping
    // the repeated point gives both the same node count, which same_contour depends on. A lone
    // point is kept.
    if (current.size() > 1 && current.back().kind == NodeKind::on &&
        current.front().kind == NodeKind::on && current.back().p == current.front().p) {
      current.pop_back();
    }
    if (!current.empty()) {
      contours.push_back(std::move(current));
    }
    current.clear();
  };
  for (const PenStep& step : steps) {
    const std::vector<Point>& p = step.points;
    if (step.name == "moveTo" && !p.empty()) {
      finish();
      current.push_back({p[0], NodeKind::on});
    } else if (step.name == "lineTo" && !p.empty()) {
      current.push_back({p[0], NodeKind::on});
    } else if (step.name == "qCurveTo") {
      if (step.implied_end) {
        finish();
      }
      for (std::size_t i = 0; i < p.size(); ++i) {
        // Without an implied end the last point lies on the curve; with one, every point is a
        // control point.
        const bool on = !step.implied_end && i + 1 == p.size();
        current.push_back({p[i], on ? NodeKind::on : NodeKind::quad_off});
      }
    } else if (step.name == "curveTo" && p.size() == 3) {
      current.push_back({p[0], NodeKind::cubic_off});
      current.push_back({p[1], NodeKind::cubic_off});
      current.push_back({p[2], NodeKind::on});
    } else if (step.name == "closePath" || step.name == "endPath") {
      finish();
    }
  }
  finish();
  return contours;
}

// Each quadratic becomes a step of its own with its end written out, so midpoints that were
// implied in the source steps come back as explicit points. Empty paths give no steps.
std::vector<PenStep> steps_of(const std::vector<Path>& paths) {
  std::vector<PenStep> steps;
  for (const Path& path : paths) {
    if (path.empty()) {
      continue;
    }
    steps.push_back({"moveTo", {path.front().start()}, false});
    for (const Segment& s : path) {
      if (s.order == 1) {
        steps.push_back({"lineTo", {s.p[1]}, false});
      } else if (s.order == 2) {
        steps.push_back({"qCurveTo", {s.p[1], s.p[2]}, false});
      } else {
        steps.push_back({"curveTo", {s.p[1], s.p[2], s.p[3]}, false});
      }
    }
    steps.push_back({"closePath", {}, false});
  }
  return steps;
}

std::optional<Bounds> bounds_of(const std::vector<Path>& paths) {
  sfnt::BoundsPen pen;
  for (const PenStep& step : steps_of(paths)) {
    sfnt::RecordingPen::replay_step(step, pen);
  }
  const auto b = pen.bounds();
  // No paths, or only empty ones, send nothing to the pen.
  if (!b) {
    return std::nullopt;
  }
  return Bounds{(*b)[0], (*b)[1], (*b)[2], (*b)[3]};
}

// Sums the cross products of successive points and halves them: positive for a counterclockwise
// path with y upwards, negative for a clockwise one. The square (0, 0), (10, 0), (10, 10), (0, 10)
// sums to 200 and gives 100. Curves are measured as chords, so their area is approximate. The path
// must be closed, since no closing edge is added.
double signed_area(const Path& path) {
  double twice = 0;
  for (const Segment& s : path) {
    const int steps = s.order == 1 ? 1 : AREA_STEPS;
    Point previous = s.start();
    for (int i = 1; i <= steps; ++i) {
      const Point next = at(s, double(i) / steps);
      twice += previous.x * next.y - next.x * previous.y;
      previous = next;
    }
  }
  return twice / 2;
}

Path translated(const Path& path, double dx, double dy) {
  Path moved = path;
  for (Segment& s : moved) {
    for (Point& p : s.p) {
      p = {p.x + dx, p.y + dy};
    }
  }
  return moved;
}

// Scales about the origin, so the position changes with the size: factor 2 takes (100, 50) to
// (200, 100).
Path scaled(const Path& path, double factor) {
  Path out = path;
  for (Segment& s : out) {
    for (Point& p : s.p) {
      p = {p.x * factor, p.y * factor};
    }
  }
  return out;
}

Path reversed(const Path& path) {
  Path out;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    Segment s = *it;
    // Only the order + 1 points in use are turned round; reversing the whole array would move
    // unused slots to the front of a line or quadratic.
    std::reverse(s.p.begin(), s.p.begin() + s.order + 1);
    out.push_back(s);
  }
  return out;
}

bool same_contour(const std::vector<Node>& model, const std::vector<Node>& moved, Point offset,
                  double tolerance) {
  const std::size_t n = model.size();
  if (n == 0 || moved.size() != n) {
    return false;
  }
  // The same contour may begin at another node, so each rotation is tried. The direction is not: a
  // contour drawn the other way round does not match in general.
  for (std::size_t start = 0; start < n; ++start) {
    bool all = true;
    for (std::size_t k = 0; k < n && all; ++k) {
      const Node& a = model[k];
      const Node& b = moved[(start + k) % n];
      all = a.kind == b.kind && std::abs(a.p.x + offset.x - b.p.x) <= tolerance &&
            std::abs(a.p.y + offset.y - b.p.y) <= tolerance;
    }
    if (all) {
      return true;
    }
  }
  return false;
}

std::optional<ContourMatch> match_contours(const std::vector<std::vector<Node>>& base,
                                           const std::vector<std::vector<Node>>& accented,
                                           double tolerance) {
  // The first contour supplies the anchor point for the offsets, so it must have one.
  if (base.empty() || base.front().empty()) {
    return std::nullopt;
  }
  // Each placing of the base's first point on a point of a contour of the
  // same size proposes an offset; the first that fits every contour wins.
  const std::vector<Node>& first = base.front();
  for (const std::vector<Node>& candidate : accented) {
    if (candidate.size() != first.size()) {
      continue;
    }
    for (const Node& node : candidate) {
      if (node.kind != first.front().kind) {
        continue;
      }
      const Point offset{node.p.x - first.front().p.x, node.p.y - first.front().p.y};
      // Each accented contour can stand for only one base contour; otherwise two equal base
      // contours could both claim the same one. The list starts afresh for each offset tried.
      std::vector<bool> used(accented.size(), false);
      bool all = true;
      for (const std::vector<Node>& contour : base) {
        bool found = false;
        for (std::size_t j = 0; j < accented.size() && !found; ++j) {
          if (!used[j] && same_contour(contour, accented[j], offset, tolerance)) {
            used[j] = found = true;
          }
        }
        all = all && found;
        if (!all) {
          break;
        }
      }
      if (all) {
        // What no base contour claimed is returned by index: two base contours found among three
        // accented ones leave one in rest.
        ContourMatch match{offset, {}};
        for (std::size_t j = 0; j < accented.size(); ++j) {
          if (!used[j]) {
            match.rest.push_back(j);
          }
        }
        return match;
      }
    }
  }
  return std::nullopt;
}

std::vector<Path> runs_below(const Path& path, double level) {
  std::vector<Piece> pieces = pieces_of(path, level);
  if (pieces.empty()) {
    return {};
  }
  const bool any_above =
      std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return !p.below; });
  // Nothing to cut: the contour comes back as a single run whose end meets its start. The callers
  // recognise this case by that distance.
  if (!any_above) {
    Path whole;
    for (const Piece& p : pieces) {
      whole.push_back(p.segment);
    }
    return {whole};
  }
  // Start right after a piece above, so that every run is whole.
  const auto first_above =
      std::find_if(pieces.begin(), pieces.end(), [](const Piece& p) { return !p.below; });
  // On a closed path the last piece leads into the first. Pieces below, above, below would
  // otherwise give two runs, though the outer two are one run through the path's start; rotated to
  // above, below, below they give one.
  std::rotate(pieces.begin(), first_above, pieces.end());
  std::vector<Path> runs;
  Path run;
  for (const Piece& p : pieces) {
    if (p.below) {
      run.push_back(p.segment);
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      run.clear();
    }
  }
  // The last run has no piece above after it to end it.
  if (!run.empty()) {
    runs.push_back(std::move(run));
  }
  return runs;
}

std::vector<Path> clip_below(const Path& path, double level) {
  const std::vector<Path> runs = runs_below(path, level);
  // A run that already closes needs no line along the cut.
  if (runs.size() == 1 && distance(runs[0].front().start(), runs[0].back().end()) < 1e-9) {
    return runs;
  }
  // Along the line, the crossings bound the inside in pairs: sorted by x,
  // the first with the second, the third with the fourth. Each run's end is
  // joined to its partner, the start of the run that follows it.
  struct Crossing {
    double x;
    std::size_t run;
    bool is_start;
  };
  std::vector<Crossing> crossings_on_line;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    crossings_on_line.push_back({runs[r].front().start().x, r, true});
    crossings_on_line.push_back({runs[r].back().end().x, r, false});
  }
  std::sort(crossings_on_line.begin(), crossings_on_line.end(),
            [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
  std::vector<std::optional<std::size_t>> next_run(runs.size());
  bool paired = true;
  // Each run adds a start and an end, so the count is even and no crossing is left over.
  for (std::size_t k = 0; k + 1 < crossings_on_line.size(); k += 2) {
    const Crossing& a = crossings_on_line[k];
    const Crossing& b = crossings_on_line[k + 1];
    // A joining line must lead from an end to a start; two of the same kind cannot be linked.
    if (a.is_start == b.is_start) {
      paired = false;
      break;
    }
    const Crossing& end = a.is_start ? b : a;
    const Crossing& start = a.is_start ? a : b;
    // In a U cut through both arms, let the outer run go from x 0 to 100 and the inner from 80 to
    // 20. The pairs are 0 with 20 and 80 with 100, so outer leads to inner and inner back to
    // outer.
    next_run[end.run] = start.run;
  }
  std::vector<Path> closed;
  if (!paired) {
    // A contour that crosses itself: each run closed on its own.
    for (const Path& run : runs) {
      Path piece = run;
      piece.push_back(line(run.back().end(), run.front().start()));
      closed.push_back(std::move(piece));
    }
    return closed;
  }
  std::vector<bool> done(runs.size(), false);
  for (std::size_t first = 0; first < runs.size(); ++first) {
    if (done[first]) {
      continue;
    }
    Path piece;
    std::size_t r = first;
    // Follows the links until they reach a run already used, so runs that belong together become
    // one contour. For the U above that is the outer run, a line from 100 to 80, the inner run and
    // a line from 20 to 0.
    while (!done[r]) {
      done[r] = true;
      piece.insert(piece.end(), runs[r].begin(), runs[r].end());
      const std::size_t following = next_run[r].value_or(first);
      // When the next run is already used the chain is complete, and the line goes to the start of
      // its first run.
      const Point to = runs[done[following] ? first : following].front().start();
      piece.push_back(line(runs[r].back().end(), to));
      r = following;
    }
    closed.push_back(std::move(piece));
  }
  return closed;
}

std::optional<Path> lower_half_ring(const Path& outer, const Path& inner, double level) {
  const std::vector<Path> outer_runs = runs_below(outer, level);
  const std::vector<Path> inner_runs = runs_below(inner, level);
  // With no run, or several, there is no single pair of ends to join.
  if (outer_runs.size() != 1 || inner_runs.size() != 1) {
    return std::nullopt;
  }
  const Path& o = outer_runs.front();
  Path i = inner_runs.front();
  if (distance(o.front().start(), o.back().end()) < 1e-9 ||
      distance(i.front().start(), i.back().end()) < 1e-9) {
    return std::nullopt; // a contour wholly below: no cut
  }
  // The inner run goes back the way the outer came.
  if (distance(o.back().end(), i.front().start()) > distance(o.back().end(), i.back().end())) {
    i = reversed(i);
  }
  // Outer run, line across, inner run back, line across: one closed contour.
  Path half = o;
  half.push_back(line(o.back().end(), i.front().start()));
  half.insert(half.end(), i.begin(), i.end());
  half.push_back(line(i.back().end(), o.front().start()));
  return half;
}

} // namespace turkify
