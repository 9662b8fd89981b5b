#pragma once
// The empty state of the friends' project list. Its variant is chosen once,
// when it is made, by the login flag: logged in it invites friends (tag 100,
// opens the contacts screen), logged out it asks for a login (tag 200, opens
// the login screen). It keeps that variant for its life, whatever happens to
// the login state; its creator makes a new one to change it.
#include <memory>
#include <string>

#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/View.h"

namespace haldren {

class NoDataView : public ui::View {
 public:
  static constexpr long kInviteTag = 100;
  static constexpr long kLoginTag = 200;
  // The two highlighted characters of the text.
  static ui::Color highlightColor() { return ui::Color::rgb(0.145, 0.482, 1.0); }
  static ui::Color textColor() { return ui::Color::white(0.35); }

  explicit NoDataView(const ui::Rect& frame);

  const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
  const std::shared_ptr<ui::ImageView>& pictureView() const { return pictureView_; }
  const std::shared_ptr<ui::Button>& actionButton() const { return button_; }
  const std::shared_ptr<ui::Label>& textLabel() const { return label_; }

  // The button's tap: 100 pushes a new AddressBookViewController, 200 a new
  // LoginViewController, on the navigation controller of the screen that
  // shows this view; any other tag does nothing.
  void buttonAction(ui::Button& sender);

 private:
  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<ui::ImageView> pictureView_;
  std::shared_ptr<ui::Button> button_;
  std::shared_ptr<ui::Label> label_;
};

}  // namespace haldren
