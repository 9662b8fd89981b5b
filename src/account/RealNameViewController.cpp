/*
 * Lays out the real-name panel in one of two modes chosen by `isCheck_`, sends
 * `credentialIdentify` from the form mode and handles its answer. The sending flag is set before
 * the command and cleared by either callback, so the submit button takes no taps in between. The
 * answer path clears it first, so a refusal also lets the member retry.
 */
#include "account/RealNameViewController.h"

#include "account/CommandAnswer.h"
#include "account/SessionKeys.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"
#include "shell/utilities/MaskedText.h"

namespace haldren {

namespace {
constexpr double kLineHeight = 50;
constexpr double kCaptionWidth = 70;
}  // namespace

sys::Value RealNameViewController::credentialParameters(const std::string& name,
                                                        const std::string& idCard) {
  sys::Value secondDic = sys::Value::object();
  secondDic["mobileNbr"] = SessionKeys::username();
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  secondDic["realName"] = sys::addingPercentEscapes(name);
  // The character '0' converted to its int value, so the parameter goes as the number 48, not as
  // text.
  secondDic["idType"] = static_cast<int>('0');
  secondDic["idCard"] = idCard;
  secondDic["Photo1"] = "";
  secondDic["Photo2"] = "";
  secondDic["Photo3"] = "";
  // An absent `realNameCode` secret goes as the empty text.
  secondDic["phoneVerifyCode"] = SessionKeys::secret(SessionKeys::kRealNameCode).value_or("");
  return secondDic;
}

void RealNameViewController::viewDidLoad() {
  AccountFormController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle("实名认证");

  // The panel: "姓名：" and "身份证：" divided by a thin line.
  auto panel = std::make_shared<ui::View>(ui::Rect(0, 74, W, 2 * kLineHeight));
  panel->setBackgroundColor(ui::Color::whiteColor());
  // The divider sits at y = kLineHeight (50) inside the 100-point panel, between the two rows,
  // inset 10 on each side.
  auto divider = std::make_shared<ui::View>(ui::Rect(10, kLineHeight, W - 20, 0.5));
  divider->setBackgroundColor(ui::Color::lightGray());
  panel->addSubview(divider);
  const char* captions[] = {"姓名：", "身份证："};
  for (int line = 0; line < 2; ++line) {
    auto caption =
        std::make_shared<ui::Label>(ui::Rect(10, line * kLineHeight, kCaptionWidth, kLineHeight));
    caption->setText(captions[line]);
    panel->addSubview(caption);
  }
  // Values start right of the caption column: x = 20 + 70 = 90, width W - 100, for example 275 on
  // a 375-wide screen; the second row copies this frame and moves down 50.
  const ui::Rect valueFrame(20 + kCaptionWidth, 0, W - 30 - kCaptionWidth, kLineHeight);
  ui::Rect secondFrame = valueFrame;
  secondFrame.origin.y = kLineHeight;
  if (isCheck_) {
    nameLabel_ = std::make_shared<ui::Label>(valueFrame);
    nameLabel_->setText(realName_);
    idCardLabel_ = std::make_shared<ui::Label>(secondFrame);
    // The number is the member's secret as much as a password: shown masked.
    idCardLabel_->setText(maskedAfterFirst(idCard_));
    panel->addSubview(nameLabel_);
    panel->addSubview(idCardLabel_);
  } else {
    nameText_ = std::make_shared<ui::TextField>(valueFrame);
    nameText_->setPlaceholder("请输入姓名");
    IDcardText_ = std::make_shared<ui::TextField>(secondFrame);
    IDcardText_->setPlaceholder("请输入身份证号");
    for (const auto& field : {nameText_, IDcardText_}) {
      field->setDelegate(ui::Weak<ui::TextFieldDelegate>(this));
      panel->addSubview(field);
    }
  }
  view()->addSubview(panel);

  // Read-only mode gets no submit button, so submitBtn_ stays null; setSending checks for that.
  if (!isCheck_) {
    submitBtn_ = std::make_shared<BaseButton>(ui::Rect((W - 180) / 2, 204, 180, 40),
                                              "u15add_card.png", "提交", 17);
    submitBtn_->addTarget(this, &RealNameViewController::submitNameAction,
                          ui::ControlEvent::TouchUpInside);
    view()->addSubview(submitBtn_);
  }
  addAlertLabel();
}

void RealNameViewController::setSending(bool sending) {
  sending_ = sending;
  if (submitBtn_) submitBtn_->setUserInteractionEnabled(!sending);
}

void RealNameViewController::submitNameAction() {
  // Returns early in read-only mode, where the text fields were never created, and on a second tap
  // while a submission is pending.
  if (isCheck_ || sending_) return;
  closeKeyboard();
  const std::string name = nameText_->text();
  const std::string idCard = IDcardText_->text();
  if (name.empty() || idCard.empty()) {
    showMessage(kEmpty);
    return;
  }
  // One submission at a time: the button takes no taps until the answer.
  setSending(true);
  // The callbacks hold a shared reference to the screen, keeping it alive until the answer or the
  // failure arrives.
  auto screen = self<RealNameViewController>();
  PZDataService::send(
      Command::credentialIdentify, credentialParameters(name, idCard),
      [screen](const std::optional<sys::Value>& answer) { screen->answered(answer); },
      [screen](const net::Error&) { screen->setSending(false); });
}

void RealNameViewController::answered(const std::optional<sys::Value>& answer) {
  setSending(false);
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (!read.succeeded()) {
    read.showFailure();
    return;
  }
  // The character '2' stored as its integer value, 50.
  sys::UserDefaults::standard().setInteger(SessionKeys::kIsCheck, '2');
  // The code is spent only once the submission has succeeded; a refusal keeps it so a retry can
  // send it again.
  SessionKeys::forgetSecret(SessionKeys::kRealNameCode);
  auto screen = self<RealNameViewController>();
  showButtonAlert("", kSubmitted, "确认", [screen] { screen->endRoad(screen->isFinancing()); });
}

}  // namespace haldren
