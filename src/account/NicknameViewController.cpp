/*
 * Edits the member's nickname. The field starts from the nickname stored in user defaults, and
 * saving runs a chain of server calls, each started from the answer of the one before. saveAction
 * asks whether the name is free. loadData uses the stored profile or fetches it with loadProfile.
 * rename sends the profile with the new name, then updates the stored nickname and the IM account
 * and pops the screen. The indicator spins from the check until a step of the chain ends; each
 * callback holds a shared pointer that keeps the controller alive until its answer.
 */
#include "account/NicknameViewController.h"

#include "account/CommandAnswer.h"
#include "account/IMAccount.h"
#include "account/ParameterCheck.h"
#include "account/SessionKeys.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"

namespace haldren {

void NicknameViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("昵称");
  const double width = ui::Screen::main().bounds().width();
  // A 37-point custom button in the bar's right slot; its title colour matches the alert label
  // below.
  auto save = std::make_shared<ui::Button>(ui::Rect(0, 0, 37, 37));
  save->setTitle("保存");
  save->setTitleColor(ui::Color::rgb(0.99, 0.17, 0.03));
  save->addTarget(this, &NicknameViewController::saveAction, ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(save));

  auto row = std::make_shared<ui::ImageView>(ui::Rect(0, 84, width, 50));
  row->setImage(ui::Image::named("u39_setting.png"));
  row->setUserInteractionEnabled(true);
  view()->addSubview(row);
  auto label = std::make_shared<ui::Label>(ui::Rect(10, 0, 50, 50));
  label->setText("昵称：");
  row->addSubview(label);
  textField_ = std::make_shared<ui::TextField>(ui::Rect(60, 0, width - 60, 50));
  textField_->setTextColor(ui::Color::gray());
  textField_->setFont(ui::Font::system(13));
  textField_->setBackgroundColor(ui::Color::clear());
  // A member with no stored nickname starts with an empty field.
  textField_->setText(
      sys::UserDefaults::standard().stringForKey(SessionKeys::kNickName).value_or(""));
  textField_->setDelegate(this);
  textField_->addTarget(this, &NicknameViewController::textFieldChange,
                        ui::ControlEvent::EditingChanged);
  row->addSubview(textField_);
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  // The indicator sits inside the text field: on a 375-point screen the field is 315 wide, and the
  // 40-point indicator spans 265 to 305 of it, 10 points short of its right edge.
  indicator_->setFrame({width - 60 - 50, 5, 40, 40});
  textField_->addSubview(indicator_);

  alertLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 144, width, 50));
  alertLabel_->setTextAlignment(ui::TextAlignment::Center);
  alertLabel_->setTextColor(ui::Color::rgb(0.99, 0.17, 0.03));
  view()->addSubview(alertLabel_);
}

void NicknameViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Runs on each appearance, so a bar changed by another screen is made translucent again when
  // this one returns.
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
}

void NicknameViewController::textFieldChange() {
  // Any edit clears an earlier "taken" message, so it never outlives the name it was about.
  alertLabel_->setText("");
}

bool NicknameViewController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void NicknameViewController::saveAction() {
  view()->endEditing(true);
  // An empty name is not sent: the screen just closes and the stored nickname stays as it was.
  if (textField_->text().empty()) {
    if (auto navigation = navigationController()) navigation->popViewController(true);
    return;
  }
  indicator_->startAnimating();
  auto self = std::static_pointer_cast<NicknameViewController>(shared_from_this());
  // No refused callback is passed, so a server refusal shows its alert and then reaches the first
  // callback with no value; that stops the indicator and leaves the label empty.
  ParameterCheck::send(
      textField_->text(), ParameterCheck::kNickname,
      [self](std::optional<long long> isavailable) {
        // Only an isavailable of exactly 1 goes on, with the indicator still spinning. 0 or any
        // other number shows kTaken, and no value at all shows nothing here.
        if (isavailable && ParameterCheck::nicknameIsFree(*isavailable)) {
          self->loadData();
          return;
        }
        self->indicator_->stopAnimating();
        if (isavailable) self->alertLabel_->setText(kTaken);
      },
      [self] { self->indicator_->stopAnimating(); });
}

void NicknameViewController::loadData() {
  // The rename sends the profile back with the nickname. Until the member's
  // own record has come (the Mine tab's load failed or is under way), the
  // stored profile is none: load it first, so that no other values are
  // written onto the member's record.
  auto nickDic = sys::UserDefaults::standard().dictionaryForKey(SessionKeys::kNickDic);
  if (!nickDic) {
    loadProfile();
    return;
  }
  // With a stored profile the rename goes straight out, with no extra round trip.
  rename(*nickDic);
}

void NicknameViewController::loadProfile() {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  auto self = std::static_pointer_cast<NicknameViewController>(shared_from_this());
  PZDataService::send(
      Command::userInfo, secondDic,
      [self](const std::optional<sys::Value>& answer) {
        const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
        // A success without element 1 is handled like a failure: the indicator stops and the chain
        // ends before any rename.
        if (!read.succeeded() || !read.hasElement1()) {
          self->indicator_->stopAnimating();
          read.showFailure();
          return;
        }
        // The fetched profile is stored before renaming, so the next save finds it and skips this
        // call.
        const sys::Value nickDic = SessionKeys::nickDicOf(read.element1);
        sys::UserDefaults::standard().setObject(SessionKeys::kNickDic, nickDic);
        self->rename(nickDic);
      },
      [self](const net::Error&) { self->indicator_->stopAnimating(); });
}

void NicknameViewController::rename(const sys::Value& nickDic) {
  const std::string nickname = textField_->text();
  // The server gets the escaped form. The plain text is kept for user defaults below, and the
  // escaped one goes to the IM account.
  const std::string escaped = sys::addingPercentEscapes(nickname);
  sys::Value secondDic = sys::Value::object();
  // Every profile value is copied first; then token, userId and userName overwrite any keys of the
  // same name, so stored values cannot replace the session or the new name.
  for (auto it = nickDic.begin(); it != nickDic.end(); ++it) secondDic[it.key()] = it.value();
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  secondDic["userName"] = escaped;
  auto self = std::static_pointer_cast<NicknameViewController>(shared_from_this());
  PZDataService::send(
      Command::userInfoReset, secondDic,
      [self, nickname, escaped](const std::optional<sys::Value>& answer) {
        // The indicator stops before the answer is read, so it stops on failure and on success
        // alike.
        self->indicator_->stopAnimating();
        sys::Log::write("userInfoReset answered " +
                        (answer ? sys::describe(*answer) : std::string("(null)")));
        const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
        if (!read.succeeded()) {
          read.showFailure();
          return;
        }
        sys::Log::write("昵称修改成功");
        // The local nickname is written only after the server accepts, so a failed rename leaves
        // the field's next starting value unchanged.
        sys::UserDefaults::standard().setString(SessionKeys::kNickName, nickname);
        IMAccount::updateNickname(escaped);
        if (auto navigation = self->navigationController()) navigation->popViewController(true);
      },
      [self](const net::Error&) { self->indicator_->stopAnimating(); });
}

}  // namespace haldren
