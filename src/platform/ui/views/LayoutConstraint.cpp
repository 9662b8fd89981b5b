/*
 * A constraint ties one attribute of a view either to a constant or to another view's attribute
 * times a multiplier plus a constant. The pin helpers build constraints and add them to a holder.
 * resolveConstraints turns the holder's active constraints into frames, one axis at a time.
 * Changing a constraint's constant or active flag marks its owner, when it has one, for layout.
 */
#include "platform/ui/views/LayoutConstraint.h"

#include <map>
#include <optional>

#include "platform/ui/views/View.h"

namespace ui {

// hasToItem_ records whether a target was given at construction. This lets resolveConstraints tell
// a constant-only constraint from one whose target has since gone, which it skips.
LayoutConstraint::LayoutConstraint(const std::shared_ptr<View>& item, Attribute attribute,
                                   const std::shared_ptr<View>& toItem, Attribute toAttribute,
                                   double multiplier, double constant)
    : item_(item),
      attribute_(attribute),
      toItem_(toItem),
      toAttribute_(toAttribute),
      hasToItem_(toItem != nullptr),
      multiplier_(multiplier),
      constant_(constant) {}

void LayoutConstraint::setConstant(double constant) {
  constant_ = constant;
  // A constraint without an owner changes silently, and nothing is laid out again.
  if (owner_) owner_->setNeedsLayout();
}

void LayoutConstraint::setActive(bool active) {
  active_ = active;
  if (owner_) owner_->setNeedsLayout();
}

LayoutConstraintPtr pin(View& holder, const std::shared_ptr<View>& item, Attribute attribute,
                        const std::shared_ptr<View>& to, Attribute toAttribute, double constant,
                        double multiplier) {
  auto constraint =
      std::make_shared<LayoutConstraint>(item, attribute, to, toAttribute, multiplier, constant);
  holder.addConstraint(constraint);
  return constraint;
}

// With no target, the value is the constant alone, so Width 44 gives a width of 44. The
// toAttribute passed here is never read.
LayoutConstraintPtr pinConstant(View& holder, const std::shared_ptr<View>& item,
                                Attribute attribute, double constant) {
  auto constraint =
      std::make_shared<LayoutConstraint>(item, attribute, nullptr, attribute, 1, constant);
  holder.addConstraint(constraint);
  return constraint;
}

std::vector<LayoutConstraintPtr> pinEdges(View& holder, const std::shared_ptr<View>& item,
                                          double inset) {
  // The holder must already be owned by a shared_ptr for shared_from_this to work.
  auto self = std::static_pointer_cast<View>(holder.shared_from_this());
  // Right and bottom take -inset because the value is the constant plus the holder's edge. With
  // holder bounds (0,0,100,50) and inset 8, left is 8 and right is 92, giving a width of 84.
  return {pin(holder, item, Attribute::Left, self, Attribute::Left, inset),
          pin(holder, item, Attribute::Top, self, Attribute::Top, inset),
          pin(holder, item, Attribute::Right, self, Attribute::Right, -inset),
          pin(holder, item, Attribute::Bottom, self, Attribute::Bottom, -inset)};
}

namespace {

// The value of `attribute` of `view` in `holder`'s coordinates.
double valueOf(const View& holder, const View& view, Attribute attribute) {
  // The holder is measured by its bounds, since its children's frames use its coordinates; any
  // other view is measured by its frame.
  Rect frame = &view == &holder ? holder.bounds() : view.frame();
  switch (attribute) {
    case Attribute::Left:
      return frame.origin.x;
    case Attribute::Right:
      return frame.origin.x + frame.size.width;
    case Attribute::Top:
      return frame.origin.y;
    case Attribute::Bottom:
      return frame.origin.y + frame.size.height;
    case Attribute::Width:
      return frame.size.width;
    case Attribute::Height:
      return frame.size.height;
    case Attribute::CenterX:
      return frame.origin.x + frame.size.width / 2;
    case Attribute::CenterY:
      return frame.origin.y + frame.size.height / 2;
  }
  return 0;
}

struct Axis {
  // An unset value leaves that part of the axis as the frame already has it.
  std::optional<double> start, end, center, size;
};

// One axis of a frame from what its constraints gave.
void solve(const Axis& axis, double& origin, double& size) {
  // Start and end together override any size. End or centre use the size, whether given or
  // current. Example: centre 50 with width 20 gives origin 40. A size alone keeps the origin.
  if (axis.size) size = *axis.size;
  if (axis.start && axis.end) {
    origin = *axis.start;
    size = *axis.end - *axis.start;
  } else if (axis.start) {
    origin = *axis.start;
  } else if (axis.end) {
    origin = *axis.end - size;
  } else if (axis.center) {
    origin = *axis.center - size / 2;
  }
}

}  // namespace

// A later constraint on the same attribute of the same view overwrites an earlier one. Inactive
// constraints, and those on the holder itself, are skipped.
void resolveConstraints(View& holder) {
  const auto& constraints = holder.constraints();
  if (constraints.empty()) return;
  // In the order the views first appear, so a view placed against a sibling
  // placed before it sees that sibling's new frame.
  std::vector<View*> order;
  std::map<View*, std::pair<Axis, Axis>> axes;
  auto place = [&](View* item) {
    // setFrame runs on every placement, so a view can be placed several times in one pass.
    auto& [horizontal, vertical] = axes[item];
    Rect frame = item->frame();
    solve(horizontal, frame.origin.x, frame.size.width);
    solve(vertical, frame.origin.y, frame.size.height);
    item->setFrame(frame);
  };
  for (const auto& constraint : constraints) {
    auto item = constraint->item();
    if (!constraint->isActive() || !item || item.get() == &holder) continue;
    if (!axes.count(item.get())) order.push_back(item.get());
    auto& [horizontal, vertical] = axes[item.get()];
    double value = constraint->constant();
    if (constraint->hasToItem()) {
      auto to = constraint->toItem();
      if (!to) continue;
      // A sibling placed earlier in this pass counts with its new frame.
      if (to.get() != &holder && axes.count(to.get())) place(to.get());
      value += constraint->multiplier() * valueOf(holder, *to, constraint->toAttribute());
    }
    switch (constraint->attribute()) {
      case Attribute::Left:
        horizontal.start = value;
        break;
      case Attribute::Right:
        horizontal.end = value;
        break;
      case Attribute::Width:
        horizontal.size = value;
        break;
      case Attribute::CenterX:
        horizontal.center = value;
        break;
      case Attribute::Top:
        vertical.start = value;
        break;
      case Attribute::Bottom:
        vertical.end = value;
        break;
      case Attribute::Height:
        vertical.size = value;
        break;
      case Attribute::CenterY:
        vertical.center = value;
        break;
    }
  }
  // The final placement, using every value gathered for each view.
  for (View* item : order) place(item);
}

}  // namespace ui
