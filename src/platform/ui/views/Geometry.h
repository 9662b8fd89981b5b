/*
 * Plain value types for layout, compared member by member through the defaulted ==. A Rect keeps
 * its origin and size exactly as given: x, y, width and height return the raw values, while the
 * min and max edges normalise a negative size. Transforms compose through concat. The scaled,
 * translated and rotated helpers put the new step before the existing transform, and apply maps
 * points and box sizes through the matrix.
 */
#pragma once
// Points, sizes, rectangles, edge insets and affine transforms, in points.
#include <cmath>
#include <ostream>
#include <string>

namespace ui {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(Point o, Size s) : origin(o), size(s) {}
  Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  bool operator==(const Rect&) const = default;

  double x() const { return origin.x; }
  double y() const { return origin.y; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  // Example: (10,0,-4,5) has minX 6 and maxX 10. midX still adds half the raw width, giving 8.
  double minX() const { return std::fmin(origin.x, origin.x + size.width); }
  double minY() const { return std::fmin(origin.y, origin.y + size.height); }
  double maxX() const { return std::fmax(origin.x, origin.x + size.width); }
  double maxY() const { return std::fmax(origin.y, origin.y + size.height); }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  Point center() const { return {midX(), midY()}; }
  // Any size at or below zero on either axis counts as empty, even though the min and max edges
  // would normalise it. So (10,0,-4,5) is empty for intersection and union.
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

  // The test is half-open: the min edges are inside and the max edges are outside. So (0,0,10,10)
  // contains (0,0) but not (10,5).
  bool contains(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }
  bool intersects(const Rect& r) const;
  Rect intersection(const Rect& r) const;  // empty zero rect when apart
  Rect unionWith(const Rect& r) const;
  // Only the origin moves; the size is kept.
  Rect offsetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width, size.height};
  }
  // Each value is taken off both sides, and a negative value grows the rect. Example:
  // (0,0,100,50).insetBy(10,5) gives (10,5,80,40).
  Rect insetBy(double dx, double dy) const {
    return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
  }
};

struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

Rect inset(const Rect& r, const EdgeInsets& e);

// Affine transform [a b 0; c d 0; tx ty 1], applied as x' = a x + c y + tx,
// y' = b x + d y + ty.
struct Transform {
  // The defaults are the identity matrix.
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  bool operator==(const Transform&) const = default;

  static Transform identity() { return {}; }
  static Transform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Transform translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  static Transform rotation(double radians);

  // The comparison is exact, so a transform built from trigonometry can miss the identity by
  // rounding.
  bool isIdentity() const { return *this == Transform{}; }
  // this, then t (the platform's concat order).
  Transform concat(const Transform& t) const;
  // The new step comes first. Example: translation(5,0).scaled(2,2) maps (1,0) to (2,0) and then
  // to (7,0).
  Transform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
  Transform translated(double x, double y) const { return translation(x, y).concat(*this); }
  Transform rotated(double radians) const { return rotation(radians).concat(*this); }
  Transform inverted() const;
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Size apply(Size s) const;  // absolute extent of the transformed box
};

std::string toString(const Point& p);
std::string toString(const Size& s);
std::string toString(const Rect& r);
std::string toString(const EdgeInsets& e);
std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Size& s);
std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, const EdgeInsets& e);

}  // namespace ui
