/*
 * Keeps a layer's bounds size and frame size equal, and marks the layer for redrawing only when
 * that size changes. display replaces the recorded drawing with a fresh one. maskShape reads the
 * fills back, shifted into the holder's coordinates.
 */
#include "platform/ui/views/Layer.h"

namespace ui {

void Layer::setBounds(const Rect& bounds) {
  // Moving only the origin does not mark the layer, because its drawing depends on the size.
  if (bounds.size != bounds_.size) needsDisplay_ = true;
  bounds_ = bounds;
  frame_.size = bounds.size;
}

void Layer::setFrame(const Rect& frame) {
  if (frame.size != bounds_.size) needsDisplay_ = true;
  frame_ = frame;
  bounds_.size = frame.size;
}

void Layer::display() {
  // A fresh context makes sure fills from the previous display do not carry over.
  contents_ = GraphicsContext(bounds_);
  drawInContext(contents_);
  needsDisplay_ = false;
  ++displayCount_;
}

Path maskShape(const Layer& mask) {
  // Example: a frame at (10,20) over bounds at (0,0) shifts every point by (10,20). Fill colours
  // and rules are dropped.
  const double dx = mask.frame().x() - mask.bounds().x();
  const double dy = mask.frame().y() - mask.bounds().y();
  auto moved = [&](Point p) { return Point{p.x + dx, p.y + dy}; };
  Path shape;
  for (const auto& fill : mask.contents().fills()) {
    for (PathElement element : fill.path) {
      // Only the places an element's kind uses: the others stay as made.
      switch (element.kind) {
        case PathElement::Kind::QuadCurveTo:
          element.control = moved(element.control);
          [[fallthrough]];
        case PathElement::Kind::MoveTo:
        case PathElement::Kind::LineTo:
        case PathElement::Kind::Arc:
          element.point = moved(element.point);
          break;
        case PathElement::Kind::Ellipse:
          element.rect.origin = moved(element.rect.origin);
          break;
        case PathElement::Kind::Close:
          break;
      }
      shape.push_back(element);
    }
  }
  return shape;
}

}  // namespace ui
