#pragma once
// Stand-ins for the screens of other subsystems that a screen under test
// opens by class name: each records the class it was asked for and the
// properties it was opened with.
#include <initializer_list>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/controllers/ViewController.h"

namespace support {

// A screen of another subsystem, standing in with the properties it got.
class OpenedScreen : public ui::ViewController {
 public:
  OpenedScreen(std::string className, sys::Value properties)
      : className_(std::move(className)), properties_(std::move(properties)) {}
  const std::string& openedClass() const { return className_; }
  const sys::Value& properties() const { return properties_; }

 private:
  std::string className_;
  sys::Value properties_;
};

// Registers an OpenedScreen under each of `classNames`, replacing what was
// registered there.
void registerStandIns(std::initializer_list<const char*> classNames);

}  // namespace support
