#pragma once
// The shared wait box: a grey veil over the whole window with a white box
// "请稍后." in its middle. The veil takes every touch, so nothing under it
// reacts while the chat waits for the IM client to make a conversation or a
// group. Showing it again replaces the box shown before (one veil at most),
// and hiding it when nothing is shown does nothing.
#include <memory>

#include "platform/ui/views/View.h"

namespace haldren {

class ORVOAlertViewWait {
 public:
  static constexpr const char* kText = "请稍后.";
  static constexpr double kBoxWidth = 270;
  static constexpr double kBoxHeight = 61;

  static ORVOAlertViewWait& ins();

  // Shows the veil over the application's window (the key window when the
  // application has none of its own).
  void showInView();
  void hidenAll();
  // The action a control of the box would call: hides the box.
  static void click();

  const ui::ViewPtr& alertView() const { return alertView_; }

 private:
  ui::ViewPtr alertView_;
};

}  // namespace haldren
