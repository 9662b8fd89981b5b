#pragma once
// Base of every toolkit object that others may refer to weakly (views,
// controllers, gesture recognisers, bar items). An object carries a lifetime
// token from its constructor on, so it can hand itself out as a weak
// reference even while it is being built (a view that is the delegate of its
// own text field, a controller that targets its own buttons).
#include <functional>
#include <memory>
#include <type_traits>

namespace ui {

class Object {
 public:
  Object() : life_(std::make_shared<char>(0)) {}
  Object(const Object&) : Object() {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() = default;

  // Expires when the object is destroyed.
  std::weak_ptr<const void> lifetime() const { return life_; }

 private:
  std::shared_ptr<char> life_;
};

// A weak reference to an interface I (a delegate or a target). Made from a
// shared pointer, or from a raw pointer to an ui::Object (also in its
// constructor). get() is nullptr once the referent is gone.
template <class I>
class Weak {
 public:
  Weak() = default;
  Weak(std::nullptr_t) {}
  template <class T>
  requires std::is_convertible_v<T*, I*> Weak(const std::shared_ptr<T>& p)
      : ptr_(p.get()), life_(p) {}
  template <class T>
  requires(std::is_convertible_v<T*, I*>&& std::is_base_of_v<Object, T>) Weak(T* p) : ptr_(p) {
    if (p) life_ = static_cast<const Object*>(p)->lifetime();
  }
  template <class J>
  requires std::is_convertible_v<J*, I*> Weak(const Weak<J>& other)
      : ptr_(other.raw()), life_(other.life()) {}

  I* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
  I* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool is(const void* p) const { return get() == p; }

  I* raw() const { return ptr_; }
  const std::weak_ptr<const void>& life() const { return life_; }

 private:
  I* ptr_ = nullptr;
  std::weak_ptr<const void> life_;
};

// A callable that runs `method` on `target` while the target lives and does
// nothing after. For targets of controls, bar items, gestures and timers.
template <class T, class... Args>
requires std::is_base_of_v<Object, T> std::function<void(Args...)> weakCall(
    T* target, void (T::*method)(Args...)) {
  Weak<T> weak(target);
  return [weak, method](Args... args) {
    if (T* t = weak.get()) (t->*method)(args...);
  };
}

}  // namespace ui
