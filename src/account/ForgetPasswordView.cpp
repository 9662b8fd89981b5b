/*
 * Provides the form for requesting a verification code for a phone number and handing the checked
 * code to NextPasswordController. getVerifyAction checks the number, starts countDown_ on the code
 * button and requests a code. The answer goes to expected_, and nextBtnAction then asks it whether
 * the typed code is accepted. mobileNbr_ is captured when the code is requested, not when next is
 * tapped, so the number passed on is the one the code was sent to.
 */
#include "account/ForgetPasswordView.h"

#include "account/NextPasswordController.h"
#include "account/PhoneVerifyCode.h"
#include "account/SessionKeys.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/views/Font.h"

namespace haldren {

namespace {
// Box top, row height and caption width, shared by makeBox, the code button and makeNextButton.
constexpr double kBoxTop = 84;
constexpr double kRow = 50;
constexpr double kFieldCaptionWidth = 70;

void alert(const std::string& message) {
  ui::AlertView::show("", message, {}, std::string("确定"));
}
}  // namespace

// Builds a bordered two-row box with a divider at kRow. Captions sit at x 10 with width 70, and
// both fields start at x 80. The first field is width − 110 wide (265 on a 375 screen); the caller
// chooses the second field's width.
std::shared_ptr<ui::View> ForgetPasswordView::makeBox(
    double width, const char* firstCaption, const std::shared_ptr<ui::TextField>& firstField,
    const char* secondCaption, const std::shared_ptr<ui::TextField>& secondField,
    double secondFieldWidth) {
  auto box = std::make_shared<ui::View>(ui::Rect(10, kBoxTop, width - 20, 2 * kRow));
  box->setBackgroundColor(ui::Color::whiteColor());
  box->setBorderWidth(0.5);
  box->setBorderColor(ui::Color::lightGray());
  box->setCornerRadius(5);
  auto divider = std::make_shared<ui::View>(ui::Rect(0, kRow, width - 20, 0.5));
  divider->setBackgroundColor(ui::Color::lightGray());
  box->addSubview(divider);
  const char* captions[] = {firstCaption, secondCaption};
  for (int row = 0; row < 2; ++row) {
    auto caption = std::make_shared<ui::Label>(ui::Rect(10, row * kRow, kFieldCaptionWidth, kRow));
    caption->setText(captions[row]);
    box->addSubview(caption);
  }
  const double fieldX = 10 + kFieldCaptionWidth;
  firstField->setFrame(ui::Rect(fieldX, 0, width - 30 - fieldX, kRow));
  secondField->setFrame(ui::Rect(fieldX, kRow, secondFieldWidth, kRow));
  box->addSubview(firstField);
  box->addSubview(secondField);
  return box;
}

std::shared_ptr<ui::Button> ForgetPasswordView::makeNextButton(double width) {
  // Placed 30 below the box: 84 + 100 + 30 = 214.
  auto button = std::make_shared<ui::Button>(ui::Rect(10, kBoxTop + 2 * kRow + 30, width - 20, 40));
  button->setTitle("下一步");
  button->setTitleColor(ui::Color::whiteColor());
  button->setBackgroundColor(ui::Color::rgb(0.9843, 0.3019, 0.3255));
  button->setCornerRadius(5);
  return button;
}

// countDown_ is built before the body, and attach binds it to the code button once that button
// exists.
ForgetPasswordView::ForgetPasswordView(const ui::Rect& frame)
    : ui::View(frame),
      countDown_(CodeCountDown::TitleForm::remaining, CodeCountDown::Looks::switched) {
  const double W = frame.width();
  usrField_ = std::make_shared<ui::TextField>();
  usrField_->setPlaceholder("请输入手机号");
  usrField_->setKeyboardType(ui::KeyboardType::NumberPad);
  const std::string stored = SessionKeys::username();
  // Prefills the stored login number when there is one.
  if (!stored.empty()) usrField_->setText(stored);
  identifyField_ = std::make_shared<ui::TextField>();
  identifyField_->setPlaceholder("请输入验证码");
  // The second field is W − 220 wide (155 at W = 375), ending at x 235, before the code button at
  // x 250.
  auto box = makeBox(W, "手机号：", usrField_, "验证码：", identifyField_, W - 30 - 80 - 110);
  addSubview(box);

  // y = kRow + 7 centres the 36-high button in the second 50-high row.
  getVerifyBtn_ = std::make_shared<BaseButton>(ui::Rect(W - 20 - 105, kRow + 7, 95, 36),
                                               "w_u14.png", CodeCountDown::kIdleTitle, 14);
  getVerifyBtn_->addTarget(this, &ForgetPasswordView::getVerifyAction,
                           ui::ControlEvent::TouchUpInside);
  countDown_.attach(getVerifyBtn_);
  box->addSubview(getVerifyBtn_);

  nextBtn_ = makeNextButton(W);
  nextBtn_->addTarget(this, &ForgetPasswordView::nextBtnAction, ui::ControlEvent::TouchUpInside);
  addSubview(nextBtn_);

  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &ForgetPasswordView::tapAction);
  addGestureRecognizer(tap);
}

// Only the length, 11 characters, and the first two characters are tested: "13800000000" passes,
// while "14000000000" or a 10-digit number fails.
bool ForgetPasswordView::acceptsNumber(const std::string& number) {
  if (number.size() != 11) return false;
  const std::string prefix = number.substr(0, 2);
  return prefix == "12" || prefix == "13" || prefix == "15" || prefix == "17" || prefix == "18";
}

void ForgetPasswordView::tapAction() {
  endEditing(true);
}

void ForgetPasswordView::getVerifyAction() {
  if (!acceptsNumber(usrField_->text())) {
    alert(kBadNumber);
    return;
  }
  // The countdown starts before the request and runs whatever the outcome.
  countDown_.start();
  loadVerifyData();
}

void ForgetPasswordView::loadVerifyData() {
  mobileNbr_ = usrField_->text();
  // Shared pointer captured so the view outlives the request until its callback runs.
  auto self = std::static_pointer_cast<ForgetPasswordView>(shared_from_this());
  PhoneVerifyCode::request(
      mobileNbr_, 2 * type_,
      [self](const std::optional<std::string>& code) { self->expected_.answered(code); }, [] {});
}

void ForgetPasswordView::nextBtnAction() {
  endEditing(true);
  const std::string typed = identifyField_->text();
  // The check is delegated entirely to expected_, which holds whatever the code request answered.
  if (!expected_.accepts(typed)) {
    alert(kBadCode);
    return;
  }
  auto next = std::make_shared<NextPasswordController>();
  next->setType(type_);
  // Passes on expected_'s form of the typed code rather than the raw text.
  next->setVerifyStr(expected_.toSend(typed));
  next->setMobileNbr(mobileNbr_);
  auto controller = viewController();
  // Pushes only when the view has a controller inside a navigation controller; otherwise the tap
  // ends here.
  if (auto navigation = controller ? controller->navigationController() : nullptr) {
    navigation->pushViewController(next, true);
  }
}

}  // namespace haldren
