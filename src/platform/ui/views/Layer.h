#pragma once
// A drawing layer: a rectangle whose contents are drawn by custom code into a
// recording graphics context. The toolkit keeps every other layer look on the
// view itself (corner radius, border, shadow); a Layer stands for the layers
// that draw their own contents, chiefly a view's mask, whose drawn shape is
// the part of the view that shows.
//
// Drawing is lazy as on the platform: a change marks the layer, and
// displayIfNeeded() (or display()) runs drawInContext once for the current
// bounds and keeps what was drawn.
#include <memory>
#include <string>

#include "platform/ui/views/GraphicsContext.h"
#include "platform/ui/views/Object.h"

namespace ui {

class Layer : public Object {
 public:
  Layer() = default;
  virtual ~Layer() = default;

  // The drawing's own coordinates: drawInContext draws into a context of
  // these bounds.
  const Rect& bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  // Where the layer stands in its holder's coordinates (for a mask: in the
  // masked view's bounds). Setting the frame sets the bounds' size too.
  const Rect& frame() const { return frame_; }
  void setFrame(const Rect& frame);

  void setNeedsDisplay() { needsDisplay_ = true; }
  bool needsDisplay() const { return needsDisplay_; }
  // Redraws now: a new context of the bounds, drawInContext, and what was
  // drawn kept as the contents.
  void display();
  void displayIfNeeded() {
    if (needsDisplay_) display();
  }
  // What the last display drew (empty before the first).
  const GraphicsContext& contents() const { return contents_; }
  // How many times the layer has been drawn.
  int displayCount() const { return displayCount_; }

  // Custom drawing; the plain layer draws nothing.
  virtual void drawInContext(GraphicsContext& /*context*/) {}
  // A short description for dumps and printouts; empty for the plain layer.
  virtual std::string describe() const { return {}; }

 private:
  Rect bounds_;
  Rect frame_;
  bool needsDisplay_ = true;
  GraphicsContext contents_;
  int displayCount_ = 0;
};

using LayerPtr = std::shared_ptr<Layer>;

// The shape a mask layer lets through, in the masked view's coordinates:
// every path its last display filled, moved from the layer's bounds to its
// frame. Empty when nothing was drawn (then nothing of the view shows).
Path maskShape(const Layer& mask);

}  // namespace ui
