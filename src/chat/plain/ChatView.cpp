/*
 * Builds the chat input layout and keeps three flags (keyboard up, panel open, voice mode) in step
 * with where totalView sits. Keyboard notifications, button actions and text-view delegate calls
 * change those flags, then animate totalView and the panel, through reset or openPanel or
 * directly. The cover is shown while something is raised, so a tap or a downward swipe on it
 * brings everything back through tapToReturnKeyboard. Typed text leaves only through the onSend
 * hook; picked pictures stay on screen as thumbnails.
 */
#include "chat/plain/ChatView.h"

#include "platform/foundation/Log.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/text/Label.h"
#include "platform/ui/views/Animation.h"

namespace haldren {

namespace {

// The moving container: taller than what shows of it, it takes no touch of
// its own, so the extras panel below its bottom part stays reachable.
class PassThroughView : public ui::View {
 public:
  using ui::View::View;
  // A hit on this view itself returns null, so the touch goes to whatever lies beneath; hits on
  // its subviews are returned as usual.
  ui::ViewPtr hitTest(ui::Point point) override {
    auto hit = ui::View::hitTest(point);
    return hit.get() == this ? nullptr : hit;
  }
};

}  // namespace

ChatView::Geometry ChatView::ownGeometry(double width, double height) {
  // For a 375 by 667 frame: the table is 617 high, the bar sits at 617, the closed panel at 667
  // (just past the bottom) and the open panel at 667 - 150 = 517.
  return {width, height, height - kBarHeight, height - kBarHeight, height, height - kPanelHeight};
}

ChatView::ChatView(const ui::Rect& frame)
    : ChatView(frame, ownGeometry(frame.width(), frame.height())) {}

ChatView::ChatView(const ui::Rect& frame, const Geometry& geometry)
    : ui::View(frame), geometry_(geometry) {
  // The observer captures a weak pointer, so a notification arriving after destruction does
  // nothing; the destructor also removes the observer.
  const ui::Weak<ChatView> weak(this);
  // Only will-show is observed; lowering the layout is always done by this view's own actions.
  sys::NotificationCenter::standard().addObserver(this, ui::kKeyboardWillShowNotification,
                                                  [weak](const sys::Notification& notification) {
                                                    if (auto* self = weak.get())
                                                      self->keyboardWillShow(notification);
                                                  });
  setUserInteractionEnabled(true);
  createViews();
}

ChatView::~ChatView() {
  sys::NotificationCenter::standard().removeObserver(this);
}

std::shared_ptr<ui::Button> ChatView::panelButton(double x, const std::string& picture,
                                                  const std::string& title) {
  // Each panel button is 60 by 80 and sits 35 points below the panel's top, with its picture above
  // a 20-point title.
  auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(x, 35, 60, 80));
  auto image = std::make_shared<ui::ImageView>(ui::Rect(5, 5, 50, 50));
  image->setImage(ui::Image::named(picture));
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 60, 60, 20));
  label->setFont(ui::Font::system(12));
  label->setTextColor(ui::Color::gray());
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setText(title);
  button->addSubview(image);
  button->addSubview(label);
  return button;
}

void ChatView::createViews() {
  const double width = geometry_.width;
  const double height = geometry_.height;
  // totalView spans the whole frame. Moving it up by y uncovers y points at the bottom, where the
  // panel opens.
  totalView_ = std::make_shared<PassThroughView>(ui::Rect(0, 0, width, height));
  table_ = std::make_shared<ChatTableView>(ui::Rect(0, 0, width, geometry_.tableHeight));

  // The cover spans what shows: the table and the bar.
  backView_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, geometry_.barY + kBarHeight));
  // The cover stays hidden until the keyboard or the panel is raised.
  backView_->setHidden(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(this, &ChatView::tapToReturnKeyboard);
  backView_->addGestureRecognizer(tap);
  auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
  swipe->setDirection(ui::SwipeDirection::Down);
  swipe->addTarget(this, &ChatView::tapToReturnKeyboard);
  backView_->addGestureRecognizer(swipe);

  bottomView_ = std::make_shared<ui::View>(ui::Rect(0, geometry_.barY, width, kBarHeight));
  bottomView_->setBackgroundColor(ui::Color::white(0.96));
  leftButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(10, 10, 30, 30));
  leftButton_->setBackgroundImage(ui::Image::named("话筒.png"));
  // The selected state, set in voice mode, swaps the button's picture.
  leftButton_->setBackgroundImage(ui::Image::named("键盘.png"), ui::ControlState::Selected);
  leftButton_->addTarget(this, &ChatView::leftButtonAction, ui::ControlEvent::TouchUpInside);
  // The text field and the sound button share one frame; leftButtonAction and leaveVoiceMode keep
  // exactly one of them visible.
  textView_ = std::make_shared<ui::TextView>(ui::Rect(50, 5, width - 100, 40));
  textView_->setFont(ui::Font::system(15));
  textView_->setBorderWidth(0.5);
  textView_->setBorderColor(ui::Color::black());
  textView_->setCornerRadius(3);
  textView_->setDelegate(ui::Weak<ui::TextViewDelegate>(this));
  soundButton_ =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(50, 5, width - 100, 40));
  soundButton_->setTitle("按住 说话");
  soundButton_->setTitleColor(ui::Color::black());
  soundButton_->setTitle("松开 结束", ui::ControlState::Highlighted);
  soundButton_->setTitleColor(ui::Color::gray(), ui::ControlState::Highlighted);
  soundButton_->setCornerRadius(5);
  soundButton_->setBorderWidth(0.5);
  soundButton_->setBorderColor(ui::Color::black());
  soundButton_->setHidden(true);
  rightButton_ =
      std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(width - 40, 10, 30, 30));
  rightButton_->setBackgroundImage(ui::Image::named("另一个加号.png"));
  rightButton_->addTarget(this, &ChatView::rightButtonAction, ui::ControlEvent::TouchUpInside);
  // The send button starts with an empty frame, so it is invisible until textViewDidChange sizes
  // it for non-empty text.
  sendButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect());
  sendButton_->setBackgroundColor(ui::Color::orange());
  sendButton_->setTitle("发送");
  sendButton_->setTitleColor(ui::Color::whiteColor());
  sendButton_->titleLabel()->setFont(ui::Font::system(13));
  sendButton_->setCornerRadius(5);
  sendButton_->setClipsToBounds(true);
  sendButton_->addTarget(this, &ChatView::sendButtonAction, ui::ControlEvent::TouchUpInside);
  for (const ui::ViewPtr& view :
       {ui::ViewPtr(leftButton_), ui::ViewPtr(textView_), ui::ViewPtr(soundButton_),
        ui::ViewPtr(rightButton_), ui::ViewPtr(sendButton_)}) {
    bottomView_->addSubview(view);
  }

  // The panel starts zero high at panelY and clips its buttons, so they stay hidden until
  // openPanel grows it to 150 points.
  anotherView_ = std::make_shared<ui::View>(ui::Rect(0, geometry_.panelY, width, 0));
  anotherView_->setBackgroundColor(ui::Color::white(0.96));
  anotherView_->setClipsToBounds(true);
  auto line = std::make_shared<ui::View>(ui::Rect(0, 0, width, 0.5));
  line->setBackgroundColor(ui::Color::black());
  anotherView_->addSubview(line);
  photoButton_ = panelButton(width * 0.5 - 80, "照相机.png", "拍照");
  photoButton_->addTarget(this, &ChatView::photoButtonAction, ui::ControlEvent::TouchUpInside);
  pictureButton_ = panelButton(width * 0.5 + 20, "图库", "图片");
  pictureButton_->addTarget(this, &ChatView::pictureButtonAction, ui::ControlEvent::TouchUpInside);
  anotherView_->addSubview(photoButton_);
  anotherView_->addSubview(pictureButton_);

  // The panel is added first so that it lies beneath totalView. The pass-through container lets
  // touches reach the part that totalView's rise uncovers.
  addSubview(anotherView_);
  addSubview(totalView_);
  totalView_->addSubview(table_);
  totalView_->addSubview(backView_);
  totalView_->addSubview(bottomView_);
}

// --- moving the input area ----------------------------------------------------------

void ChatView::reset() {
  // The geometry is copied into the animation block, so the block does not read geometry_ when it
  // runs.
  const Geometry g = geometry_;
  ui::animate(kAnimation, [this, g] {
    totalView_->setFrame({0, 0, g.width, g.height});
    anotherView_->setFrame({0, g.panelY, g.width, 0});
  });
}

void ChatView::openPanel() {
  const Geometry g = geometry_;
  ui::animate(kAnimation, [this, g] {
    // With the 667-point example: totalView sits at -150, so the bar spans 467 to 517, and the
    // panel fills 517 to 667 directly under it.
    totalView_->setFrame({0, -kPanelHeight, g.width, g.height});
    anotherView_->setFrame({0, g.panelOpenY, g.width, kPanelHeight});
  });
}

void ChatView::keyboardWillShow(const sys::Notification& notification) {
  backView_->setHidden(false);
  isKeyboardShow_ = true;
  // The layout rises by exactly the keyboard's final height, taken from the notification's end
  // frame.
  const double keyboard = ui::Keyboard::endFrame(notification).height();
  const Geometry g = geometry_;
  ui::animate(kAnimation, [this, g, keyboard] {
    totalView_->setFrame({0, -keyboard, g.width, g.height});
  });
}

bool ChatView::shouldChangeText(ui::TextView&, ui::TextRange, const std::string& text) {
  // Any text other than a lone newline is accepted, including pasted text that contains newlines
  // among other characters.
  if (text != "\n") return true;
  // The return key closes the keyboard; it neither sends nor breaks a line.
  isKeyboardShow_ = false;
  textView_->resignFirstResponder();
  reset();
  return false;
}

// This clears the keyboard and panel flags but leaves voice mode as it is.
void ChatView::tapToReturnKeyboard() {
  backView_->setHidden(true);
  isKeyboardShow_ = false;
  isAnotherViewShow_ = false;
  textView_->resignFirstResponder();
  reset();
}

void ChatView::leaveVoiceMode() {
  isSound_ = false;
  textView_->setHidden(false);
  soundButton_->setHidden(true);
  leftButton_->setSelected(false);
}

void ChatView::leftButtonAction() {
  if (isSound_) {
    leaveVoiceMode();
    // Leaving voice mode focuses the field, and the resulting will-show notification raises the
    // layout.
    textView_->becomeFirstResponder();
    return;
  }
  isSound_ = true;
  textView_->setHidden(true);
  soundButton_->setHidden(false);
  leftButton_->setSelected(true);
  // Entering voice mode drops the keyboard and closes the panel through tapToReturnKeyboard.
  tapToReturnKeyboard();
}

void ChatView::rightButtonAction() {
  if (isAnotherViewShow_) {
    isAnotherViewShow_ = false;
    // The cover is hidden even when the keyboard is about to return, because keyboardWillShow
    // shows it again.
    backView_->setHidden(true);
    if (isKeyboardShow_) {
      // The keyboard flag was kept while the panel was open, so this brings the keyboard back
      // instead of lowering the layout.
      textView_->becomeFirstResponder();
    } else {
      reset();
    }
    return;
  }
  if (isKeyboardShow_) {
    isAnotherViewShow_ = true;
    backView_->setHidden(false);
    // Resigning alone does not lower totalView; openPanel then moves it to the panel position.
    textView_->resignFirstResponder();  // the flag stays: the panel's button brings it back
    openPanel();
    return;
  }
  // Opening the panel from voice mode brings back the text field without focusing it.
  if (isSound_) leaveVoiceMode();
  isAnotherViewShow_ = true;
  backView_->setHidden(false);
  openPanel();
}

void ChatView::textViewDidChange(ui::TextView& textView) {
  if (textView.text().empty()) {
    sendButton_->setFrame({});
  } else {
    // The send button, 40 wide at width - 45, covers the extras button (width - 40, 30 wide) while
    // there is text, since it was added after it.
    sendButton_->setFrame({geometry_.width - 45, 10, 40, 30});
  }
}

void ChatView::sendButtonAction() {
  // The layout is lowered before the hook check, so it comes down even when nothing is sent.
  backView_->setHidden(true);
  textView_->resignFirstResponder();
  const Geometry g = geometry_;
  ui::animate(kAnimation, [this, g] { totalView_->setFrame({0, 0, g.width, g.height}); });
  if (!onSend_) return;
  const std::string text = textView_->text();
  if (text.empty()) return;
  onSend_(text);
  // After the hook runs, the field and the send button are cleared here directly rather than
  // through textViewDidChange.
  textView_->setText("");
  sendButton_->setFrame({});
}

// --- pictures ----------------------------------------------------------------------

void ChatView::openPicker(ui::ImagePickerSourceType source) {
  // Without an owning view controller there is nowhere to present the picker, so nothing happens.
  auto owner = viewController();
  if (!owner) return;
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setSourceType(source);
  picker->setMediaTypes({ui::kMediaTypeImage});
  // This view is the picker's delegate, so the finish and cancel callbacks arrive here.
  picker->setPickerDelegate(ui::Weak<ui::ImagePickerControllerDelegate>(this));
  owner->presentViewController(picker, true);
}

void ChatView::photoButtonAction() {
  sys::Log::write("button1");
  // When no camera is available, the photo library opens instead.
  if (ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera)) {
    openPicker(ui::ImagePickerSourceType::Camera);
  } else {
    sys::Log::write("模拟器无法打开相机");
    openPicker(ui::ImagePickerSourceType::PhotoLibrary);
  }
}

void ChatView::pictureButtonAction() {
  sys::Log::write("button2");
  openPicker(ui::ImagePickerSourceType::PhotoLibrary);
}

void ChatView::imagePickerDidFinishPicking(ui::ImagePickerController& picker,
                                           const ui::ImagePickerInfo& info) {
  const ui::ImagePtr image = info.originalImage;
  // A zero-width image is skipped, which keeps the height calculation from dividing by zero.
  if (image && image->size().width > 0) {
    // Shown as a thumbnail 100 points wide at the top left corner; nothing
    // is sent.
    const ui::Size size = image->size();
    auto thumbnail =
        std::make_shared<ui::ImageView>(ui::Rect(0, 0, 100, 100 * size.height / size.width));
    thumbnail->setImage(image);
    // If the holder set by the owner is gone, the thumbnail goes on this view instead.
    if (auto holder = pictureHolder_.lock()) {
      holder->addSubview(thumbnail);
    } else {
      addSubview(thumbnail);
    }
  }
  // The picker is dismissed whether or not a thumbnail was added.
  picker.dismissViewController(true);
}

void ChatView::imagePickerDidCancel(ui::ImagePickerController& picker) {
  picker.dismissViewController(true);
}

}  // namespace haldren
