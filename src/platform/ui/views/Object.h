#pragma once
// Base of every toolkit object that others may refer to weakly (views,
// controllers, gesture recognisers, bar items). An object carries a lifetime
// token from its constructor on, so it can hand itself out as a weak
// reference even while it is being built (a view that is the delegate of its
// own text field, a controller that targets its own buttons).
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/foundation/Lifetime.h"

namespace ui {

// The lifetime helpers are the foundation's; the toolkit's code names them as
// its own.
using sys::CheckOnly;
using sys::checkOnly;
using sys::KeepAlive;
using sys::keepAlive;
using sys::Lifetime;
using sys::Weak;
using sys::whileAlive;

class Object {
 public:
  virtual ~Object() = default;

  // Expires when the object is destroyed.
  std::weak_ptr<const void> lifetime() const { return life_.token(); }

 private:
  Lifetime life_;
};

// A callable that runs `method` on `target` while the target lives and does
// nothing after. For targets of controls, bar items, gestures and timers.
template <class T, class... Args>
requires std::is_base_of_v<Object, T> std::function<void(Args...)> weakCall(
    T* target, void (T::*method)(Args...)) {
  return whileAlive(target, checkOnly,
                    [target, method](Args... args) { (target->*method)(args...); });
}

}  // namespace ui
