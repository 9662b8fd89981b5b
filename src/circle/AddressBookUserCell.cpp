/*
 * Builds the non-member row with a name label and an invite button, and opens the SMS composer
 * with the invitation when tapped. The cell is the composer's delegate, so it reports the outcome
 * in the screen's banner and then slides that banner in and out. The screen is held only weakly,
 * so the banner is updated only while the screen still exists. The composer is presented from
 * whatever controller viewController() returns for the cell.
 */
#include "circle/AddressBookUserCell.h"

#include "circle/AddressBookViewController.h"
#include "circle/MemberPages.h"
#include "platform/foundation/Log.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

namespace {
constexpr double kSlideSeconds = 0.5;  // one of the five even steps of 2.5 s
}  // namespace

AddressBookUserCell::AddressBookUserCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, 60});
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  numLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 15, width - 110, 30));
  contentView()->addSubview(numLabel_);
  invitationBtn_ = std::make_shared<ui::Button>(ui::Rect(width - 78, 15, 60, 30));
  invitationBtn_->setTitle("邀请", ui::ControlState::Normal);
  invitationBtn_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  invitationBtn_->setBackgroundColor(ui::Color::rgb(0.99, 0.17, 0.03));
  invitationBtn_->setCornerRadius(5);
  invitationBtn_->addTarget(this, &AddressBookUserCell::buttonAction,
                            ui::ControlEvent::TouchUpInside);
  contentView()->addSubview(invitationBtn_);
}

void AddressBookUserCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Hidden both for an empty number and for the placeholder "无" a new cell starts with, so a
  // reused row never keeps a button for a missing number.
  invitationBtn_->setHidden(mobileNbr_.empty() || mobileNbr_ == "无");
}

void AddressBookUserCell::buttonAction() {
  // The same test as in layoutSubviews, so the composer never opens without a real number whatever
  // the button's visibility.
  if (mobileNbr_.empty() || mobileNbr_ == "无") return;
  showMessageView({mobileNbr_}, kComposerTitle,
                  std::string(kInvitation) + MemberPages::homePageLink());
}

void AddressBookUserCell::showMessageView(const std::vector<std::string>& recipients,
                                          const std::string& title, const std::string& body) {
  // A device that cannot send text gets a one-button alert and no composer.
  if (!services::MessageComposeViewController::canSendText()) {
    ui::AlertView::show("提示信息", "该设备不支持短信功能", {}, std::string("确定"));
    return;
  }
  auto screen = viewController();
  // When the cell finds no controller, the tap does nothing.
  if (!screen) return;
  auto composer = std::make_shared<services::MessageComposeViewController>();
  composer->setRecipients(recipients);
  composer->setBody(body);
  composer->navigationBar()->setTintColor(ui::Color::rgb(1, 0, 0));
  // With the cell as delegate, messageComposeViewController below receives the result.
  composer->setMessageComposeDelegate(self<AddressBookUserCell>());
  screen->presentViewController(composer, true);
  // The title is set after presenting, on the composer's top controller when it has one.
  if (auto top = composer->topViewController()) top->setTitle(title);
}

void AddressBookUserCell::messageComposeViewController(
    services::MessageComposeViewController& controller, services::MessageComposeResult result) {
  // Any result other than Sent or Failed, cancellation included, keeps the cancel text.
  std::string text = "发送取消";
  if (result == services::MessageComposeResult::Sent) text = "发送成功";
  if (result == services::MessageComposeResult::Failed) text = "发送失败";
  // The banner text is set only while the screen lives; the log records the result either way.
  if (auto screen = abvc_.lock()) screen->tipLabel()->setText(text);
  sys::Log::write(text);
  createAnimation();
  // Dismissal goes through the presenter when there is one; otherwise the composer dismisses
  // itself.
  if (auto presenter = controller.presentingViewController()) {
    presenter->dismissViewController(true);
  } else {
    controller.dismissViewController(true);
  }
}

void AddressBookUserCell::createAnimation() {
  auto screen = abvc_.lock();
  if (!screen) return;
  auto banner = screen->tipLabel();
  // The banner is centred horizontally and parked at y -20, half of its 40-unit height above the
  // view, before it drops to y 25.
  const double middle = ui::Screen::main().bounds().width() / 2;
  banner->setCenter({middle, -20});
  // Down in the first fifth, held, back up in the last fifth.
  ui::animate(
      kSlideSeconds, 0, ui::AnimationOption::CurveEaseInOut,
      [banner, middle] {
        banner->setCenter({middle, 25});
      },
      [banner, middle](bool) {
        // The climb starts 1.5 seconds (three steps) after the drop finishes, then takes 0.5
        // seconds: 0.5 + 1.5 + 0.5 = 2.5 seconds.
        ui::animate(kSlideSeconds, 3 * kSlideSeconds, ui::AnimationOption::CurveEaseInOut,
                    [banner, middle] {
                      banner->setCenter({middle, -20});
                    });
      });
}

}  // namespace haldren
