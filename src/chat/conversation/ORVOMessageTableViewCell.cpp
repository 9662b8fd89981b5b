/*
 * Lays out and drives one message row: avatar, bubble, unread dot, send-state marks, voice
 * duration and upload percent. setCellData binds a chat model and stops this cell's voice if the
 * row now shows another message. It then requests the avatar and sets frames
 * (updateFrameWithContentFrame) before the state-dependent visibility (layoutAllView). Taps go to
 * the delegate or start voice playback through the shared audio player, whose delegate is this
 * cell while its voice plays; the stop callback resets the icon and may chain to the next voice
 * after a delay. Async answers reach the cell through weak references and are dropped once it
 * shows another sender or message.
 */
#include "chat/conversation/ORVOMessageTableViewCell.h"

#include <cmath>

#include "chat/common/ImAvatars.h"
#include "chat/common/ORVOStringUtils.h"
#include "chat/conversation/ORVOSendMsgManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"
#include "platform/services/im/Im.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/Screen.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

using services::ChatContentKind;

ORVOMessageTableViewCell::ORVOMessageTableViewCell(ui::TableViewCellStyle style,
                                                   std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  setBackgroundColor(ui::Color::clear());

  headView_ = std::make_shared<ui::ImageView>(ui::Image::named(kDefaultAvatar));
  // Half the 46-point side, so the avatar is drawn as a circle.
  headView_->setCornerRadius(23);
  headView_->setClipsToBounds(true);
  headView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  messageContent_ = std::make_shared<ORVOMessageContentView>();
  addSubview(headView_);
  addSubview(messageContent_);

  readView_ = std::make_shared<ui::View>();
  readView_->setBackgroundColor(ui::Color::red());
  // An 8-point dot with radius 4: the red unread mark of a received voice.
  readView_->setCornerRadius(4);
  addSubview(readView_);

  sendFailView_ = std::make_shared<ui::ImageView>(ui::Image::named("fail05"));
  sendFailView_->setUserInteractionEnabled(true);
  addSubview(sendFailView_);

  circleView_ = std::make_shared<ui::ActivityIndicatorView>();
  circleView_->setBackgroundColor(ui::Color::clear());
  circleView_->setHidden(false);
  circleView_->setHidesWhenStopped(true);
  addSubview(circleView_);

  voiceTimeLabel_ = std::make_shared<ui::Label>();
  voiceTimeLabel_->setBackgroundColor(ui::Color::clear());
  voiceTimeLabel_->setFont(ui::Font::system(18));
  addSubview(voiceTimeLabel_);

  // Added inside the bubble, so the centre set in updateFrameWithContentFrame is in bubble
  // coordinates.
  percentLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, 50, 50));
  percentLabel_->setHidden(false);
  percentLabel_->setFont(ui::Font::system(18));
  percentLabel_->setTextAlignment(ui::TextAlignment::Center);
  percentLabel_->setTextColor(ui::Color::whiteColor());
  percentLabel_->setBackgroundColor(ui::Color::clear());
  messageContent_->addSubview(percentLabel_);

  messageContent_->setUserInteractionEnabled(true);
  messageContent_->addGestureRecognizer(
      std::make_shared<ui::TapGestureRecognizer>(this, &ORVOMessageTableViewCell::tapContent));
  headView_->setUserInteractionEnabled(true);
  auto avatarTap = std::make_shared<ui::TapGestureRecognizer>();
  avatarTap->addTarget(this, &ORVOMessageTableViewCell::pushPersonInfoCtlClick);
  headView_->addGestureRecognizer(avatarTap);
  auto failTap = std::make_shared<ui::TapGestureRecognizer>();
  failTap->addTarget(this, &ORVOMessageTableViewCell::reSendMessage);
  sendFailView_->addGestureRecognizer(failTap);
}

ORVOMessageTableViewCell::~ORVOMessageTableViewCell() {
  // Pending animation and next-voice timers are cancelled so neither fires for a destroyed cell.
  animation_.cancel();
  next_.cancel();
}

bool ORVOMessageTableViewCell::isOwn() const {
  return model_ && model_->message() && !model_->message()->received;
}

std::string ORVOMessageTableViewCell::messageId() const {
  return model_ && model_->message() ? model_->message()->messageId : std::string();
}

void ORVOMessageTableViewCell::setCellData(const ORVOChatModelPtr& model,
                                           ui::Weak<ORVOMessageCellDelegate> delegate,
                                           const ui::IndexPath& indexPath) {
  // The id bound before, to tell whether this call rebinds the cell to another message.
  const std::string before = messageId();
  model_ = model;
  // shownId_ tracks the bound message for upload reports that filter on it.
  shownId_->set(messageId());
  indexPath_ = indexPath;
  delegate_ = std::move(delegate);
  const services::ChatMessagePtr message = model_ ? model_->message() : nullptr;
  if (!message) return;
  // A cell bound to another message stops the voice it was playing.
  if (isPlaying_ && before != message->messageId) {
    auto& player = ORVOAudioPlayerHelper::shareInstance();
    // The player is stopped only if this cell is its delegate; another row's playback is left
    // alone.
    if (player.hasDelegate(this)) {
      player.stopAudio();
      player.setDelegate(nullptr);
    }
    resetVoice();
  }
  if (message->sender) {
    ui::Weak<ORVOMessageTableViewCell> weak(this);
    ImAvatars::shared().userAvatar(
        message->sender->userName, ImAvatars::sideOf(*headView_),
        [weak](ui::ImagePtr image, const std::string& userName,
               const std::optional<services::ImError>& error) {
          ORVOMessageTableViewCell* self = weak.get();
          if (!self) return;
          if (error) {
            sys::Log::write("Action -- get thumbavatar fail");
            self->headView_->setImage(ui::Image::named(kDefaultAvatar));
            return;
          }
          const auto& shown = self->model_ ? self->model_->message() : nullptr;
          // A reused cell may have moved on to another sender by the time the avatar arrives; such
          // an answer is dropped.
          if (!shown || !shown->sender || shown->sender->userName != userName) {
            sys::Log::write("该头像是异步乱序的头像");
            return;
          }
          self->headView_->setImage(image ? image : ui::Image::named(kDefaultAvatar));
        });
  }
  // Shown for a received message whose played flag is not 1; layoutAllView also hides it for every
  // kind but voice.
  readView_->setHidden(message->played == 1 || !message->received);
  updateFrameWithContentFrame(model_->contentSize());
  layoutAllView();
}

void ORVOMessageTableViewCell::updateFrameWithContentFrame(ui::Size size) {
  const double w = size.width, h = size.height;
  const double W = ui::Screen::main().bounds().width();
  const bool voice = model_ && model_->contentKind() == ChatContentKind::Voice;
  if (!isOwn()) {
    headView_->setFrame(ui::Rect(5, 0, 46, 46));
    messageContent_->setFrame(ui::Rect(51, 0, w, h));
    readView_->setFrame(ui::Rect(51 + w + 10, 5, 8, 8));
    voiceTimeLabel_->setFrame(ui::Rect(51 + w + 10, h / 2 - 8, 35, 17));
    const ui::Rect mark(51 + w + (voice ? 15 : 10), h / 2 - 8, 17, 15);
    circleView_->setFrame(mark);
    sendFailView_->setFrame(mark);
    // Nudged 5 points away from the content view's wider text inset: right for received, left for
    // own.
    percentLabel_->setCenter({w / 2 + 5, h / 2});
  } else {
    headView_->setFrame(ui::Rect(W - 51, 0, 46, 46));
    // On a 375-wide screen a 200-wide own bubble starts at x 124: the dot at 114, the duration
    // label at 79, and the mark at 104, or at 59 for a voice so it clears the label.
    const double x = W - 51 - w;
    messageContent_->setFrame(ui::Rect(x, 0, w, h));
    readView_->setFrame(ui::Rect(x - 10, 5, 8, 8));
    voiceTimeLabel_->setFrame(ui::Rect(x - 45, h / 2 - 8, 35, 17));
    const ui::Rect mark(x - (voice ? 65 : 20), h / 2 - 8, 17, 15);
    circleView_->setFrame(mark);
    sendFailView_->setFrame(mark);
    percentLabel_->setCenter({w / 2 - 5, h / 2});
  }
  // Called after the bubble's frame is set, because the content view lays out its children from
  // that frame.
  if (model_) messageContent_->setMessageContentWith(model_->message());
}

void ORVOMessageTableViewCell::layoutAllView() {
  const services::ChatMessagePtr message = model_ ? model_->message() : nullptr;
  if (!message) return;
  const bool image = message->contentKind == ChatContentKind::Image;
  if (services::isSendingStatus(message->status)) {
    circleView_->startAnimating();
    sendFailView_->setHidden(true);
    percentLabel_->setHidden(false);
    // A picture being sent is shown half transparent until its state changes.
    messageContent_->setAlpha(image ? 0.5 : 1.0);
    // Only picture messages get a progress handler; addUpLoadHandler returns for other kinds.
    addUpLoadHandler();
  } else if (services::isFailedStatus(message->status)) {
    circleView_->stopAnimating();
    // Only an own failed message offers the tap-to-resend mark.
    sendFailView_->setHidden(message->received);
    messageContent_->setAlpha(1.0);
  } else {
    circleView_->stopAnimating();
    sendFailView_->setHidden(true);
    percentLabel_->setHidden(true);
    messageContent_->setAlpha(1.0);
  }

  if (message->contentKind != ChatContentKind::Voice) readView_->setHidden(true);
  // A bubble reused from an unknown-content row loses its red background.
  messageContent_->setBackgroundColor(std::nullopt);
  switch (message->contentKind) {
    case ChatContentKind::Unknown:
      messageContent_->setBackgroundColor(ui::Color::red());
      messageContent_->textContent()->setText(ORVOChatModel::kUnknownContentText);
      break;
    case ChatContentKind::Text:
      percentLabel_->setHidden(true);
      readView_->setHidden(true);
      voiceTimeLabel_->setHidden(true);
      break;
    case ChatContentKind::Image:
      readView_->setHidden(true);
      voiceTimeLabel_->setHidden(true);
      break;
    case ChatContentKind::Voice:
      percentLabel_->setHidden(true);
      voiceTimeLabel_->setHidden(false);
      // A duration of 12 reads "12''".
      voiceTimeLabel_->setText(std::to_string(message->voiceDuration) + "''");
      // The text hugs the bubble: the label stands right of a received bubble and left of an own
      // one.
      voiceTimeLabel_->setTextAlignment(message->received ? ui::TextAlignment::Left
                                                          : ui::TextAlignment::Right);
      break;
    default:
      break;
  }
}

void ORVOMessageTableViewCell::addUpLoadHandler(bool resent) {
  const services::ChatMessagePtr message = model_ ? model_->message() : nullptr;
  if (!message || message->contentKind != ChatContentKind::Image) return;
  // The client reports from its upload thread: the handler only moves to the
  // main loop, where the row is read, and does nothing once the cell is gone.
  // A picture sent again also has a report of another message than the
  // row's dropped there, before the move.
  std::shared_ptr<ShownId> shown;
  // shown stays null for a first send, leaving the id test to showUploadProgress on the main loop.
  if (resent) {
    shownId_->set(message->messageId);
    shown = shownId_;
  }
  ui::Weak<ORVOMessageTableViewCell> weak(this);
  message->uploadProgress.set([weak, shown](float fraction, const std::string& id) {
    if (shown && !shown->is(id)) return;
    sys::RunLoop::main().post([weak, fraction, id] {
      if (auto* self = weak.get()) self->showUploadProgress(fraction, id);
    });
  });
}

void ORVOMessageTableViewCell::showUploadProgress(float fraction, const std::string& id) {
  // A report without an id, or for a message the cell no longer shows, is ignored.
  if (id.empty() || id != messageId()) return;
  // Truncated, not rounded: 0.456 shows as "45%".
  const float percent = fraction * 100.0f;
  percentLabel_->setText(std::to_string(static_cast<int>(percent)) + "%");
}

void ORVOMessageTableViewCell::tapContent(ui::GestureRecognizer&) {
  const services::ChatMessagePtr message = model_ ? model_->message() : nullptr;
  if (!message) return;
  if (message->contentKind == ChatContentKind::Voice) {
    playVoice();
  } else if (message->contentKind == ChatContentKind::Image) {
    // A picture whose download failed only logs and starts the spinner; the delegate is not told.
    if (message->status == services::kChatStatusDownloadFailed) {
      sys::Log::write("正在下载缩略图");
      circleView_->startAnimating();
      return;
    }
    // The delegate gets the bubble view and the cell along with the row's index path.
    if (auto* d = delegate_.get()) d->tapPicture(indexPath_, messageContent_, *this);
  }
}

void ORVOMessageTableViewCell::pushPersonInfoCtlClick() {
  if (auto* d = delegate_.get()) d->selectHeadView(model_);
}

void ORVOMessageTableViewCell::reSendMessage() {
  // alertViewClickedButton acts only on index 1, the button listed after the cancel title.
  ui::AlertView::show("", kResendQuestion, ui::Weak<ui::AlertViewDelegate>(this), "取消", {"确定"});
}

void ORVOMessageTableViewCell::alertViewClickedButton(ui::AlertView&, int index) {
  if (index != 1) return;
  const services::ChatMessagePtr message = model_ ? model_->message() : nullptr;
  if (!message) return;
  // Sent again in the conversation the screen shows now; without one the
  // failure mark stays.
  const auto conversation = conversation_ ? conversation_() : std::nullopt;
  if (!conversation) return;
  sendFailView_->setHidden(true);
  circleView_->setHidden(false);
  circleView_->startAnimating();
  const bool image = message->contentKind == ChatContentKind::Image;
  messageContent_->setAlpha(image ? 0.5 : 1.0);
  // A picture goes through the send manager after a resend handler is attached; other kinds are
  // sent at once and the row is laid out again from the message's status.
  if (image) {
    addUpLoadHandler(true);
    ORVOSendMsgManager::ins().addMessage(message, *conversation);
  } else {
    services::Im::client().sendMessage(conversation->conversationId(), message);
    layoutAllView();
  }
}

void ORVOMessageTableViewCell::playVoice() {
  sys::Log::write("Action - playVoice");
  const services::ChatMessagePtr message = model_ ? model_->message() : nullptr;
  if (!message || message->contentKind != ChatContentKind::Voice) return;
  // Cleared here; the delegate's getContinuePlay runs next, and didAudioPlayerStopPlay chains only
  // if the flag is set by then.
  continuePlayer_ = false;
  if (auto* d = delegate_.get()) d->getContinuePlay(*this, indexPath_);
  readView_->setHidden(true);
  // The played flag is set locally and reported once, with the conversation id rebuilt from the
  // message's kind and target.
  if (message->played != 1) {
    message->played = 1;
    services::ChatConversation conversation;
    conversation.kind = message->conversationKind;
    conversation.targetId = message->targetId;
    services::Im::client().markPlayed(ORVOStringUtils::conversationIdWithConversation(conversation),
                                      message->messageId);
  }

  ui::Weak<ORVOMessageTableViewCell> weak(this);
  services::Im::client().fetchVoice(
      message, [weak, message](const std::string& data, const std::string&,
                               const std::optional<services::ImError>& error) {
        ORVOMessageTableViewCell* self = weak.get();
        // Dropped when the cell is gone or now shows another message.
        if (!self || !self->model_ || self->model_->message() != message) return;
        if (error) {
          self->AlertInCurrentViewWithString(kVoiceFailedText);
          return;
        }
        auto& player = ORVOAudioPlayerHelper::shareInstance();
        // The playing test runs when the data arrives, so a second tap on a playing voice still
        // fetches before stopping it.
        if (self->isPlaying_) {
          // A tap on the voice that plays stops it.
          self->continuePlayer_ = false;
          player.stopAudio();
          player.setDelegate(nullptr);
          self->resetVoice();
          return;
        }
        self->index_ = 0;
        if (player.isPlaying()) {
          player.stopAudio();  // the other row hears its stop and resets itself
          player.setDelegate(nullptr);
        }
        player.setDelegate(ui::Weak<ORVOAudioPlayerHelperDelegate>(self));
        self->isPlaying_ = true;
        // Data the player cannot play ends at once with the stop event.
        player.managerAudioWithData(data, true);
        self->changeVoiceImage();
      });
}

void ORVOMessageTableViewCell::changeVoiceImage() {
  if (!isPlaying_) return;
  const bool received = model_ && model_->message() && model_->message()->received;
  const std::string base = received ? "ReceiverVoiceNodePlaying00" : "SenderVoiceNodePlaying00";
  // Cycles four frames: index 5 shows "ReceiverVoiceNodePlaying001" on the received side.
  messageContent_->voiceConent()->setImage(ui::Image::named(base + std::to_string(index_ % 4)));
  ++index_;
  // Re-arms itself each step until isPlaying_ is cleared; resetVoice cancels the pending step.
  animation_ = sys::RunLoop::main().after(
      kAnimationStep, ui::weakCall(this, &ORVOMessageTableViewCell::changeVoiceImage));
}

void ORVOMessageTableViewCell::resetVoice() {
  animation_.cancel();
  isPlaying_ = false;
  index_ = 0;
  // With no model or message, the received-side icon is shown.
  const bool received = !model_ || !model_->message() || model_->message()->received;
  messageContent_->voiceConent()->setImage(
      ui::Image::named(received ? "ReceiverVoiceNodePlaying.png" : "SenderVoiceNodePlaying.png"));
}

void ORVOMessageTableViewCell::prepare() {
  if (auto* d = delegate_.get()) d->successionalPlayVoice(*this, indexPath_);
}

void ORVOMessageTableViewCell::didAudioPlayerStopPlay(services::AudioPlayer*) {
  auto& player = ORVOAudioPlayerHelper::shareInstance();
  const bool atEnd = player.stoppedAtEnd();
  if (player.hasDelegate(this)) player.setDelegate(nullptr);
  resetVoice();
  // Only a voice that played to its end goes on to the next one.
  const bool chain = continuePlayer_ && atEnd;
  continuePlayer_ = false;
  if (!chain) return;
  // The next voice is asked for after kNextVoiceDelay; the destructor cancels the wait if the cell
  // goes first.
  next_ = sys::RunLoop::main().after(kNextVoiceDelay,
                                     ui::weakCall(this, &ORVOMessageTableViewCell::prepare));
}

void ORVOMessageTableViewCell::AlertInCurrentViewWithString(const std::string& text) {
  // Shown through ProgressIndicator with no view given.
  ProgressIndicator::showMessage(text, nullptr);
}

}  // namespace haldren
