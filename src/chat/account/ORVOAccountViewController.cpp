/*
 * The shared part of the account screens. The builders put views straight onto the screen's view
 * at the caller's y and return them. Each is 20 points in from both sides of the main screen, so
 * subclasses keep only the ones they need. The builders call view(), so they belong in viewDidLoad
 * or later. The notification observer captures the raw screen, which is why the destructor removes
 * it.
 */
#include "chat/account/ORVOAccountViewController.h"

#include "chat/account/ORVORegisterViewController.h"
#include "chat/conversation/ORVOMessageTextView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

ORVOAccountViewController::~ORVOAccountViewController() {
  // Without this, a notification arriving after the screen is gone would run a closure holding a
  // dangling this.
  sys::NotificationCenter::standard().removeObserver(this);
}

std::weak_ptr<ORVOAccountViewController> ORVOAccountViewController::weakAccountSelf() {
  // shared_from_this needs the screen to be owned by a shared_ptr, as the registry factories and
  // pushes make it. The static cast holds because this is always an account screen.
  return std::static_pointer_cast<ORVOAccountViewController>(shared_from_this());
}

void ORVOAccountViewController::touchesBegan(const std::vector<ui::Touch>&) {
  // A touch before the view is loaded does nothing.
  if (isViewLoaded()) view()->endEditing(true);
}

std::optional<std::string> ORVOAccountViewController::lastUserName() {
  // Whatever the standard user defaults hold under kLastUserNameKey. Nothing stored gives no
  // value.
  return sys::UserDefaults::standard().stringForKey(kLastUserNameKey);
}

std::string ORVOAccountViewController::trimmed(const std::string& text) {
  // Uses the message input's trimming, so account fields trim just as the chat's input does.
  return MessageInputView::stringByTrimingWhitespace(text);
}

void ORVOAccountViewController::observeDBMigrateFinish() {
  // The screen removes itself as an observer when it goes; the spinner goes
  // in the next turn of the loop, if the screen is still there then.
  sys::NotificationCenter::standard().addObserver(
      this, kDBMigrateFinishNotification, [this](const sys::Notification&) {
        // whileAlive with checkOnly drops the posted hide when the screen is gone by the time it
        // runs. When it runs, every indicator on the view goes, animated.
        sys::RunLoop::main().post(ui::whileAlive(
            this, ui::checkOnly, [this] { ProgressIndicator::hideAll(view(), true); }));
      });
}

void ORVOAccountViewController::setupAccountNavigationBar() {
  // Without a navigation controller only the title is set.
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
  setTitle(kProductTitle);
}

std::shared_ptr<ui::TextField> ORVOAccountViewController::addField(double y,
                                                                   const std::string& placeholder,
                                                                   bool secure) {
  const double width = ui::Screen::main().bounds().width();
  // On a 375-point screen the field is 335 wide at x 20, 44 high.
  auto field = std::make_shared<ui::TextField>(ui::Rect(20, y, width - 40, 44));
  field->setPlaceholder(placeholder);
  field->setFont(ui::Font::system(16));
  field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  field->setAutocapitalizationType(ui::AutocapitalizationType::None);
  field->setAutocorrectionType(ui::AutocorrectionType::No);
  // Secure fields also get the default keyboard; other fields keep the field's own keyboard type.
  if (secure) {
    field->setSecureTextEntry(true);
    field->setKeyboardType(ui::KeyboardType::Default);
  }
  view()->addSubview(field);
  return field;
}

std::shared_ptr<ui::Label> ORVOAccountViewController::addLine(double y) {
  const double width = ui::Screen::main().bounds().width();
  // A label serves as a half-point separator in half-transparent gray.
  auto line = std::make_shared<ui::Label>(ui::Rect(20, y, width - 40, 0.5));
  line->setBackgroundColor(ui::Color::gray().withAlpha(0.5));
  view()->addSubview(line);
  return line;
}

std::shared_ptr<ui::Button> ORVOAccountViewController::addButton(double y,
                                                                 const std::string& title) {
  const double width = ui::Screen::main().bounds().width();
  auto button =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(20, y, width - 40, 44));
  button->setTitle(title);
  // Clipping makes the background color follow the 4-point rounded corners.
  button->setCornerRadius(4);
  button->setClipsToBounds(true);
  view()->addSubview(button);
  return button;
}

std::shared_ptr<ui::Button> ORVOAccountViewController::addOpenRegistrationButton(double y) {
  auto button = addButton(y, "注册");
  button->setTitleColor(ui::Color::rgb255(63, 128, 222));
  // Each tap pushes a new registration screen; without a navigation controller nothing happens.
  button->addTarget(this, &ORVOAccountViewController::openRegistration,
                    ui::ControlEvent::TouchUpInside);
  return button;
}

void ORVOAccountViewController::openRegistration() {
  sys::Log::write("Action - registerBtnClick");
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<ORVORegisterViewController>(), true);
  }
}

}  // namespace haldren
