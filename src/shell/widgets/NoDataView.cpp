/*
 * Builds the empty state of the friends list from one of two fixed variants, chosen by the login
 * flag at construction: a picture, a clear full-width button carrying the variant's tag, and a
 * centred label inside that button. A tap maps the tag to a screen name, creates that screen
 * through ScreenRegistry and pushes it.
 */
#include "shell/widgets/NoDataView.h"

#include "platform/foundation/Log.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/AppFrame.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren {

namespace {
struct Variant {
  const char* picture;
  bool squarePicture;  // screen width square at the top, else the whole content
  const char* text;
  ui::TextRange highlight;
  long tag;
};

const Variant kLoggedIn{
    "广场无项目.png", false, "点击邀请你的好友", {2, 2}, NoDataView::kInviteTag};
const Variant kLoggedOut{
    "好友未登录.png", true, "登录查看你的好友项目", {0, 2}, NoDataView::kLoginTag};
}  // namespace

NoDataView::NoDataView(const ui::Rect& frame) : ui::View(frame) {
  const double w = ui::Screen::main().bounds().width();
  const double h = ui::Screen::main().bounds().height();
  const Variant& v = AppFrame::shared()->isLogin() ? kLoggedIn : kLoggedOut;

  setBackgroundColor(ui::Color::whiteColor());
  contentView_ = std::make_shared<ui::View>(ui::Rect(0, 0, w, h - 50));
  addSubview(contentView_);

  pictureView_ = std::make_shared<ui::ImageView>(v.squarePicture ? ui::Rect(0, 0, w, w)
                                                                 : ui::Rect(0, 0, w, h - 50));
  pictureView_->setImage(ui::Image::named(v.picture));
  contentView_->addSubview(pictureView_);

  // The button spans the full width, starts 175 points above the screen's bottom and is 75 points
  // high, so on a 568-high screen it covers y = 393 to 468.
  button_ = std::make_shared<ui::Button>(ui::Rect(0, h - 175, w, 75));
  button_->setBackgroundColor(ui::Color::clear());
  button_->setTag(v.tag);
  button_->addTarget(this, &NoDataView::buttonAction, ui::ControlEvent::TouchUpInside);
  contentView_->addSubview(button_);

  label_ = std::make_shared<ui::Label>(ui::Rect(0, 0, w, 50));
  ui::AttributedString text(v.text, ui::TextAttributes{textColor(), std::nullopt});
  text.addColor(highlightColor(), v.highlight);
  label_->setTextColor(textColor());
  label_->setAttributedText(text);
  label_->setTextAlignment(ui::TextAlignment::Center);
  button_->addSubview(label_);
}

void NoDataView::buttonAction(ui::Button& sender) {
  // Only the two known tags map to a screen name; any other tag leaves target null and the tap is
  // ignored.
  const char* target = sender.tag() == kInviteTag  ? "AddressBookViewController"
                       : sender.tag() == kLoginTag ? "LoginViewController"
                                                   : nullptr;
  if (!target) return;
  auto screen = viewController();
  auto navigation = screen ? screen->navigationController() : nullptr;
  // When no showing screen or navigation controller is found, the tap does nothing.
  if (!navigation) return;
  auto next = ScreenRegistry::create(target);
  // A name that ScreenRegistry cannot create is logged, and nothing is pushed.
  if (!next) {
    sys::Log::write(std::string("no screen registered for ") + target);
    return;
  }
  navigation->pushViewController(next, true);
}

}  // namespace haldren
