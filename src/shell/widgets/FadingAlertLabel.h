#pragma once
// The way form screens report an input error in place: a red, centred label
// of the screen's own, transparent until a message comes, which fades in over
// 1.0 second and out again over the next 1.0 second. Each screen owns its
// label (a plain ui::Label placed and sized by the screen); these operations
// only give it the look and run the fades, so that every form behaves alike.
#include <memory>
#include <string>

#include "platform/ui/text/Label.h"

namespace haldren {

class FadingAlertLabel {
 public:
  static constexpr double kFadeDuration = 1.0;

  // A new label with the alert look: red text, centred, alpha 0.
  static std::shared_ptr<ui::Label> make(const ui::Rect& frame);
  // Gives an existing label the alert look (red, centred, alpha 0).
  static void style(ui::Label& label);
  // Shows `message`: fades in over 1.0 s, then out over 1.0 s.
  static void show(const std::shared_ptr<ui::Label>& label, const std::string& message);
  // Makes the label transparent at once, so that an older message is gone
  // before the screen checks a new action.
  static void hide(ui::Label& label);
};

}  // namespace haldren
