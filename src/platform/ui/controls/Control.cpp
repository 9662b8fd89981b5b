/*
 * Keeps a list of event registrations, each for a single event bit, and runs them in the order
 * they were added when events are sent. Also tracks enabled, selected and highlighted state, and
 * turns the start, move, end and cancel of a touch into touch events.
 */
#include "platform/ui/controls/Control.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace ui {

void Control::addEntry(const void* target, std::string key, unsigned events, Action action) {
  // The same target and action for the same event registers once.
  for (unsigned bit = 1; bit; bit <<= 1) {
    if (!(events & bit)) continue;
    bool exists = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
      return !key.empty() && e.target == target && e.key == key && e.events == bit;
    });
    if (!exists) entries_.push_back({target, key, bit, action});
  }
}

void Control::addAction(unsigned events, Action action, const std::string& key) {
  addEntry(nullptr, key, events, std::move(action));
}

void Control::removeTarget(const void* target, unsigned events) {
  std::vector<Entry> kept;
  for (auto& e : entries_) {
    // Matches on any shared bit; a null target also removes keyless actions, since their target is
    // null.
    bool match = (target == nullptr || e.target == target) && (e.events & events);
    if (!match) kept.push_back(std::move(e));
  }
  entries_ = std::move(kept);
}

std::size_t Control::actionCount(unsigned event) const {
  // Each entry carries one bit, so a mask of several events counts every entry for any of them.
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [&](const Entry& e) { return (e.events & event) != 0; }));
}

bool Control::hasTarget(const void* target, unsigned event) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.target == target && (e.events & event); });
}

void Control::sendActions(unsigned events) {
  // The control stays alive while its actions run, even if one of them
  // removes it from the screen.
  auto keep = weak_from_this().lock();
  // Iterates over a copy, so actions that add or remove registrations do not disturb this pass; an
  // entry removed mid-pass still runs.
  auto entries = entries_;
  for (auto& e : entries)
    if ((e.events & events) && e.action) e.action(*this);
}

void Control::setEnabled(bool e) {
  enabled_ = e;
  // Sets the field directly rather than calling setHighlighted.
  if (!e) highlighted_ = false;
}
void Control::setSelected(bool s) {
  selected_ = s;
}
void Control::setHighlighted(bool h) {
  highlighted_ = h;
}

unsigned Control::state() const {
  // For example, disabled and selected together give 6.
  unsigned s = ControlState::Normal;
  if (highlighted_) s |= ControlState::Highlighted;
  if (!enabled_) s |= ControlState::Disabled;
  if (selected_) s |= ControlState::Selected;
  return s;
}

bool Control::beginTouch(int tapCount) {
  if (!enabled_ || !isUserInteractionEnabled()) return false;
  tracking_ = true;
  touchInside_ = true;
  setHighlighted(true);
  // Both events go out in one pass, so their entries run in add order regardless of which event
  // they belong to.
  sendActions(tapCount > 1 ? (ControlEvent::TouchDown | ControlEvent::TouchDownRepeat)
                           : ControlEvent::TouchDown);
  return true;
}

void Control::moveTouch(bool inside) {
  if (!tracking_) return;
  bool was = touchInside_;
  touchInside_ = inside;
  // Enter and exit fire only when the finger crosses the edge; drag inside or drag outside follows
  // on every move.
  if (was && !inside) {
    setHighlighted(false);
    sendActions(ControlEvent::TouchDragExit);
  } else if (!was && inside) {
    setHighlighted(true);
    sendActions(ControlEvent::TouchDragEnter);
  }
  sendActions(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
}

void Control::endTouch(bool inside) {
  if (!tracking_) return;
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  auto keep = weak_from_this().lock();
  sendActions(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
  // Runs after the touch-up actions, while the control is still held alive.
  touchDidEnd(inside);
}

void Control::cancelTouch() {
  if (!tracking_) return;
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActions(ControlEvent::TouchCancel);
}

bool Control::tap() {
  if (!beginTouch()) return false;
  endTouch(true);
  return true;
}

std::string Control::dumpDetails() const {
  std::string s;
  if (selected_) s += " selected";
  if (!enabled_) s += " disabled";
  if (highlighted_) s += " highlighted";
  return s;
}

}  // namespace ui
