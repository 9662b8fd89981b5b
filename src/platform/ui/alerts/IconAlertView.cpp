/*
 * Builds an alert that carries an optional icon image and its own title and message colours and
 * fonts. The title, message, delegate and button list go to AlertView with no cancel button, so
 * the buttons keep the indices they have in the list.
 */
#include "platform/ui/alerts/IconAlertView.h"

#include <utility>

namespace ui {

IconAlertView::IconAlertView(std::string title, std::optional<std::string> iconName,
                             std::string message, Weak<AlertViewDelegate> delegate,
                             std::vector<std::string> buttonTitles)
    : AlertView(std::move(title), std::move(message), std::move(delegate), std::nullopt,
                std::move(buttonTitles)) {
  // An empty name counts as no name and leaves icon_ null.
  if (iconName && !iconName->empty()) icon_ = Image::named(*iconName);
}

std::shared_ptr<IconAlertView> IconAlertView::show(std::string title,
                                                   std::optional<std::string> iconName,
                                                   std::string message,
                                                   Weak<AlertViewDelegate> delegate,
                                                   std::vector<std::string> buttonTitles) {
  auto alert =
      std::make_shared<IconAlertView>(std::move(title), std::move(iconName), std::move(message),
                                      std::move(delegate), std::move(buttonTitles));
  // These four setters overwrite the member defaults (bold 17 and 15 point) before the alert is
  // shown.
  alert->setTitleColor(Color::black());
  alert->setTitleFont(Font::system(14));
  alert->setMessageColor(Color::black());
  alert->setMessageFont(Font::system(14));
  alert->AlertView::show();
  return alert;
}

std::string IconAlertView::describe() const {
  std::string s = AlertView::describe();
  // Overwrites as many leading characters as "AlertView" has with the subclass name, then appends
  // the icon's description.
  s.replace(0, std::string("AlertView").size(), "IconAlertView");
  s += " icon=" + ui::describe(icon_);
  return s;
}

}  // namespace ui
