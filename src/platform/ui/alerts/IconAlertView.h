#pragma once
// An alert with a picture above its message: title, icon (or none),
// message and a row of buttons, with settable colours and sizes for the
// title and the message. It is an alert like any other (shown, stacked and
// answered as AlertView is); its buttons are numbered by their place in the
// list it was made with, and a press tells the delegate that number, then
// hides the alert. Without a delegate a press only hides it.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/Color.h"
#include "platform/ui/views/Font.h"

namespace ui {

class IconAlertView : public AlertView {
 public:
  // `iconName` empty (or nullopt): no picture.
  IconAlertView(std::string title, std::optional<std::string> iconName, std::string message,
                Weak<AlertViewDelegate> delegate, std::vector<std::string> buttonTitles);

  using AlertView::show;
  // Builds and shows one with black 14-point title and message, the look the
  // client gives all of them.
  static std::shared_ptr<IconAlertView> show(std::string title, std::optional<std::string> iconName,
                                             std::string message, Weak<AlertViewDelegate> delegate,
                                             std::vector<std::string> buttonTitles);

  const ImagePtr& icon() const { return icon_; }  // nullptr: no picture

  const Color& titleColor() const { return titleColor_; }
  void setTitleColor(const Color& c) { titleColor_ = c; }
  const Font& titleFont() const { return titleFont_; }
  void setTitleFont(const Font& f) { titleFont_ = f; }
  const Color& messageColor() const { return messageColor_; }
  void setMessageColor(const Color& c) { messageColor_ = c; }
  const Font& messageFont() const { return messageFont_; }
  void setMessageFont(const Font& f) { messageFont_ = f; }

  std::string describe() const override;

 private:
  ImagePtr icon_;
  Color titleColor_ = Color::black();
  Font titleFont_ = Font::boldSystem(17);
  Color messageColor_ = Color::black();
  Font messageFont_ = Font::system(15);
};

}  // namespace ui
