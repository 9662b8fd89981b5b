/*
 * Provides two process-wide singletons: the edit menu, which holds its items, target rect, weak
 * target view and visibility, and the pasteboard, which holds either a string or an image and
 * counts every change. Each has a registered reset, the menu at the presented stage and the
 * pasteboard at the toolkit stage.
 */
#include "platform/ui/text/MenuController.h"

#include <algorithm>
#include "platform/foundation/ResetList.h"

namespace ui {

MenuController& MenuController::shared() {
  static MenuController m;
  return m;
}

// The view is held weakly, so targetView() returns null once the view is gone.
void MenuController::setTargetRect(const Rect& rect, const ViewPtr& view) {
  targetRect_ = rect;
  targetView_ = view;
}

// The animated flag has no effect; visibility changes at once.
void MenuController::setMenuVisible(bool visible, bool) {
  visible_ = visible;
}

bool MenuController::tapItem(const std::string& title) {
  if (!visible_) return false;
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const MenuItem& i) { return i.title == title; });
  if (it == items_.end()) return false;
  // The action is copied and the menu hidden before running it, so the action sees a hidden menu.
  auto action = it->action;
  visible_ = false;
  if (action) action();
  return true;
}

void MenuController::reset() {
  *this = MenuController{};
}

Pasteboard& Pasteboard::general() {
  static Pasteboard p;
  return p;
}

// Setting a string drops any image, so the pasteboard holds only one kind; every setter bumps
// changeCount.
void Pasteboard::setString(const std::string& s) {
  string_ = s;
  image_.reset();
  ++changeCount_;
}

void Pasteboard::setImage(ImagePtr image) {
  image_ = std::move(image);
  string_.reset();
  ++changeCount_;
}

void Pasteboard::clear() {
  string_.reset();
  image_.reset();
  ++changeCount_;
}

namespace {
const sys::ResetRegistration menuReset("menu", sys::ResetStage::presented,
                                       [] { MenuController::shared().reset(); });
const sys::ResetRegistration pasteboardReset("pasteboard", sys::ResetStage::toolkit,
                                             [] { Pasteboard::general().clear(); });
}  // namespace

}  // namespace ui
