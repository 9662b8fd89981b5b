#pragma once
// A small constraint layout: equalities between an edge, centre or size of a
// view and one of its superview or of a sibling (times a multiplier, plus a
// constant), or a constant size. Constraints are added to the superview that
// holds the views; its layout pass resolves them into frames, in the order
// they were added, after its own layoutSubviews. A view's horizontal frame
// comes from two of left, right, centre x and width (any one missing keeps the
// frame's value), its vertical frame likewise. Changing a constant asks for a
// new layout pass.
//
//   auto box = ...;
//   ui::pin(*overlay, box, ui::Attribute::CenterX, overlay.get(), ui::Attribute::CenterX);
//   ui::pinEdges(*window, overlay);                   // left, top, right, bottom
//   auto height = ui::pinConstant(*bar, field, ui::Attribute::Height, 36);
//   height->setConstant(72);                          // relaid out on the next pass
#include <memory>
#include <vector>

#include "platform/ui/views/Object.h"

namespace ui {

class View;

enum class Attribute { Left, Right, Top, Bottom, Width, Height, CenterX, CenterY };

class LayoutConstraint : public Object {
 public:
  // item.attribute = toItem.toAttribute * multiplier + constant; without
  // toItem, item.attribute = constant.
  LayoutConstraint(const std::shared_ptr<View>& item, Attribute attribute,
                   const std::shared_ptr<View>& toItem, Attribute toAttribute, double multiplier,
                   double constant);

  std::shared_ptr<View> item() const { return item_.lock(); }
  Attribute attribute() const { return attribute_; }
  std::shared_ptr<View> toItem() const { return toItem_.lock(); }
  Attribute toAttribute() const { return toAttribute_; }
  bool hasToItem() const { return hasToItem_; }
  double multiplier() const { return multiplier_; }
  double constant() const { return constant_; }
  void setConstant(double constant);
  bool isActive() const { return active_; }
  void setActive(bool active);

  // Internal: the view that holds the constraint.
  void setOwner(View* owner) { owner_ = owner; }

 private:
  std::weak_ptr<View> item_;
  Attribute attribute_;
  std::weak_ptr<View> toItem_;
  Attribute toAttribute_;
  bool hasToItem_;
  double multiplier_;
  double constant_;
  bool active_ = true;
  View* owner_ = nullptr;
};

using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;

// Adds `item.attribute = to.toAttribute + constant` to `holder`.
LayoutConstraintPtr pin(View& holder, const std::shared_ptr<View>& item, Attribute attribute,
                        const std::shared_ptr<View>& to, Attribute toAttribute, double constant = 0,
                        double multiplier = 1);
// Adds `item.attribute = constant` (a width or height) to `holder`.
LayoutConstraintPtr pinConstant(View& holder, const std::shared_ptr<View>& item,
                                Attribute attribute, double constant);
// Pins the four edges of `item` to its superview `holder`'s, inset by `inset`.
std::vector<LayoutConstraintPtr> pinEdges(View& holder, const std::shared_ptr<View>& item,
                                          double inset = 0);

// Resolves the constraints `holder` holds into its subviews' frames (the
// layout pass calls it).
void resolveConstraints(View& holder);

}  // namespace ui
