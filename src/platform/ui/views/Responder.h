#pragma once
// The responder chain: a view answers with its superview, or with its
// controller when it is a controller's root view; a controller with its
// view's superview (or its parent or presenting controller). Touches that no
// control or gesture takes travel up the chain.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ui/views/Geometry.h"
#include "platform/ui/views/Object.h"

namespace ui {

class View;
class Window;

struct Touch {
  Point locationInWindow;
  int tapCount = 1;
  std::weak_ptr<View> view;  // the view the touch began in
  Point locationIn(const View* view) const;
};

class Responder : public Object, public std::enable_shared_from_this<Responder> {
 public:
  ~Responder() override;

  virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

  // The platform's class name: the C++ class name without namespaces
  // ("Label", "PZButton"); a few platform-private views answer their own
  // kind ("UITabBarButton").
  virtual std::string className() const;

  // First responder: the one text input holding the keyboard.
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool canResignFirstResponder() const { return true; }
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  // Gives up the slot whatever the delegate says (a forced end of editing).
  virtual void forceResignFirstResponder() { clearFirstResponder(this); }
  static std::shared_ptr<Responder> currentFirstResponder();

  // Touches not taken by a control or a gesture recogniser. The default
  // passes them to the next responder.
  virtual void touchesBegan(const std::vector<Touch>& touches);
  virtual void touchesMoved(const std::vector<Touch>& touches);
  virtual void touchesEnded(const std::vector<Touch>& touches);
  virtual void touchesCancelled(const std::vector<Touch>& touches);

  template <class T>
  std::shared_ptr<T> self() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }
  template <class T>
  std::shared_ptr<const T> self() const {
    return std::dynamic_pointer_cast<const T>(shared_from_this());
  }

 protected:
  // For text inputs: take or drop the first-responder slot.
  static void setFirstResponder(const std::shared_ptr<Responder>& r);
  static void clearFirstResponder(const Responder* r);
};

// A shared pointer to a toolkit object known by a raw pointer or weak
// reference (nullptr while it is still being constructed or once gone).
template <class T>
std::shared_ptr<T> sharedOf(T* object) {
  if (!object) return nullptr;
  return std::dynamic_pointer_cast<T>(object->weak_from_this().lock());
}
template <class T>
std::shared_ptr<T> sharedOf(const Weak<T>& weak) {
  return sharedOf(weak.get());
}

// The demangled class name of an object without its namespaces.
std::string demangledClassName(const std::type_info& type);

}  // namespace ui
