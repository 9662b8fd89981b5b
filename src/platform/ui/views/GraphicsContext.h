#pragma once
// A graphics context that records what is drawn into it: the paths built and
// each fill with its colour, blend mode and fill rule. Custom drawing (a
// view's drawRect, a layer's drawing) goes through it, and tests read the
// recorded paths instead of pixels.
//
// Coordinates are the drawn view's: x to the right, y down. Angles are in
// radians from the positive x axis; since y points down, growing angles turn
// clockwise on screen, and an arc drawn `clockwise` runs that way on screen.
#include <string>
#include <vector>

#include "platform/ui/text/Label.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/ui/views/Color.h"
#include "platform/ui/views/Font.h"
#include "platform/ui/views/Geometry.h"

namespace ui {

class View;

struct PathElement {
  enum class Kind { MoveTo, LineTo, QuadCurveTo, Arc, Ellipse, Close };
  Kind kind = Kind::MoveTo;
  Point point;             // MoveTo, LineTo: the point; QuadCurveTo: the end; Arc: the centre
  Point control;           // QuadCurveTo: the control point
  double radius = 0;       // Arc
  double startAngle = 0;   // Arc
  double endAngle = 0;     // Arc
  bool clockwise = false;  // Arc: the way it runs on screen
  Rect rect;               // Ellipse: the rectangle it is inscribed in

  bool operator==(const PathElement&) const = default;

  static PathElement moveTo(Point p) { return {Kind::MoveTo, p, {}, 0, 0, 0, false, {}}; }
  static PathElement lineTo(Point p) { return {Kind::LineTo, p, {}, 0, 0, 0, false, {}}; }
  static PathElement quadCurveTo(Point control, Point end) {
    return {Kind::QuadCurveTo, end, control, 0, 0, 0, false, {}};
  }
  static PathElement arc(Point centre, double radius, double start, double end, bool clockwise) {
    return {Kind::Arc, centre, {}, radius, start, end, clockwise, {}};
  }
  static PathElement ellipse(const Rect& rect) {
    return {Kind::Ellipse, {}, {}, 0, 0, 0, false, rect};
  }
  static PathElement close() { return {Kind::Close, {}, {}, 0, 0, 0, false, {}}; }
};

// A path: its elements in the order they were added. A MoveTo or an Ellipse
// begins a new subpath.
using Path = std::vector<PathElement>;

enum class BlendMode { Normal, Clear };
enum class FillRule { NonZero, EvenOdd };

struct Fill {
  Path path;
  Color color;
  BlendMode blendMode = BlendMode::Normal;
  FillRule rule = FillRule::NonZero;
  bool operator==(const Fill&) const = default;
};

// A text drawn into a rectangle with its attributes (font, colour, and a
// paragraph style's line breaking and alignment).
struct DrawnText {
  std::string text;
  Rect rect;
  Font font;
  Color color;
  LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
  TextAlignment alignment = TextAlignment::Left;
  bool operator==(const DrawnText&) const = default;
};

class GraphicsContext {
 public:
  explicit GraphicsContext(const Rect& bounds = {}) : bounds_(bounds) {}

  const Rect& bounds() const { return bounds_; }

  // Building the current path.
  void moveTo(Point p);
  void addLineTo(Point p);
  void addQuadCurveTo(Point control, Point end);
  // An arc around `centre`; with a current point, a line joins it to the
  // arc's start.
  void addArc(Point centre, double radius, double startAngle, double endAngle, bool clockwise);
  void addEllipseInRect(const Rect& rect);
  void addPath(const Path& path);
  void closePath();
  const Path& currentPath() const { return path_; }

  // State used by the fills that follow.
  void setFillColor(const Color& color) { fillColor_ = color; }
  void setBlendMode(BlendMode mode) { blendMode_ = mode; }

  // Fills the current path, records the fill and starts an empty path.
  void fillPath(FillRule rule = FillRule::NonZero);
  // Fills an ellipse alone (the current path is left as it is).
  void fillEllipseInRect(const Rect& rect);

  const std::vector<Fill>& fills() const { return fills_; }

  // Draws `text` into `rect` (recorded as drawn).
  void drawText(const DrawnText& text) { texts_.push_back(text); }
  const std::vector<DrawnText>& texts() const { return texts_; }

 private:
  Rect bounds_;
  Path path_;
  Color fillColor_ = Color::black();
  BlendMode blendMode_ = BlendMode::Normal;
  std::vector<Fill> fills_;
  std::vector<DrawnText> texts_;
};

// The subpaths of `path`, each beginning with its MoveTo or Ellipse.
std::vector<Path> subpaths(const Path& path);
// The smallest rectangle that holds every point the path passes through
// (curves and arcs followed along their length, control points aside).
Rect pathBounds(const Path& path);

// Draws `view` as the platform displays it: a context of the view's bounds
// handed to its drawRect. Returns what was drawn.
GraphicsContext drawnContents(View& view);

}  // namespace ui
