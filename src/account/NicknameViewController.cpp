#include "account/NicknameViewController.h"

#include "account/CommandAnswer.h"
#include "account/IMAccount.h"
#include "account/ParameterCheck.h"
#include "account/SessionKeys.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/PZDataService.h"

namespace haldren {

namespace {
const ui::Color kRed = ui::Color::rgb(0.99, 0.17, 0.03);
}

void NicknameViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  const double W = ui::Screen::main().bounds().width();
  setTitle("昵称");

  saveButton_ = std::make_shared<ui::Button>(ui::Rect(0, 0, 37, 37));
  saveButton_->setTitle("保存");
  saveButton_->setTitleColor(kRed);
  saveButton_->addTarget(this, &NicknameViewController::saveAction,
                         ui::ControlEvent::TouchUpInside);
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(saveButton_));

  auto row = std::make_shared<ui::ImageView>(ui::Image::named("u39_setting.png"));
  row->setFrame(ui::Rect(0, 84, W, 50));
  row->setUserInteractionEnabled(true);
  view()->addSubview(row);
  auto caption = std::make_shared<ui::Label>(ui::Rect(10, 15, 50, 20));
  caption->setText("昵称：");
  row->addSubview(caption);

  textField_ = std::make_shared<ui::TextField>();
  textField_->setFrame(ui::Rect(60, 0, W - 60, 50));
  textField_->setTextColor(ui::Color::gray());
  textField_->setFont(ui::Font::system(13));
  textField_->setBackgroundColor(ui::Color::clear());
  const sys::Value nickName = SessionKeys::stored(SessionKeys::kNickName);
  textField_->setText(nickName.is_null() ? std::string() : sys::describe(nickName));
  textField_->setDelegate(ui::Weak<ui::TextFieldDelegate>(this));
  textField_->addTarget(this, &NicknameViewController::textFieldChange,
                        ui::ControlEvent::EditingChanged);
  row->addSubview(textField_);

  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  indicator_->setFrame(ui::Rect(textField_->frame().width() - 60, 5, 40, 40));
  indicator_->setHidesWhenStopped(true);
  textField_->addSubview(indicator_);

  alertLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 84 + 50 + 10, W, 50));
  alertLabel_->setTextAlignment(ui::TextAlignment::Center);
  alertLabel_->setTextColor(kRed);
  view()->addSubview(alertLabel_);
}

void NicknameViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(true);
}

void NicknameViewController::touchesBegan(const std::vector<ui::Touch>&) {
  if (isViewLoaded()) view()->endEditing(true);
}

bool NicknameViewController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void NicknameViewController::textFieldChange() {
  alertLabel_->setText("");
}

sys::Value NicknameViewController::resetParameters(const std::string& escapedNickname) {
  sys::Value secondDic = sys::Value::object();
  const sys::Value nickDic = SessionKeys::stored(SessionKeys::kNickDic);
  if (nickDic.is_object()) {
    for (const auto& [key, value] : nickDic.items()) secondDic[key] = value;
  }
  secondDic["token"] = SessionKeys::stored(SessionKeys::kToken);
  secondDic["userId"] = SessionKeys::stored(SessionKeys::kUserId);
  secondDic["userName"] = escapedNickname;
  return secondDic;
}

void NicknameViewController::saveAction() {
  const std::string nickname = textField_->text();
  if (nickname.empty()) {
    if (auto navigation = navigationController()) navigation->popViewController(true);
    return;
  }
  parameterCheck(nickname);
}

void NicknameViewController::parameterCheck(const std::string& nickname) {
  indicator_->startAnimating();
  auto self = std::static_pointer_cast<NicknameViewController>(shared_from_this());
  ParameterCheck::send(
      nickname, ParameterCheck::kNickname,
      [self, nickname](std::optional<long long> isavailable) {
        // Only a successful answer that finds the nickname free goes on.
        if (isavailable && ParameterCheck::nicknameIsFree(*isavailable)) {
          self->loadData(nickname);
          return;
        }
        self->indicator_->stopAnimating();
        if (isavailable) self->alertLabel_->setText(kTaken);
      },
      [self] {
        self->indicator_->stopAnimating();
        sys::Log::write("error=nickname check failed");
      });
}

void NicknameViewController::loadData(const std::string& nickname) {
  const std::string escaped = sys::addingPercentEscapes(nickname);
  auto self = std::static_pointer_cast<NicknameViewController>(shared_from_this());
  PZDataService::send(
      Command::userInfoReset, resetParameters(escaped),
      [self, nickname, escaped](const std::optional<sys::Value>& answer) {
        self->indicator_->stopAnimating();
        sys::Log::write(
            "userInfoReset answered " +
            (answer ? sys::JsonText::writeCompact(*answer).value_or("?") : std::string("nothing")));
        const CommandAnswer read = CommandAnswer::read(answer);
        if (!read.succeeded()) {
          read.showFailure();
          return;
        }
        sys::Log::write("昵称修改成功");
        const sys::Value stored = nickname;
        SessionKeys::write(SessionKeys::kNickName, &stored);
        IMAccount::updateNickname(escaped);
        if (auto navigation = self->navigationController()) navigation->popViewController(true);
      },
      [self](const net::Error&) { self->indicator_->stopAnimating(); });
}

}  // namespace haldren
