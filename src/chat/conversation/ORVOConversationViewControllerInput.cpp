// The conversation screen's input side: the input bar riding on the
// keyboard, the extras panel below it, the bar growing with its text, and
// what the member sends from them (text, pictures from the album, the camera
// or the pasteboard, and voice recorded while the talk button is held).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "chat/common/ORVOStringUtils.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/conversation/ORVOFileManager.h"
#include "chat/conversation/ORVOSendMsgManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/services/PhotoLibrary.h"
#include "platform/services/im/Im.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/text/Keyboard.h"
#include "platform/ui/views/Animation.h"
#include "platform/ui/views/Screen.h"
#include "shell/base/ScreenRegistry.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

namespace {

// Counts up from 1 across every screen made in this process, so each screen's paste tag differs
// from those of the screens made before it.
std::uint64_t nextPasteTarget() {
  static std::uint64_t counter = 0;
  return ++counter;
}

}  // namespace

// Null when the container is missing or is not an ORVOToolBarContainer; moreView below follows the
// same rule for the extras panel.
std::shared_ptr<ORVOToolBar> ORVOConversationViewController::toolBar() const {
  auto container = std::dynamic_pointer_cast<ORVOToolBarContainer>(toolBarContainer_);
  return container ? container->toolbar() : nullptr;
}

std::shared_ptr<ORVOMoreView> ORVOConversationViewController::moreView() const {
  auto container = std::dynamic_pointer_cast<ORVOMoreViewContainer>(moreViewContainer_);
  return container ? container->moreView() : nullptr;
}

// The paste tag is made before the bar is wired, so the field is tagged with this screen's own
// value. The bar and panel get weak references to this screen, and either step is skipped when its
// view is not there.
void ORVOConversationViewController::setupInputViews() {
  pasteTarget_ = "conversation-screen-" + std::to_string(nextPasteTarget());
  if (auto bar = toolBar()) {
    bar->setDelegate(ui::Weak<SendMessageDelegate>(this));
    bar->textView()->setPasteTarget(pasteTarget_);
  }
  if (auto panel = moreView()) {
    panel->setDelegate(ui::Weak<AddBtnDelegate>(this));
  }
}

bool ORVOConversationViewController::answers(SendMessageDelegate::Operation op) const {
  using Op = SendMessageDelegate::Operation;
  // Everything but the two operations nothing here does.
  return op != Op::startRecordVoice && op != Op::playVoice;
}

// Every operation of the extras panel is answered.
bool ORVOConversationViewController::answers(AddBtnDelegate::Operation) const {
  return true;
}

// --- the input area -------------------------------------------------------------

void ORVOConversationViewController::setToolBarAndMoreView(double moreHeight, bool animated,
                                                           double duration,
                                                           std::function<void()> landed) {
  // Without animation the height is set and `landed` runs before this returns.
  if (!animated) {
    setMoreViewHeight(moreHeight);
    if (landed) landed();
    return;
  }
  // The height changes inside the animation block. `landed` runs from the completion whatever its
  // finished flag is, so an interrupted animation still calls it.
  ui::animate(
      duration,
      ui::whileAlive(this, ui::keepAlive, [this, moreHeight] { setMoreViewHeight(moreHeight); }),
      [landed = std::move(landed)](bool) {
        if (landed) landed();
      });
}

// The area is marked raised and the panel takes the keyboard's end height, so the bar rides on top
// of the keyboard.
void ORVOConversationViewController::inputKeyboardWillShow(const sys::Notification& notification) {
  barBottomFlag_ = false;
  const ui::Rect end = ui::Keyboard::endFrame(notification);
  // The list is shorter only once the keyboard's animation lands: the
  // newest row is brought into sight again then, not left under the keyboard.
  setToolBarAndMoreView(end.height(), true, ui::Keyboard::duration(notification),
                        ui::whileAlive(this, ui::keepAlive, [this] {
                          // The newest row is scrolled to again only if the area is still raised
                          // when the animation lands; if it was lowered meanwhile, the row stays
                          // where it is.
                          if (moreViewHeight_ > 0) scrollToEnd();
                        }));
  // An immediate scroll as well, so the list starts moving with the keyboard rather than after it.
  scrollToEnd();
}

// The panel shrinks to 0 over the keyboard's own duration and the list jumps to its bottom without
// animation; barBottomFlag_ is left as it is.
void ORVOConversationViewController::inputKeyboardWillHide(const sys::Notification& notification) {
  setToolBarAndMoreView(0, true, ui::Keyboard::duration(notification));
  scrollToBottomAnimated(false);
}

// The keyboard is dismissed first, then the panel opens to kMoreViewHeight over 0.25 seconds and
// the bar switches to text mode.
void ORVOConversationViewController::pressMoreBtnClick(ui::Button&) {
  barBottomFlag_ = false;
  auto bar = toolBar();
  if (bar) bar->textView()->resignFirstResponder();
  setToolBarAndMoreView(kMoreViewHeight, true, 0.25);
  if (bar) bar->switchToolbarToTextMode();
  scrollToBottomAnimated(false);
}

void ORVOConversationViewController::noPressmoreBtnClick(ui::Button&) {
  // The keyboard comes up and takes the panel's place.
  if (auto bar = toolBar()) bar->textView()->becomeFirstResponder();
}

void ORVOConversationViewController::dropToolBar() {
  lowerInputArea(true);
}

void ORVOConversationViewController::dropToolBarNoAnimate() {
  lowerInputArea(false);
}

// Shared by both lowering paths. The remembered field height is reset to 31, so the next growth is
// measured from that value, and the edit callbacks, which measure only when it is 0, keep it.
void ORVOConversationViewController::lowerInputArea(bool animated) {
  barBottomFlag_ = true;
  previousTextViewContentHeight_ = 31;
  if (auto bar = toolBar()) bar->addButton()->setSelected(false);
  table_->reloadData();
  setToolBarAndMoreView(0, animated, 0.3);
}

// Dismissing the keyboard and lowering both bring the panel height to 0, so the area ends lowered
// either way.
void ORVOConversationViewController::tapClick() {
  if (auto bar = toolBar()) bar->textView()->resignFirstResponder();
  dropToolBar();
}

// The bar goes back to its single-row height of kToolBarHeight before the area is lowered.
void ORVOConversationViewController::pressVoiceBtnToHideKeyBoard() {
  if (auto bar = toolBar()) bar->textView()->resignFirstResponder();
  setToolBarHeight(kToolBarHeight);
  dropToolBar();
}

// Once the keyboard is raised, the field is measured again so the bar takes back the height its
// text needs.
void ORVOConversationViewController::switchToTextInputMode() {
  auto bar = toolBar();
  if (!bar) return;
  bar->textView()->becomeFirstResponder();
  layoutAndAnimateMessageInputTextView(*bar->textView());
}

void ORVOConversationViewController::inputTextViewWillBeginEditing(ORVOMessageTextView&) {
  textViewInputViewType_ = 1;
}

void ORVOConversationViewController::inputTextViewDidBeginEditing(ORVOMessageTextView& textView) {
  // A height of 0 means the field was never measured, so it is measured only once; after
  // lowerInputArea it is 31 and this does nothing.
  if (previousTextViewContentHeight_ == 0) {
    previousTextViewContentHeight_ = getTextViewContentH(textView);
  }
}

void ORVOConversationViewController::inputTextViewDidEndEditing(ORVOMessageTextView& textView) {
  if (previousTextViewContentHeight_ == 0) {
    previousTextViewContentHeight_ = getTextViewContentH(textView);
  }
}

// The draft is stored per conversation on every change; prepareTextMessage clears it when the text
// is sent.
void ORVOConversationViewController::inputTextViewDidChange(ORVOMessageTextView& textView) {
  if (conversation_) ORVOSendMsgManager::ins().updateConversation(*conversation_, textView.text());
}

// On system version 7 or later the fitted height is rounded up, so 33.2 gives 34; earlier versions
// use the content height.
double ORVOConversationViewController::getTextViewContentH(const ui::TextView& textView) const {
  if (ui::Device::current().systemVersionNumber() >= 7) {
    return std::ceil(textView.sizeThatFits(textView.frame().size).height);
  }
  return textView.contentSize().height;
}

// A worked case with a maximum of 100: prev 33 and h 52 give a change of 19; h 120 gives min(87,
// 67) = 67, which caps the field at the maximum; prev 52 and h 33 give -19. Growth is ignored once
// prev equals the maximum or the text is empty.
void ORVOConversationViewController::layoutAndAnimateMessageInputTextView(
    ORVOMessageTextView& textView) {
  const double maxH = ORVOToolBar::maxHeight();
  const double h = getTextViewContentH(textView);
  const double prev = previousTextViewContentHeight_;
  double change = 0;
  if (h < prev) {
    change = std::min(h - prev, maxH - prev);
  } else if (prev != maxH && !textView.text().empty()) {
    change = std::min(h - prev, maxH - prev);
  }
  // The bar takes the text's height in the system font at 17 points, capped at the maximum, plus
  // 16. The remembered height becomes h, capped the same way.
  if (change != 0) {
    ui::animate(0.25, ui::whileAlive(this, ui::keepAlive, [this, change] {
                  scrollToBottomAnimated(false);
                  if (auto bar = toolBar()) bar->adjustTextViewHeightBy(change);
                }));
    const double textHeight = ORVOStringUtils::stringSizeWithWidthString(
                                  textView.text(), textView.frame().width(), ui::Font::system(17))
                                  .height;
    setToolBarHeight(std::min(maxH, textHeight) + 16);
    previousTextViewContentHeight_ = std::min(h, maxH);
  }
  if (previousTextViewContentHeight_ == maxH) {
    // Grown to the most: the field scrolls so its last line stays in view.
    ui::Weak<ui::TextView> field(&textView);
    // The offset is set a moment later, after the resize above. For example, h 140 with bounds of
    // 100 gives an offset of 40, and it is never below 0. A field that is gone by then is skipped.
    sys::RunLoop::main().after(0.01, [field, h] {
      if (auto* f = field.get())
        f->setContentOffset({0, std::max(0.0, h - f->bounds().height())}, true);
    });
  }
}

// --- text -----------------------------------------------------------------------

void ORVOConversationViewController::sendText(const std::string& text) {
  prepareTextMessage(text);
}

// Empty text, or no conversation, sends nothing. The draft is cleared, the client sends the
// message, and then its row is appended at the bottom.
void ORVOConversationViewController::prepareTextMessage(const std::string& text) {
  if (text.empty() || !conversation_) return;
  ORVOSendMsgManager::ins().updateConversation(*conversation_, std::string());
  auto message = services::ChatMessage::textMessage(text);
  services::Im::client().sendMessage(conversationId(), message);
  appendMessageRow(message);
}

// --- pictures -------------------------------------------------------------------

services::ChatMessagePtr ORVOConversationViewController::pictureMessage(const ui::ImagePtr& image) {
  // A null image gives null. The check is >=, so a picture exactly 720 points wide is also
  // normalized and scaled; a 1440-point picture becomes 720.
  if (!image) return nullptr;
  ui::ImagePtr sent = image;
  if (image->size().width >= kMaxImageWidth)
    sent = image->normalized()->scaledToWidth(kMaxImageWidth);
  const std::string png = sent ? sent->pngData() : std::string();
  if (png.empty()) return nullptr;
  auto message = services::ChatMessage::imageMessage(png);
  // The pixel size is taken from the image actually sent, so it can differ from the point width by
  // the image's scale.
  message->imageWidth = sent->pixelWidth();
  message->imageHeight = sent->pixelHeight();
  return message;
}

void ORVOConversationViewController::prepareImageMessage(const ui::ImagePtr& image) {
  if (!image || !conversation_) return;
  auto message = pictureMessage(image);
  if (!message) return;
  // The row needs an id and a time; the queue hands the picture to the
  // client at once (to file it, or to fail it without a login), which gives
  // it the client's before the row is added.
  message->timestamp = static_cast<std::int64_t>(sys::CalendarClock::now());
  // The prefix and a fresh UUID keep queued pictures apart from each other until the client gives
  // them its ids.
  message->messageId = "queued-" + ORVOFileManager::newUUID();
  ORVOSendMsgManager::ins().addMessage(message, *conversation_);
  appendMessageRow(message);
}

// Each photo goes through the same checks as a single picture, and one that cannot be encoded is
// skipped. The area is lowered once, without animation, after all of them.
void ORVOConversationViewController::selectedPhotoArray(ui::ViewController&,
                                                        const std::vector<ui::ImagePtr>& photos) {
  for (const auto& photo : photos) prepareImageMessage(photo);
  dropToolBarNoAnimate();
}

void ORVOConversationViewController::photoClick() {
  auto asked = std::make_shared<bool>(false);
  // Enumeration may report several times, so the shared `asked` flag lets only one report open the
  // picker. A failure shows the missing-album-permission alert instead.
  services::PhotoLibrary::client().enumerateGroups(
      services::AssetsGroupType::SavedPhotos,
      ui::whileAlive(
          this, ui::keepAlive,
          [this, asked](const services::AssetsGroup*) {
            // The first report opens the picker; later ones find it open.
            if (*asked || presentedViewController()) return;
            *asked = true;
            // If the registry does not know the class, nothing opens, and `asked` stays set, so
            // later reports of this enumeration open nothing either.
            auto picker = ScreenRegistry::create(kPhotoPickerClass);
            if (!picker) return;
            // Only a picker that accepts ORVOPhotoPickerReceiving gets this screen as the receiver
            // of its pictures.
            if (auto receiving = std::dynamic_pointer_cast<ORVOPhotoPickerReceiving>(picker)) {
              receiving->setPhotoDelegate(ui::Weak<ORVOPhotoPickerViewControllerDelegate>(this));
            }
            presentViewController(picker, true);
          }),
      [](const services::PhotoLibraryError&) {
        ui::AlertView::show(kNoAlbumTitle, kNoAlbumMessage, nullptr, "确定");
      });
}

void ORVOConversationViewController::cameraClick() {
  // Without a camera nothing happens. The picker takes still images only and shows its controls
  // and editing.
  if (!ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera)) return;
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setSourceType(ui::ImagePickerSourceType::Camera);
  picker->setMediaTypes({ui::kMediaTypeImage});
  picker->setShowsCameraControls(true);
  picker->setAllowsEditing(true);
  picker->setPickerDelegate(ui::Weak<ui::ImagePickerControllerDelegate>(this));
  presentViewController(picker, true);
}

void ORVOConversationViewController::imagePickerDidFinishPicking(ui::ImagePickerController& picker,
                                                                 const ui::ImagePickerInfo& info) {
  // A movie is refused: the picker closes and the refusal text is shown, and nothing is sent.
  if (info.mediaType == ui::kMediaTypeMovie) {
    picker.dismissViewController(true);
    ProgressIndicator::showMessage(kVideoRefusedText, view());
    return;
  }
  // The original image is the one sent. The area is lowered before the picker closes.
  prepareImageMessage(info.originalImage);
  dropToolBarNoAnimate();
  picker.dismissViewController(true);
}

void ORVOConversationViewController::imagePickerDidCancel(ui::ImagePickerController& picker) {
  picker.dismissViewController(true);
}

// --- voice ----------------------------------------------------------------------

std::string ORVOConversationViewController::getRecorderPath() const {
  // Named by the time to the millisecond on the 24-hour clock; a name taken
  // already gets a number, so no recording ever writes over another.
  const std::string stamp =
      sys::DateFormatter("yyyy-MM-dd-HH-mm-ss-SSS").stringFromDate(sys::CalendarClock::now());
  const std::filesystem::path documents = sys::AppHome::documents();
  std::filesystem::path path = documents / (stamp + "-MySound.ilbc");
  // For example, if the plain name exists, the "-2-" name is tried, then "-3-", and so on until a
  // free one is found.
  for (int n = 2; std::filesystem::exists(path); ++n) {
    path = documents / (stamp + "-" + std::to_string(n) + "-MySound.ilbc");
  }
  return path.string();
}

void ORVOConversationViewController::didStartRecordingVoiceAction() {
  startRecord();
}

void ORVOConversationViewController::didFinishRecordingVoiceAction() {
  finishRecorded();
}

void ORVOConversationViewController::didCancelRecordingVoiceAction() {
  cancelRecord();
}

// Dragging outside the button only changes the indicator's hint to release-to-cancel; the recorder
// keeps running.
void ORVOConversationViewController::didDragOutsideAction() {
  resumeRecord();
}

// Dragging back inside restores the normal hint.
void ORVOConversationViewController::didDragInsideAction() {
  pauseRecord();
}

void ORVOConversationViewController::startRecord() {
  if (isRecordingVoice()) return;
  // The flag is set before permission is asked, because the answer may arrive after the finger has
  // lifted. finishRecorded and cancelRecord clear it, so a late yes starts nothing.
  recordWanted_ = true;
  // Recording starts only from the member's yes, and only while the finger
  // is still on the button.
  ORVOToolBar::canRecord(ui::whileAlive(this, ui::keepAlive, [this](bool granted) {
    if (!granted || !recordWanted_ || isRecordingVoice()) return;
    // The recorder is made once and reused by later recordings, together with its 60-second limit
    // and its callbacks.
    if (!voiceRecordHelper_) {
      voiceRecordHelper_ = std::make_unique<services::VoiceRecorder>();
      voiceRecordHelper_->setMaxSeconds(kMaxRecordSeconds);
      voiceRecordHelper_->setMaxTimeCallback(ui::whileAlive(
          this, ui::keepAlive, [this](const services::VoiceRecorder::Result& result) {
            sys::Log::write("已经达到最大限制时间了，进入下一步的提示");
            // The recorder has stopped by itself: what it recorded is sent as
            // if the button had been released.
            recordWanted_ = false;
            stopHUD(false);
            sendRecorded(result);
          }));
      voiceRecordHelper_->setPeakPowerCallback(
          ui::whileAlive(this, ui::checkOnly, [this](double level) {
            if (voiceRecordHUD_) voiceRecordHUD_->setPeakPower(level);
          }));
    }
    // Each recording gets a fresh indicator; an older one still fading out is not cleared by its
    // own stopHUD call.
    voiceRecordHUD_ = std::make_shared<ui::RecordingIndicator>();
    voiceRecordHUD_->showInView(view());
    voiceRecordHelper_->start(getRecorderPath());
  }));
}

void ORVOConversationViewController::stopHUD(bool cancelled) {
  // The indicator is captured now, so the fade-out drop compares it with whatever indicator is
  // current when the fade ends.
  auto hud = voiceRecordHUD_;
  if (!hud) return;
  // The indicator goes once it has faded; a newer one stays.
  auto drop = ui::whileAlive(this, ui::checkOnly, [this, hud] {
    if (voiceRecordHUD_ == hud) voiceRecordHUD_.reset();
  });
  if (cancelled) {
    hud->cancel(drop);
  } else {
    hud->stop(drop);
  }
}

void ORVOConversationViewController::finishRecorded() {
  // The flag is cleared before the check, so a permission answer still pending starts nothing.
  recordWanted_ = false;
  if (!isRecordingVoice()) return;
  stopHUD(false);
  std::weak_ptr<ORVOConversationViewController> weak = weakSelf();
  // The result callback holds the screen weakly. If the screen is gone by then, the recording file
  // is deleted instead of sent.
  voiceRecordHelper_->stop([weak](const services::VoiceRecorder::Result& result) {
    if (auto self = weak.lock()) {
      self->sendRecorded(result);
    } else {
      // Nobody sends it any more.
      ORVOFileManager::deleteFile(result.path.string());
    }
  });
}

void ORVOConversationViewController::sendRecorded(const services::VoiceRecorder::Result& result) {
  // A recording the disk refused holds no voice: nothing goes (the
  // recorder logged why) and what is left of its file goes too. The member
  // is told as he is of a text the history refuses to file: the device
  // could not keep it.
  if (!result.saved) {
    ORVOFileManager::deleteFile(result.path.string());
    ProgressIndicator::hideAll(view(), true);
    ProgressIndicator::showMessage(
        ORVOStringUtils::errorText(services::ImError{services::kImErrorDatabaseInsert, {}}),
        view());
    return;
  }
  SendMessageWithVoice(result.path.string(), result.duration);
}

void ORVOConversationViewController::cancelRecord() {
  // Cancelling runs the indicator's cancel animation and cancels the recorder, and no result is
  // sent.
  recordWanted_ = false;
  if (!isRecordingVoice()) return;
  stopHUD(true);
  voiceRecordHelper_->cancel();
}

void ORVOConversationViewController::pauseRecord() {
  if (voiceRecordHUD_) voiceRecordHUD_->showNormalHint();
}

void ORVOConversationViewController::resumeRecord() {
  if (voiceRecordHUD_) voiceRecordHUD_->showReleaseToCancelHint();
}

void ORVOConversationViewController::SendMessageWithVoice(const std::string& path,
                                                          const std::string& duration) {
  // The duration is read as an integer number of seconds. For example, "0" is logged as too short
  // and "61" as too long, and neither is sent.
  const long n = static_cast<long>(sys::intValue(std::string_view(duration)));
  if (n < 1) {
    sys::Log::write("录音时长小于 0.5s");
    return;
  }
  if (n > static_cast<long>(kMaxRecordSeconds)) {
    sys::Log::write("录音时长大于 60s");
    return;
  }
  if (!conversation_) return;
  // The whole file is read into the message before it is deleted. The time row is added before the
  // message row, so the time sits above the message.
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto message = services::ChatMessage::voiceMessage(data, static_cast<int>(n));
  services::Im::client().sendMessage(conversationId(), message);
  auto model = modelWithMessage(message);
  addmessageShowTimeData(static_cast<double>(message->timestamp));
  ORVOFileManager::deleteFile(path);
  addMessage(model);
}

}  // namespace haldren
