/*
 * Builds the picture button from a background image name, a title and a font size, and swaps its
 * background picture or title colour for the count-down looks.
 */
#include "shell/widgets/BaseButton.h"

#include "platform/ui/views/Font.h"

namespace haldren {

BaseButton::BaseButton(const ui::Rect& frame, const std::string& imageName,
                       const std::string& title, double titleFontSize)
    : ui::Button(frame) {
  setBackgroundImage(ui::Image::named(imageName));
  setTitle(title);
  titleLabel()->setFont(ui::Font::system(titleFontSize));
  // The title starts white, the same colour setWhiteTitle gives, so a new button already has the
  // ready look's title.
  setTitleColor(ui::Color::whiteColor());
}

void BaseButton::setBlueColor() {
  setBackgroundImage(ui::Image::named("w_u14.png"));
}

void BaseButton::setGrayColor() {
  setBackgroundImage(ui::Image::named("w_u14_selected.png"));
}

// The counting look's title: despite its name, the grey of the design.
void BaseButton::setRedTitle() {
  setTitleColor(ui::Color::rgb255(0x66, 0x66, 0x66));
}

void BaseButton::setWhiteTitle() {
  setTitleColor(ui::Color::whiteColor());
}

}  // namespace haldren
