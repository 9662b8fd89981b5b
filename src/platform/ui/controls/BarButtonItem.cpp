/*
 * Builds bar items from a title, image, system item or custom view, and runs an item's action on
 * tap. Also turns an item into a NavigationButton that copies the item's text, image, colour, font
 * and enabled state and taps the item on touch up inside.
 */
#include "platform/ui/controls/BarButtonItem.h"

namespace ui {

namespace {
const char* systemName(BarButtonSystemItem item) {
  static const char* names[] = {
      "Done",  "Cancel", "Edit",     "Save",      "Add",         "",        "",     "Compose",
      "Reply", "Action", "Organize", "Bookmarks", "Search",      "Refresh", "Stop", "Camera",
      "Trash", "Play",   "Pause",    "Rewind",    "FastForward", "Undo",    "Redo"};
  // Indexed by enum value, so the names must stay in the declaration order of BarButtonSystemItem.
  return names[static_cast<int>(item)];
}
}  // namespace

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(ImagePtr image, BarButtonItemStyle style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(BarButtonSystemItem item, Action action)
    : systemItem_(item), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(ViewPtr customView) : customView_(std::move(customView)) {}

bool BarButtonItem::tap() {
  if (!enabled_ || !action_) return false;
  // When a shared pointer owns the item, this holds it for the call, so an action that drops the
  // last owner cannot destroy it mid-call; the copied action likewise outlives a setAction made
  // from inside it.
  auto keep = weak_from_this().lock();
  auto action = action_;
  action();
  return true;
}

std::string BarButtonItem::displayText() const {
  if (!title_.empty()) return title_;
  if (customView_) return customView_->displayText();
  if (systemItem_) return systemName(*systemItem_);
  return {};
}

NavigationButton::NavigationButton(const BarButtonItemPtr& item) : item_(item) {
  if (!item) return;
  std::string text = item->displayText();
  if (!text.empty()) setTitle(text);
  if (item->image()) setImage(item->image());
  setTitleColor(
      item->titleColor().value_or(item->tintColor().value_or(Color::rgb(0, 122 / 255.0, 1))));
  if (item->titleFont()) titleLabel()->setFont(*item->titleFont());
  setEnabled(item->isEnabled());
  // The item's action may pop the screen that holds the item.
  addAction(ControlEvent::TouchUpInside,
            whileAlive(item, keepAlive, [i = item.get()](Control&) { i->tap(); }));
  Size s = sizeThatFits({});
  // Width is the item's own width when positive, else the fitted width, and never under 30: width
  // 0 with a fitted width of 22 gives 30. Height is always 44.
  setFrame({0, 0, std::max(item->width() > 0 ? item->width() : s.width, 30.0), 44});
}

}  // namespace ui
