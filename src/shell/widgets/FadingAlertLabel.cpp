/*
 * Gives a label the hidden red alert look and runs a fade-in to the message followed by a
 * fade-out, each lasting kFadeDuration.
 */
#include "shell/widgets/FadingAlertLabel.h"

#include "platform/ui/views/Animation.h"

namespace haldren {

std::shared_ptr<ui::Label> FadingAlertLabel::make(const ui::Rect& frame) {
  auto label = std::make_shared<ui::Label>(frame);
  style(*label);
  return label;
}

void FadingAlertLabel::style(ui::Label& label) {
  label.setTextColor(ui::Color::red());
  label.setTextAlignment(ui::TextAlignment::Center);
  label.setAlpha(0);
}

void FadingAlertLabel::show(const std::shared_ptr<ui::Label>& label, const std::string& message) {
  if (!label) return;
  ui::animate(
      kFadeDuration,
      [label, message] {
        label->setAlpha(1);
        // The text is set inside the animation block, so a new message replaces the old one while
        // the label fades in.
        label->setText(message);
      },
      // The fade's changes run at once, inside this call.
      ui::whileAlive(label, ui::checkOnly, [l = label.get()](bool) {
        ui::animate(kFadeDuration, [l] { l->setAlpha(0); });
      }));
}

void FadingAlertLabel::hide(ui::Label& label) {
  label.setAlpha(0);
}

}  // namespace haldren
