/*
 * Keeps the one first-responder slot in two process-wide statics: a weak reference that hands the
 * responder out, and a raw pointer used for identity checks. becomeFirstResponder asks the current
 * holder to resign before it takes the slot. resignFirstResponder, clearFirstResponder and the
 * destructor clear the slot only when the raw pointer matches the caller. Touches that a responder
 * does not handle go to nextResponder. A reset registration forcibly resigns whoever holds the
 * slot when the presented stage is reset.
 */
#include "platform/ui/views/Responder.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/foundation/ResetList.h"
#include "platform/ui/views/View.h"

namespace ui {

namespace {
// Never destroyed: responders dying at process exit still clear themselves here.
std::weak_ptr<Responder>& firstResponderSlot() {
  static auto* slot = new std::weak_ptr<Responder>();
  return *slot;
}
const Responder*& firstResponderRaw() {
  // The raw pointer lets the destructor recognise the holder even though the weak slot has already
  // expired and shared_from_this no longer works.
  static const Responder* raw = nullptr;
  return raw;
}
}  // namespace

Point Touch::locationIn(const View* v) const {
  if (!v) return locationInWindow;
  return v->convertPointFrom(locationInWindow, nullptr);
}

std::string demangledClassName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string full = (status == 0 && name) ? name : type.name();
  std::free(name);
  // Drop template arguments, then namespaces.
  auto lt = full.find('<');
  // Template arguments are cut first so a "::" inside them cannot fool the rfind; e.g.
  // "ui::Box<ns::T>" becomes "ui::Box", then "Box".
  if (lt != std::string::npos) full = full.substr(0, lt);
  auto colon = full.rfind("::");
  if (colon != std::string::npos) full = full.substr(colon + 2);
  return full;
}

Responder::~Responder() {
  if (firstResponderRaw() == this) {
    firstResponderRaw() = nullptr;
    firstResponderSlot().reset();
  }
}

std::string Responder::className() const {
  return demangledClassName(typeid(*this));
}

bool Responder::becomeFirstResponder() {
  if (!canBecomeFirstResponder()) return false;
  auto current = currentFirstResponder();
  if (current.get() == this) return true;
  // A holder that refuses to resign keeps the slot, and this call fails.
  if (current && !current->resignFirstResponder()) return false;
  setFirstResponder(shared_from_this());
  return true;
}

bool Responder::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (!canResignFirstResponder()) return false;
  clearFirstResponder(this);
  return true;
}

bool Responder::isFirstResponder() const {
  // A matching address alone is not enough: the weak slot must also still refer to a live object.
  return firstResponderRaw() == this && !firstResponderSlot().expired();
}

std::shared_ptr<Responder> Responder::currentFirstResponder() {
  return firstResponderSlot().lock();
}

void Responder::setFirstResponder(const std::shared_ptr<Responder>& r) {
  firstResponderSlot() = r;
  firstResponderRaw() = r.get();
}

void Responder::clearFirstResponder(const Responder* r) {
  if (firstResponderRaw() == r) {
    firstResponderRaw() = nullptr;
    firstResponderSlot().reset();
  }
}

void Responder::touchesBegan(const std::vector<Touch>& t) {
  if (auto next = nextResponder()) next->touchesBegan(t);
}
void Responder::touchesMoved(const std::vector<Touch>& t) {
  if (auto next = nextResponder()) next->touchesMoved(t);
}
void Responder::touchesEnded(const std::vector<Touch>& t) {
  if (auto next = nextResponder()) next->touchesEnded(t);
}
void Responder::touchesCancelled(const std::vector<Touch>& t) {
  if (auto next = nextResponder()) next->touchesCancelled(t);
}

namespace {
// Before the windows go, as a screen being closed would.
const sys::ResetRegistration responderReset("first responder", sys::ResetStage::presented, [] {
  if (auto responder = Responder::currentFirstResponder()) responder->forceResignFirstResponder();
});
}  // namespace

}  // namespace ui
