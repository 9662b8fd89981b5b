#pragma once
// Controls: views that send events to targets. A target is held weakly (it
// is an ui::Object or a shared pointer); adding the same target and action
// for the same events again keeps one registration.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/ui/views/View.h"

namespace ui {

class Control;

namespace ControlEvent {
constexpr unsigned TouchDown = 1u << 0, TouchDownRepeat = 1u << 1, TouchDragInside = 1u << 2,
                   TouchDragOutside = 1u << 3, TouchDragEnter = 1u << 4, TouchDragExit = 1u << 5,
                   TouchUpInside = 1u << 6, TouchUpOutside = 1u << 7, TouchCancel = 1u << 8,
                   ValueChanged = 1u << 12, EditingDidBegin = 1u << 16, EditingChanged = 1u << 17,
                   EditingDidEnd = 1u << 18, EditingDidEndOnExit = 1u << 19,
                   AllTouchEvents = 0x0FFF, AllEditingEvents = 0x000F0000, AllEvents = 0xFFFFFFFF;
}

namespace ControlState {
constexpr unsigned Normal = 0, Highlighted = 1u << 0, Disabled = 1u << 1, Selected = 1u << 2;
}

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  using View::View;

  // target + method, held weakly; the method takes nothing, or the sender as
  // any Control subclass it is (`void clickAction(PZButton& sender)`).
  template <class T>
  requires std::is_base_of_v<Object, T>
  void addTarget(T* target, void (T::*method)(), unsigned events) {
    Weak<T> weak(target);
    addEntry(target, keyOf(method), events, [weak, method](Control&) {
      if (T* t = weak.get()) (t->*method)();
    });
  }
  template <class T, class S>
  requires(std::is_base_of_v<Object, T>&& std::is_base_of_v<Control, S>) void addTarget(
      T* target, void (T::*method)(S&), unsigned events) {
    Weak<T> weak(target);
    addEntry(target, keyOf(method), events, [weak, method](Control& c) {
      if (T* t = weak.get())
        if (auto* s = dynamic_cast<S*>(&c)) (t->*method)(*s);
    });
  }
  // A callback with no target; `key` (if not empty) makes it unique like a
  // target-action pair.
  void addAction(unsigned events, Action action, const std::string& key = {});
  // Removes the target's registrations for the events (all targets when
  // `target` is nullptr).
  void removeTarget(const void* target, unsigned events = ControlEvent::AllEvents);
  // Registrations for an event (a target-action pair counts once).
  std::size_t actionCount(unsigned event) const;
  bool hasTarget(const void* target, unsigned event) const;

  // Runs the actions of these events, in the order they were added.
  void sendActions(unsigned events);

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool e);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool s);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h);
  unsigned state() const;
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }

  ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a) { hAlign_ = a; }
  ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a) { vAlign_ = a; }

  // A finger on the control, as the driver plays it: touch down; moves in
  // and out (drag enter/exit, drag inside/outside); touch up inside or
  // outside; or cancel. Returns false (and sends nothing) when the control
  // is disabled or does not take touches.
  bool beginTouch(int tapCount = 1);
  void moveTouch(bool inside);
  void endTouch(bool inside);
  void cancelTouch();
  // Touch down and up inside: a tap.
  bool tap();

  std::string dumpDetails() const override;

 protected:
  // For subclasses that react to their own touches (a text field becomes
  // first responder on touch up).
  virtual void touchDidEnd(bool /*inside*/) {}

 private:
  struct Entry {
    const void* target;
    std::string key;
    unsigned events;
    Action action;
  };
  template <class M>
  static std::string keyOf(M method) {
    std::string key(sizeof(M), '\0');
    std::memcpy(key.data(), &method, sizeof(M));
    return std::string(std::type_index(typeid(M)).name()) + ":" + key;
  }
  void addEntry(const void* target, std::string key, unsigned events, Action action);

  std::vector<Entry> entries_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
};

}  // namespace ui
