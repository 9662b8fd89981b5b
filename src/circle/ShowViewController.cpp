/*
 * Implements the moment composer: a full-screen panel with cancel and send buttons, the member's
 * avatar, a text box and five phrase toggles. A phrase button appends its phrase to the text or
 * strips it out, and each text change re-lights the buttons. The panel slides up when the keyboard
 * would cover the box and slides back on return or a tap outside. Sending joins the typed text
 * with the project, type, titles and figures the row set, and a busy flag blocks double sends. On
 * success a confirmation appears, and its button closes the composer.
 */
#include "circle/ShowViewController.h"

#include "account/CommandAnswer.h"
#include "account/SessionKeys.h"
#include "circle/CircleSupport.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/ImageLoader.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "shell/command/PZDataService.h"

namespace haldren {

namespace {
constexpr double kSlideDuration = 0.25;
}

ShowViewController::ShowViewController() {
  // The handler captures this, so the destructor's removal is what stops notifications from
  // reaching a destroyed composer.
  sys::NotificationCenter::standard().addObserver(
      this, ui::kKeyboardWillShowNotification,
      [this](const sys::Notification& notification) { keyboardWillShow(notification); });
}

ShowViewController::~ShowViewController() {
  sys::NotificationCenter::standard().removeObserver(this);
}

void ShowViewController::presentOver(const ui::View& from,
                                     const std::shared_ptr<ShowViewController>& composer,
                                     bool dimmed) {
  auto holder = from.viewController();
  // A view outside any controller presents nothing.
  if (!holder) return;
  if (dimmed) {
    // The dimmed form presents over the current context on 40% black so the screen beneath shows
    // through; otherwise the composer cross-dissolves in.
    composer->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
    composer->view()->setBackgroundColor(ui::Color::black().withAlpha(0.4));
  } else {
    composer->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
  }
  holder->presentViewController(composer, true);
}

void ShowViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  buildViews();
}

void ShowViewController::buildViews() {
  const ui::Rect screen = ui::Screen::main().bounds();
  const double W = screen.width();
  const double H = screen.height();

  pubView_ = std::make_shared<ui::View>(ui::Rect(0, 0, W, H));
  pubView_->setBackgroundColor(ui::Color::white(0.9098));
  view()->addSubview(pubView_);

  auto topBar = std::make_shared<ui::View>(ui::Rect(0, 0, W, 64));
  topBar->setBackgroundColor(ui::Color::whiteColor());
  pubView_->addSubview(topBar);
  auto cancel = std::make_shared<ui::Button>(ui::Rect(0, 20, 50, 44));
  cancel->setTitle("取消");
  cancel->setTitleColor(greyTextColor());
  cancel->addTarget(this, &ShowViewController::hiddenView, ui::ControlEvent::TouchUpInside);
  topBar->addSubview(cancel);
  sendButton_ = std::make_shared<ui::Button>(ui::Rect(W - 50, 20, 50, 44));
  sendButton_->setTitle("发送");
  sendButton_->setTitleColor(accentColor());
  sendButton_->addTarget(this, &ShowViewController::sendCircle, ui::ControlEvent::TouchUpInside);
  topBar->addSubview(sendButton_);
  auto title = std::make_shared<ui::Label>(ui::Rect(50, 20, W - 100, 44));
  title->setText(kTitle);
  title->setTextColor(greyTextColor());
  title->setTextAlignment(ui::TextAlignment::Center);
  title->setFont(ui::Font::boldSystem(20));
  topBar->addSubview(title);

  // A centred circle a quarter of the screen wide: 93.75 points at x 140.6 on a 375-point screen,
  // its corner radius half its side.
  avatarView_ = std::make_shared<ui::ImageView>(ui::Rect(3 * W / 8, 84, W / 4, W / 4));
  avatarView_->setCornerRadius(W / 8);
  avatarView_->setClipsToBounds(true);
  // The avatar address is stored per username; a missing one becomes an empty address, and the
  // loader is also given the placeholder image.
  const std::string mobile =
      sys::UserDefaults::standard().stringForKey(SessionKeys::kUsername).value_or("");
  const std::string avatar =
      sys::UserDefaults::standard().stringForKey(SessionKeys::avatarKey(mobile)).value_or("");
  ui::ImageLoader::shared().setImage(*avatarView_, avatar, kAvatarPlaceholder);
  pubView_->addSubview(avatarView_);

  const double boxTop = avatarView_->frame().maxY() + 20;
  textView_ = std::make_shared<ui::TextView>(ui::Rect(20, boxTop, W - 40, H / 3));
  textView_->setBackgroundColor(ui::Color::whiteColor());
  textView_->setFont(ui::Font::system(17));
  textView_->setBorderWidth(0.5);
  textView_->setBorderColor(plainBorderColor());
  textView_->setCornerRadius(5);
  textView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                 ui::Autoresizing::FlexibleHeight);
  textView_->setDelegate(ui::Weak<ui::TextViewDelegate>(this));
  pubView_->addSubview(textView_);

  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &ShowViewController::tapAction);
  // A tap on the text box still reaches it, so the member can type.
  tap->setCancelsTouchesInView(false);
  view()->addGestureRecognizer(tap);

  // Row one spends 11 units plus two 10-point gaps between 20-point margins, so it ends at W − 20;
  // row two's two 3-unit buttons are centred. On 375 points a unit is 28.64.
  const double u = (W - 60) / 11;
  const double y = textView_->frame().maxY() + 20;
  const double y2 = y + 35 + 10;
  const ui::Rect frames[5] = {
      {20, y, 4 * u, 35},
      {20 + 4 * u + 10, y, 2 * u, 35},
      {20 + 6 * u + 20, y, 5 * u, 35},
      {(W - 6 * u - 10) / 2, y2, 3 * u, 35},
      {(W - 6 * u - 10) / 2 + 3 * u + 10, y2, 3 * u, 35},
  };
  for (std::size_t i = 0; i < phraseButtons_.size(); ++i) {
    auto button = std::make_shared<ui::Button>(frames[i]);
    button->setTitle(kPhrases[i]);
    button->setTitleColor(greyTextColor());
    button->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Selected);
    button->setCornerRadius(5);
    button->setBorderWidth(1);
    button->setBorderColor(plainBorderColor());
    button->setClipsToBounds(true);
    // Tags 100 to 500 carry the phrase index, which buttonAction recovers as tag ÷ 100 − 1.
    button->setTag(static_cast<long>(100 * (i + 1)));
    button->addTarget(this, &ShowViewController::buttonAction, ui::ControlEvent::TouchUpInside);
    pubView_->addSubview(button);
    phraseButtons_[i] = button;
  }

  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
  indicator_->setFrame(ui::Rect(W / 2 - 40, H / 2 - 80, 80, 80));
  indicator_->setBackgroundColor(ui::Color::black().withAlpha(0.8));
  indicator_->setCornerRadius(5);
  pubView_->addSubview(indicator_);
}

void ShowViewController::setPhraseSelected(ui::Button& button, bool selected) {
  button.setSelected(selected);
  if (selected) {
    button.setBackgroundColor(accentColor());
    button.setBorderColor(accentColor());
  } else {
    button.setBackgroundColor(ui::Color::clear());
    button.setBorderColor(plainBorderColor());
  }
}

void ShowViewController::buttonAction(ui::Button& sender) {
  const long index = sender.tag() / 100 - 1;
  // Any other tag, such as 0, is ignored.
  if (index < 0 || index >= static_cast<long>(kPhrases.size())) return;
  const std::string phrase = kPhrases[static_cast<std::size_t>(index)];
  // The selection flips first, so the branch below reads the new state.
  setPhraseSelected(sender, !sender.isSelected());
  std::string text = textView_->text();
  if (sender.isSelected()) {
    text += phrase;
  } else {
    // Every occurrence is removed, not only the last one appended; the search resumes at the erase
    // point so adjacent copies are caught.
    for (auto at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at)) {
      text.erase(at, phrase.size());
    }
  }
  textView_->setText(text);
}

bool ShowViewController::shouldChangeText(ui::TextView&, ui::TextRange, const std::string& text) {
  for (std::size_t i = 0; i < kPhrases.size(); ++i) {
    // Each button is lit exactly when the passed text contains its phrase, and this runs before
    // the return check.
    setPhraseSelected(*phraseButtons_[i], text.find(kPhrases[i]) != std::string::npos);
  }
  // A lone newline acts as the return key: it closes the keyboard and is not inserted.
  if (text == "\n") {
    textView_->resignFirstResponder();
    slideBack();
    return false;
  }
  return true;
}

void ShowViewController::keyboardWillShow(const sys::Notification& notification) {
  if (!pubView_) return;
  const ui::Rect screen = ui::Screen::main().bounds();
  const double keyboardHeight = ui::Keyboard::endFrame(notification).height();
  const double boxBottom = textView_->frame().maxY();
  const double keyboardTop = screen.height() - keyboardHeight;
  // Nothing moves when the box already ends above the keyboard.
  if (boxBottom <= keyboardTop) return;
  auto panel = pubView_;
  // The panel moves up so the box ends 5 points above the keyboard: box bottom 500 and keyboard
  // top 400 put the panel at y −105.
  const ui::Rect moved(0, keyboardTop - boxBottom - 5, screen.width(), screen.height());
  ui::animate(kSlideDuration, [panel, moved] { panel->setFrame(moved); });
}

void ShowViewController::slideBack() {
  const ui::Rect screen = ui::Screen::main().bounds();
  auto panel = pubView_;
  // Restores the full-screen frame, undoing any keyboard shift.
  ui::animate(kSlideDuration, [panel, screen] { panel->setFrame(screen); });
}

void ShowViewController::tapAction() {
  textView_->resignFirstResponder();
  slideBack();
}

void ShowViewController::hiddenView() {
  dismissViewController(true);
}

sys::Value ShowViewController::shareParameters(const std::string& content) const {
  sys::Value secondDic = sys::Value::object();
  secondDic["token"] = CircleSupport::token();
  secondDic["userId"] = CircleSupport::userId();
  // A missing project or type is sent as null.
  secondDic["projectId"] = baseModel_ ? baseModel_->projectId() : sys::Value();
  secondDic["projectType"] = baseModel_ ? baseModel_->projectType() : sys::Value();
  secondDic["type"] = type_ ? sys::Value(*type_) : sys::Value();
  const sys::Value name = baseModel_ ? baseModel_->projectName() : sys::Value();
  // Text fields are percent-escaped; a non-text name goes through describe, and a null one sends
  // an empty title.
  secondDic["title"] =
      sys::addingPercentEscapes(name.is_null() ? std::string() : sys::describe(name));
  secondDic["content"] = sys::addingPercentEscapes(content);
  // All three titles and figures are always sent, whatever the row filled.
  for (std::size_t i = 0; i < 3; ++i) {
    secondDic["key" + std::to_string(i + 1)] = sys::addingPercentEscapes(keys_[i]);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    secondDic["value" + std::to_string(i + 1)] = sys::addingPercentEscapes(values_[i]);
  }
  return secondDic;
}

void ShowViewController::setSending(bool sending) {
  sending_ = sending;
  // The button stays disabled while a request runs; sending_ also guards calls that bypass the
  // button.
  sendButton_->setEnabled(!sending);
  if (sending) {
    indicator_->startAnimating();
  } else {
    indicator_->stopAnimating();
  }
}

void ShowViewController::sendCircle() {
  // A second tap while a request runs does nothing.
  if (sending_) return;
  if (!baseModel_ || !type_) {
    sys::Log::write("shareMoment: no project row to publish");
    return;
  }
  content_ = textView_->text();
  setSending(true);
  // Both callbacks capture this handle from self<ShowViewController>() rather than a raw this.
  auto composer = self<ShowViewController>();
  PZDataService::send(
      Command::shareMoment, shareParameters(content_),
      [composer](const std::optional<sys::Value>& answer) { composer->answered(answer); },
      [composer](const net::Error& error) {
        sys::Log::write("error=" + error.message);
        // A network failure re-enables sending so the member can retry.
        composer->setSending(false);
        CircleSupport::showConnectionFailure();
      });
}

void ShowViewController::answered(const std::optional<sys::Value>& answer) {
  sys::Log::write("shareMoment=" + (answer ? sys::describe(*answer) : std::string("(null)")));
  setSending(false);
  const CommandAnswer read = CommandAnswer::read(answer, AbsentCode::isFailure);
  if (!read.succeeded()) {
    read.showFailure();
    return;
  }
  // "发送" stays off: the moment is published and "确认" closes the composer.
  sendButton_->setEnabled(false);
  auto alert =
      std::make_shared<ui::AlertView>("", "发布成功", ui::Weak<ui::AlertViewDelegate>(), "确认");
  // The alert's handler holds only a weak reference, so a tap after the composer is gone does
  // nothing.
  ui::Weak<ShowViewController> weak(this);
  alert->setOnClick([weak](ui::AlertView&, int index) {
    // Only the first button, the sole "确认", closes the composer.
    if (index != 0) return;
    if (auto* composer = weak.get()) composer->hiddenView();
  });
  alert->show();
}

}  // namespace haldren
