/*
 * Records drawing rather than rasterising it. Path calls append PathElements to the current path,
 * and a fill snapshots that path with the current colour, blend mode and rule. The file also
 * splits paths into subpaths and measures their bounds by following arcs and quadratic curves
 * along their length. drawnContents runs a view's drawRect into a fresh context of its bounds.
 */
#include "platform/ui/views/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "platform/ui/views/View.h"

namespace ui {

void GraphicsContext::moveTo(Point p) {
  path_.push_back(PathElement::moveTo(p));
}

void GraphicsContext::addLineTo(Point p) {
  path_.push_back(PathElement::lineTo(p));
}

void GraphicsContext::addQuadCurveTo(Point control, Point end) {
  path_.push_back(PathElement::quadCurveTo(control, end));
}

void GraphicsContext::addArc(Point centre, double radius, double startAngle, double endAngle,
                             bool clockwise) {
  // Only an Arc element is stored; its angles and direction are kept as given.
  path_.push_back(PathElement::arc(centre, radius, startAngle, endAngle, clockwise));
}

void GraphicsContext::addEllipseInRect(const Rect& rect) {
  path_.push_back(PathElement::ellipse(rect));
}

void GraphicsContext::addPath(const Path& path) {
  // Elements are appended as they are, so a MoveTo or Ellipse inside `path` starts a new subpath
  // here.
  path_.insert(path_.end(), path.begin(), path.end());
}

void GraphicsContext::closePath() {
  path_.push_back(PathElement::close());
}

void GraphicsContext::fillPath(FillRule rule) {
  // The path is moved into the fill, and clear() then puts the moved-from vector into a known
  // empty state for the next path. An empty path is still recorded as a fill.
  fills_.push_back({std::move(path_), fillColor_, blendMode_, rule});
  path_.clear();
}

void GraphicsContext::fillEllipseInRect(const Rect& rect) {
  // The rule is always NonZero, and path_ is not touched.
  fills_.push_back({{PathElement::ellipse(rect)}, fillColor_, blendMode_, FillRule::NonZero});
}

// Elements before the first MoveTo or Ellipse get a leading subpath of their own, and a Close does
// not end a subpath. Example: [LineTo, MoveTo, LineTo, Close, LineTo] splits into [LineTo] and
// [MoveTo, LineTo, Close, LineTo].
std::vector<Path> subpaths(const Path& path) {
  std::vector<Path> out;
  for (const auto& element : path) {
    const bool begins =
        element.kind == PathElement::Kind::MoveTo || element.kind == PathElement::Kind::Ellipse;
    if (begins || out.empty()) out.emplace_back();
    out.back().push_back(element);
  }
  return out;
}

namespace {

struct Extent {
  // The box starts unset, so the first point becomes a zero-size rect at that point instead of
  // stretching from (0,0).
  std::optional<Rect> box;
  void add(Point p) {
    if (!box) {
      box = Rect(p, {0, 0});
      return;
    }
    const double minX = std::min(box->minX(), p.x), minY = std::min(box->minY(), p.y);
    const double maxX = std::max(box->maxX(), p.x), maxY = std::max(box->maxY(), p.y);
    box = Rect(minX, minY, maxX - minX, maxY - minY);
  }
};

Point onArc(const PathElement& arc, double angle) {
  return {arc.point.x + arc.radius * std::cos(angle), arc.point.y + arc.radius * std::sin(angle)};
}

// The arc's end points and every quarter-turn point that it sweeps over.
void addArc(Extent& extent, const PathElement& arc) {
  // A counterclockwise arc from 0 to pi/2 swaps to from=pi/2, to=0, and to then becomes 2pi. It
  // therefore sweeps the long way, adding the points at pi/2, pi, 3pi/2 and 2pi.
  constexpr double turn = 2 * std::numbers::pi;
  double from = arc.startAngle, to = arc.endAngle;
  // Clockwise on screen is the way angles grow (y points down).
  if (!arc.clockwise) std::swap(from, to);
  while (to < from) to += turn;
  // The end points come from the original angles, so the swap above does not affect them.
  extent.add(onArc(arc, arc.startAngle));
  extent.add(onArc(arc, arc.endAngle));
  const double quarter = std::numbers::pi / 2;
  // The loop starts at the first multiple of pi/2 at or after `from`. For from=0.1 and to=pi it
  // adds pi/2 and pi.
  for (double angle = std::ceil(from / quarter) * quarter; angle <= to; angle += quarter) {
    extent.add(onArc(arc, angle));
  }
}

// The start point is not added here. Each axis adds the curve's turning point where the derivative
// is zero. Example: from (0,0), control (5,10), to (10,0) gives t=0.5 and y=5, so the box is 5
// high, not 10.
void addQuad(Extent& extent, Point from, Point control, Point to) {
  extent.add(to);
  auto at = [&](double t) {
    const double u = 1 - t;
    return Point{u * u * from.x + 2 * u * t * control.x + t * t * to.x,
                 u * u * from.y + 2 * u * t * control.y + t * t * to.y};
  };
  for (auto axis : {&Point::x, &Point::y}) {
    const double denominator = from.*axis - 2 * control.*axis + to.*axis;
    if (denominator == 0) continue;
    const double t = (from.*axis - control.*axis) / denominator;
    if (t > 0 && t < 1) extent.add(at(t));
  }
}

}  // namespace

Rect pathBounds(const Path& path) {
  Extent extent;
  // `current` is the pen, which starts at (0,0). An Ellipse or a Close leaves it where it was.
  Point current;
  for (const auto& element : path) {
    switch (element.kind) {
      case PathElement::Kind::MoveTo:
      case PathElement::Kind::LineTo:
        extent.add(element.point);
        current = element.point;
        break;
      case PathElement::Kind::QuadCurveTo:
        addQuad(extent, current, element.control, element.point);
        current = element.point;
        break;
      case PathElement::Kind::Arc:
        addArc(extent, element);
        current = onArc(element, element.endAngle);
        break;
      case PathElement::Kind::Ellipse:
        extent.add(element.rect.origin);
        extent.add({element.rect.maxX(), element.rect.maxY()});
        break;
      case PathElement::Kind::Close:
        break;
    }
  }
  // An empty path, or one with only Close elements, gives the default zero rect.
  return extent.box.value_or(Rect{});
}

GraphicsContext drawnContents(View& view) {
  GraphicsContext context(view.bounds());
  // The whole bounds are passed as the rect to draw.
  view.drawRect(context, view.bounds());
  return context;
}

}  // namespace ui
