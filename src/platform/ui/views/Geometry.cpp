/*
 * Implements the geometry operations that are not inline, together with the text forms of points,
 * sizes, rects, insets, colours and fonts, which all go through one number formatter. Rect
 * intersection and union work on the min and max edges, so a rect with a negative size is read the
 * same way the edge accessors read it. Transforms compose and invert in the row-vector form that
 * Geometry.h describes. Font naming and line height are also kept here; line height is delegated
 * to TextMeasurer.
 */
#include "platform/ui/views/Geometry.h"

#include <algorithm>
#include <sstream>

#include "platform/ui/text/TextMeasurer.h"
#include "platform/ui/views/Color.h"
#include "platform/ui/views/Font.h"

namespace ui {

namespace {
// Ten significant digits keep printed values short and stable for tests; 1.0/3, for example,
// prints as 0.3333333333.
std::string num(double v) {
  std::ostringstream os;
  os.precision(10);
  os << (v == 0 ? 0.0 : v);  // no "-0"
  return os.str();
}
}  // namespace

// Rects that only share an edge do not intersect, because their intersection comes back empty.
bool Rect::intersects(const Rect& r) const {
  return !intersection(r).isEmpty();
}

// Example: (0,0,10,10) with (5,5,10,10) gives x1=5, y1=5, x2=10, y2=10, which is (5,5,5,5). When
// the rects only touch or are apart, the result is the default zero rect at the origin, not a rect
// placed where they meet.
Rect Rect::intersection(const Rect& r) const {
  double x1 = std::max(minX(), r.minX()), y1 = std::max(minY(), r.minY());
  double x2 = std::min(maxX(), r.maxX()), y2 = std::min(maxY(), r.maxY());
  if (x2 <= x1 || y2 <= y1) return {};
  return {x1, y1, x2 - x1, y2 - y1};
}

// An empty side is ignored wherever it lies, so an empty rect far away does not stretch the union.
Rect Rect::unionWith(const Rect& r) const {
  if (isEmpty()) return r;
  if (r.isEmpty()) return *this;
  double x1 = std::min(minX(), r.minX()), y1 = std::min(minY(), r.minY());
  double x2 = std::max(maxX(), r.maxX()), y2 = std::max(maxY(), r.maxY());
  return {x1, y1, x2 - x1, y2 - y1};
}

// Nothing is clamped, so large insets leave a negative width or height. Example: (0,0,100,50) with
// left 10, right 10, top 5 and bottom 5 gives (10,5,80,40).
Rect inset(const Rect& r, const EdgeInsets& e) {
  return {r.x() + e.left, r.y() + e.top, r.width() - e.left - e.right,
          r.height() - e.top - e.bottom};
}

Transform Transform::rotation(double radians) {
  double c = std::cos(radians), s = std::sin(radians);
  // Rotating (1,0) by pi/2 gives (0,1). With y pointing down, that means positive angles turn
  // clockwise on screen.
  return {c, s, -s, c, 0, 0};
}

// The product is this times t, so a point goes through this first. Example:
// translation(5,0).concat(scale(2,2)) has tx=10 and maps (1,0) to (12,0).
Transform Transform::concat(const Transform& t) const {
  return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
          c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

// A singular matrix (determinant 0) comes back unchanged instead of failing. A translation by
// (3,4) inverts to one by (-3,-4).
Transform Transform::inverted() const {
  double det = a * d - b * c;
  if (det == 0) return *this;
  Transform r;
  r.a = d / det;
  r.b = -b / det;
  r.c = -c / det;
  r.d = a / det;
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

// Absolute values make this the extent of the transformed box, with translation ignored. Rotating
// (10,20) by a quarter turn gives about (20,10).
Size Transform::apply(Size s) const {
  return {std::fabs(a * s.width) + std::fabs(c * s.height),
          std::fabs(b * s.width) + std::fabs(d * s.height)};
}

std::string toString(const Point& p) {
  return "(" + num(p.x) + "," + num(p.y) + ")";
}
std::string toString(const Size& s) {
  return "(" + num(s.width) + "," + num(s.height) + ")";
}
std::string toString(const Rect& r) {
  return "(" + num(r.x()) + "," + num(r.y()) + "," + num(r.width()) + "," + num(r.height()) + ")";
}
std::string toString(const EdgeInsets& e) {
  return "{" + num(e.top) + "," + num(e.left) + "," + num(e.bottom) + "," + num(e.right) + "}";
}
std::ostream& operator<<(std::ostream& os, const Point& p) {
  return os << toString(p);
}
std::ostream& operator<<(std::ostream& os, const Size& s) {
  return os << toString(s);
}
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << toString(r);
}
std::ostream& operator<<(std::ostream& os, const EdgeInsets& e) {
  return os << toString(e);
}

std::string toString(const Color& c) {
  return "rgba(" + num(c.r) + "," + num(c.g) + "," + num(c.b) + "," + num(c.a) + ")";
}
std::ostream& operator<<(std::ostream& os, const Color& c) {
  return os << toString(c);
}

// Bold is detected by a case-sensitive search for "Bold" in the name.
Font Font::named(const std::string& name, double size) {
  return {name, size, name.find("Bold") != std::string::npos};
}
double Font::lineHeight() const {
  return TextMeasurer::lineHeight(*this);
}

// "-Bold" is added only when the family does not already contain Bold, so boldSystem(16) prints
// "System-Bold 16" and named("Helvetica-Bold", 12) is not doubled.
std::string toString(const Font& f) {
  std::string family = f.family;
  if (f.bold && family.find("Bold") == std::string::npos) family += "-Bold";
  return family + " " + num(f.size);
}
std::ostream& operator<<(std::ostream& os, const Font& f) {
  return os << toString(f);
}

}  // namespace ui
