#pragma once
// Lifetimes for callbacks: a token that expires with its holder, a weak
// reference to an interface, and a wrapper that runs a callback only while its
// owner lives. Services and the toolkit alike hand out callbacks that may
// outlive the object that made them (timers, answers, observers).
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace sys {

// A lifetime token: expires when its holder is destroyed. A copy is a token of
// its own, so a copied holder never answers for the original. An object that
// is not held by a shared pointer (a service, a recorder, a member of another
// object) carries one to guard its callbacks.
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) : Lifetime() {}
  Lifetime& operator=(const Lifetime&) { return *this; }

  std::weak_ptr<const void> token() const { return token_; }

 private:
  std::shared_ptr<char> token_;
};

// An object that carries a lifetime token of its own from its constructor on
// (the toolkit's objects), so it can be referred to weakly by a raw pointer.
template <class T>
concept CarriesLifetime = requires(const T* t) {
  { t->lifetime() } -> std::convertible_to<std::weak_ptr<const void>>;
};

// A weak reference to an interface I (a delegate or a target). Made from a
// shared pointer, or from a raw pointer to an object that carries its own
// lifetime token (a toolkit object, also in its constructor). get() is
// nullptr once the referent is gone.
template <class I>
class Weak {
 public:
  Weak() = default;
  Weak(std::nullptr_t) {}
  template <class T>
  requires std::is_convertible_v<T*, I*> Weak(const std::shared_ptr<T>& p)
      : ptr_(p.get()), life_(p) {}
  template <class T>
  requires(std::is_convertible_v<T*, I*>&& CarriesLifetime<T>) Weak(T* p) : ptr_(p) {
    if (p) life_ = p->lifetime();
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

// Calling back while alive. A callback that outlives the call that made it (a
// timer, an answer, an observer, a completion handed to a service) must do
// nothing once its owner is gone. whileAlive(owner, keep, fn) wraps fn so: the
// wrapper takes any arguments fn takes and runs fn only while the owner lives.
// fn reaches the owner through its own capture (`this`); `keep` says what the
// wrapper does for the owner while fn runs, and every call states it:
//
//  - keepAlive: the wrapper holds the owner (a strong reference) from the
//    moment it finds it alive until fn returns. For a callback that goes on
//    using its owner after something that may drop the last other reference
//    to it: popping, dismissing or replacing its screen, showing an alert,
//    calling a delegate, another screen or a handler of the caller's. The
//    owner is a shared pointer, or an object already held by one (made from
//    `this` before that, it throws std::bad_weak_ptr, as shared_from_this
//    does).
//  - checkOnly: the wrapper checks that the owner lives when the call starts
//    and holds nothing. For a callback that only changes its owner's own state
//    and views, and for an owner that no shared pointer holds: an object
//    that carries its own lifetime token (a toolkit object, also while it is
//    being constructed) or an object carrying a Lifetime.
//
// Delegates and targets stay Weak and weakCall: those name an interface to
// reach, not a callback to guard.
struct KeepAlive {
  explicit KeepAlive() = default;
};
struct CheckOnly {
  explicit CheckOnly() = default;
};
inline constexpr KeepAlive keepAlive{};
inline constexpr CheckOnly checkOnly{};

namespace detail {
// The wrapper that whileAlive returns; callable as fn is (const or not).
template <bool hold, class F>
class Guarded {
 public:
  Guarded(std::weak_ptr<const void> owner, F fn) : owner_(std::move(owner)), fn_(std::move(fn)) {}

  template <class... A>
  requires std::invocable<F&, A...>
  void operator()(A&&... args) { run(fn_, std::forward<A>(args)...); }
  template <class... A>
  requires std::invocable<const F&, A...>
  void operator()(A&&... args) const { run(fn_, std::forward<A>(args)...); }

 private:
  template <class G, class... A>
  void run(G& fn, A&&... args) const {
    if constexpr (hold) {
      const auto held = owner_.lock();
      if (!held) return;
      fn(std::forward<A>(args)...);
    } else {
      if (owner_.expired()) return;
      fn(std::forward<A>(args)...);
    }
  }

  std::weak_ptr<const void> owner_;
  F fn_;
};
}  // namespace detail

// An owner known by a shared or weak pointer.
template <class F>
auto whileAlive(std::weak_ptr<const void> owner, KeepAlive, F fn) {
  return detail::Guarded<true, F>(std::move(owner), std::move(fn));
}
template <class F>
auto whileAlive(std::weak_ptr<const void> owner, CheckOnly, F fn) {
  return detail::Guarded<false, F>(std::move(owner), std::move(fn));
}

// An object known by a raw pointer, usually `this`.
template <class T, class F>
requires requires(T* t) {
  t->shared_from_this();
}
auto whileAlive(T* owner, KeepAlive keep, F fn) {
  return whileAlive(std::weak_ptr<const void>(owner->shared_from_this()), keep, std::move(fn));
}
template <class T, class F>
requires(CarriesLifetime<T> ||
         requires(T * t) { t->weak_from_this(); }) auto whileAlive(T* owner, CheckOnly keep, F fn) {
  if constexpr (CarriesLifetime<T>)
    return whileAlive(owner->lifetime(), keep, std::move(fn));
  else
    return whileAlive(std::weak_ptr<const void>(owner->weak_from_this()), keep, std::move(fn));
}

// An owner that carries a Lifetime. Holding the token would not hold the
// owner, so there is no keepAlive form.
template <class F>
auto whileAlive(const Lifetime& owner, CheckOnly keep, F fn) {
  return whileAlive(owner.token(), keep, std::move(fn));
}

}  // namespace sys
