#pragma once
// The row of one text, image or voice message: the sender's round avatar,
// the bubble, and the message's state around it (spinner and upload
// percentage while an own message goes out, the failure mark that offers to
// send again, a voice's length and the red dot of a received voice not yet
// played). A tap on the bubble plays a voice or opens a picture; a tap on the
// avatar opens the sender's page.
//
// Everything shown comes from the row model; the cell computes no sizes.
// Every answer that comes later (avatar, voice data, upload progress) and
// every timer holds the cell weakly and is dropped when the cell shows
// another message by then.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "chat/common/ORVOChatModel.h"
#include "chat/conversation/ORVOAudioPlayerHelper.h"
#include "chat/conversation/ORVOMessageContentView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/IndexPath.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOMessageTableViewCell;

// What the row asks of its screen; every operation is optional.
class PictureDelegate {
 public:
  virtual ~PictureDelegate() = default;
  // A picture's bubble was tapped.
  virtual void tapPicture(const ui::IndexPath& /*indexPath*/, const ui::ViewPtr& /*tapView*/,
                          ORVOMessageTableViewCell& /*cell*/) {}
  // The avatar was tapped.
  virtual void selectHeadView(const ORVOChatModelPtr& /*model*/) {}
};

class playVoiceDelegate {
 public:
  virtual ~playVoiceDelegate() = default;
  // Play the voice of the row after this one, if it qualifies.
  virtual void successionalPlayVoice(ORVOMessageTableViewCell& /*cell*/,
                                     const ui::IndexPath& /*indexPath*/) {}
  // Decide whether this row's voice, once it has played to its end, goes on
  // to the next (by setting the cell's continuePlayer).
  virtual void getContinuePlay(ORVOMessageTableViewCell& /*cell*/,
                               const ui::IndexPath& /*indexPath*/) {}
};

class ORVOMessageCellDelegate : public PictureDelegate, public playVoiceDelegate {};

class ORVOMessageTableViewCell : public ui::TableViewCell,
                                 public ORVOAudioPlayerHelperDelegate,
                                 public ui::AlertViewDelegate {
 public:
  static constexpr const char* kIdentifier = "MessageCell";
  static constexpr const char* kDefaultAvatar = "默认头像50px.png";
  static constexpr const char* kVoiceFailedText = "下载语音数据失败";
  static constexpr const char* kResendQuestion = "是否重新发送消息";
  static constexpr double kAnimationStep = 0.25;
  static constexpr double kNextVoiceDelay = 0.5;

  ORVOMessageTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                           std::string reuseIdentifier = kIdentifier);
  ~ORVOMessageTableViewCell() override;

  // Binds the row; called for every display of it.
  void setCellData(const ORVOChatModelPtr& model, ui::Weak<ORVOMessageCellDelegate> delegate,
                   const ui::IndexPath& indexPath);
  void updateFrameWithContentFrame(ui::Size contentSize);
  void layoutAllView();
  // The upload-progress handler of the row's image; for an image sent again
  // (`resent`), a report of another message than the row's is dropped where
  // the client makes it, before the move to the main loop.
  void addUpLoadHandler(bool resent = false);
  // The upload progress of `messageId`: shown when it is the message on the
  // row (main loop).
  void showUploadProgress(float fraction, const std::string& messageId);

  void tapContent(ui::GestureRecognizer& gesture);
  void pushPersonInfoCtlClick();
  void reSendMessage();
  // The resend question's answer: 1 ("确定") sends the message again.
  void alertViewClickedButton(ui::AlertView& alert, int index) override;

  void playVoice();
  void changeVoiceImage();
  void prepare();
  void didAudioPlayerStopPlay(services::AudioPlayer* player) override;
  void AlertInCurrentViewWithString(const std::string& text);

  // The conversation a failed message is sent again in: asked of the screen
  // at the moment of sending, never kept from when the cell was made.
  using ConversationSource = std::function<std::optional<services::ChatConversation>()>;
  void setConversationSource(ConversationSource source) { conversation_ = std::move(source); }

  const std::shared_ptr<ui::ImageView>& headView() const { return headView_; }
  const std::shared_ptr<ORVOMessageContentView>& messageContent() const { return messageContent_; }
  const ORVOChatModelPtr& model() const { return model_; }
  const std::shared_ptr<ui::ImageView>& sendFailView() const { return sendFailView_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& circleView() const { return circleView_; }
  const std::shared_ptr<ui::Label>& percentLabel() const { return percentLabel_; }
  const std::shared_ptr<ui::View>& readView() const { return readView_; }
  const std::shared_ptr<ui::Label>& voiceTimeLabel() const { return voiceTimeLabel_; }
  const ui::IndexPath& indexPath() const { return indexPath_; }
  bool continuePlayer() const { return continuePlayer_; }
  void setContinuePlayer(bool c) { continuePlayer_ = c; }
  bool isPlaying() const { return isPlaying_; }
  std::int64_t index() const { return index_; }

 private:
  bool isOwn() const;
  std::string messageId() const;
  void resetVoice();
  // The id of the message the row shows, for the client's upload thread.
  class ShownId {
   public:
    void set(std::string id) {
      std::lock_guard lock(mutex_);
      id_ = std::move(id);
    }
    bool is(const std::string& id) const {
      std::lock_guard lock(mutex_);
      return !id.empty() && id == id_;
    }

   private:
    mutable std::mutex mutex_;
    std::string id_;
  };
  std::shared_ptr<ShownId> shownId_ = std::make_shared<ShownId>();
  std::shared_ptr<ui::ImageView> headView_;
  std::shared_ptr<ORVOMessageContentView> messageContent_;
  ORVOChatModelPtr model_;
  ConversationSource conversation_;
  ui::Weak<ORVOMessageCellDelegate> delegate_;
  std::shared_ptr<ui::ImageView> sendFailView_;
  std::shared_ptr<ui::ActivityIndicatorView> circleView_;
  std::shared_ptr<ui::Label> percentLabel_;
  bool continuePlayer_ = false;
  bool isPlaying_ = false;
  std::int64_t index_ = 0;
  ui::IndexPath indexPath_;
  std::shared_ptr<ui::View> readView_;
  std::shared_ptr<ui::Label> voiceTimeLabel_;
  sys::TimerHandle animation_;
  sys::TimerHandle next_;
};

}  // namespace haldren
