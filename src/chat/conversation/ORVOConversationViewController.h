#pragma once
// The conversation screen: one single or group conversation of the member,
// its messages in a list with the newest at the bottom, the input bar below
// the list and the extras panel below the bar.
//
// The opener sets the conversation before the view loads. The screen titles
// itself from the conversation (an IM user name, "HDQ" and digits, is never
// shown), puts the details button on the right, and loads the newest 20
// messages; the load row at the top then brings older pages of 25, one at a
// time, each older than the oldest row shown (so messages that arrive or are
// deleted meanwhile neither repeat nor skip a row), until the history ends.
// Time rows go before a message more than 120 seconds after the one above it.
//
// The rows, their keys and their rules live in ConversationRows; the screen
// keeps the operations that name them and tells the table what changed.
//
// The screen listens to the IM client for its conversation from the load of
// its view until it goes; receiving and sending plug in there. A message's
// bubble posts "DeleteMessage" to delete it; "deleteAllMessage" empties the
// list, which then knows the history is empty.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/common/ORVOChatModel.h"
#include "chat/conversation/ConversationRows.h"
#include "chat/conversation/ORVOMessageTableView.h"
#include "chat/conversation/ORVOMessageTableViewCell.h"
#include "chat/conversation/ORVOMoreView.h"
#include "chat/conversation/ORVOToolBar.h"
#include "chat/pictures/ORVOPhotoPickerViewControllerDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/Audio.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/alerts/AlertView.h"
#include "platform/ui/alerts/RecordingIndicator.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/GestureRecognizer.h"
#include "platform/ui/images/ImagePickerController.h"
#include "platform/ui/lists/TableView.h"

namespace haldren {

inline constexpr const char* kDeleteAllMessageNotification = "deleteAllMessage";

class ORVOConversationViewController : public ui::ViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public ORVOMessageCellDelegate,
                                       public SendMessageDelegate,
                                       public AddBtnDelegate,
                                       public ui::ImagePickerControllerDelegate,
                                       public ORVOPhotoPickerViewControllerDelegate,
                                       public ui::AlertViewDelegate,
                                       public ui::GestureRecognizerDelegate,
                                       public services::ImListener {
 public:
  static constexpr const char* kClassName = "ORVOConversationViewController";
  static constexpr int kFirstPage = 20;
  static constexpr double kToolBarHeight = 45;
  static constexpr const char* kApiUserText = "该用户为API用户";
  static constexpr double kMoreViewHeight = 227;
  static constexpr double kMaxImageWidth = 720;  // points; wider pictures are scaled down
  static constexpr double kMaxRecordSeconds = 60;
  static constexpr const char* kVideoRefusedText = "不支持视频发送";
  static constexpr const char* kNoAlbumTitle = "没有相册权限";
  static constexpr const char* kNoAlbumMessage = "请到设置页面获取相册权限";
  // The album picker, opened by class name; it hands its pictures to
  // `selectedPhotoArray`.
  static constexpr const char* kPhotoPickerClass = "ORVOPhotoPickerViewController";

  ORVOConversationViewController();
  ~ORVOConversationViewController() override;

  const std::optional<services::ChatConversation>& conversation() const { return conversation_; }
  void setConversation(services::ChatConversation conversation);
  // The conversation id the screen listens and fetches by.
  std::string conversationId() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;

  void setupView();
  void setupNavigation();
  void setupComponentView();
  // The group's title ("群聊" without a name) with its member count; the
  // conversation's own group when none is given.
  void updateGroupConversationTittle(const std::optional<services::ChatGroup>& group = {});
  // What that title is built from: the group's name percent-decoded (empty
  // when it does not decode), or "群聊" for a group without one; and the
  // title itself, that name with the member count ("群聊(3)").
  static std::string groupTitleName(const services::ChatGroup& group);
  static std::string groupTitle(const services::ChatGroup& group);
  void getGroupMemberListWithGetMessageFlag(bool loadFirstPage);
  // Title rule A: the text percent-decoded (empty when it does not decode)
  // becomes the title unless it holds an IM user name.
  void setTitleFromText(const std::string& text);

  void getPageMessage();
  void flashToLoadMessage();
  void addMessage(const ORVOChatModelPtr& model);
  void cleanMessageCache();
  // The time rule at the bottom: a time row before a message at `t` when
  // due, shown at once.
  void addmessageShowTimeData(double t);
  void addTimeData(double t);

  void scrollToEnd();
  void scrollToBottomAnimated(bool animated);
  // Lays the row of `messageId` out again (its sending state), if on screen.
  void relayoutTableCellWithMsgId(const std::string& messageId);
  // A text the history refused to file (so it was never sent) back in the
  // input field.
  void giveBackUnfiledText(const services::ChatMessage& message);

  void deleteMessage(const sys::Notification& notification);
  void goToUserPage(const std::string& imUserName);
  // Opens the details of the conversation (members, name, history).
  void addFriends();
  // The screen that opened this one (the conversation list); leaving a group
  // returns to it.
  std::shared_ptr<ui::ViewController> superViewController() const {
    return superViewController_.lock();
  }
  void setSuperViewController(std::weak_ptr<ui::ViewController> screen) {
    superViewController_ = std::move(screen);
  }
  // Shows `conversation` in place of the one shown (a single conversation
  // that became a group): the listener moves to it, the title and the bar
  // follow it, and the rows are read again.
  void changeConversation(const services::ChatConversation& conversation);

  // Rows reported by the message cells.
  void tapPicture(const ui::IndexPath& indexPath, const ui::ViewPtr& tapView,
                  ORVOMessageTableViewCell& cell) override;
  void selectHeadView(const ORVOChatModelPtr& model) override;
  void getContinuePlay(ORVOMessageTableViewCell& cell, const ui::IndexPath& indexPath) override;
  void successionalPlayVoice(ORVOMessageTableViewCell& cell,
                             const ui::IndexPath& indexPath) override;

  // The IM client's events for this conversation.
  void onSendProgress(const services::ChatMessagePtr& message, double progress) override;
  void onReceiveMessage(const services::ChatMessagePtr& message,
                        const std::optional<services::ImError>& error) override;
  void onMediaDownloadFailed(const services::ChatMessagePtr& message) override;
  void onSendMessageResponse(const services::ChatMessagePtr& message,
                             const std::optional<services::ImError>& error) override;
  void onGroupChanged(const services::ChatGroup& group) override;

  // Sending: text, pictures (scaled to at most 720 points wide, PNG, through
  // the conversation's image queue) and voice.
  void prepareTextMessage(const std::string& text);
  void prepareImageMessage(const ui::ImagePtr& image);
  // A picture message of `image`: scaled down to kMaxImageWidth points wide
  // when it is wider, as PNG, with its pixel size; null when it cannot be
  // encoded.
  static services::ChatMessagePtr pictureMessage(const ui::ImagePtr& image);
  // Sends what the recorder wrote, unless it could not write it.
  void sendRecorded(const services::VoiceRecorder::Result& result);
  void SendMessageWithVoice(const std::string& path, const std::string& duration);
  // The album picker's pictures, each sent in the order handed over.
  void selectedPhotoArray(ui::ViewController& picker,
                          const std::vector<ui::ImagePtr>& photos) override;
  // A recording file in Documents, named by the time and never reused.
  std::string getRecorderPath() const;
  void startRecord();
  void finishRecorded();
  void cancelRecord();
  void pauseRecord();
  void resumeRecord();

  // The input bar.
  bool answers(SendMessageDelegate::Operation op) const override;
  void inputTextViewDidBeginEditing(ORVOMessageTextView& textView) override;
  void inputTextViewDidEndEditing(ORVOMessageTextView& textView) override;
  void inputTextViewDidChange(ORVOMessageTextView& textView) override;
  void inputTextViewWillBeginEditing(ORVOMessageTextView& textView) override;
  void sendText(const std::string& text) override;
  void noPressmoreBtnClick(ui::Button& button) override;
  void pressMoreBtnClick(ui::Button& button) override;
  void pressVoiceBtnToHideKeyBoard() override;
  void switchToTextInputMode() override;
  void didStartRecordingVoiceAction() override;
  void didCancelRecordingVoiceAction() override;
  void didFinishRecordingVoiceAction() override;
  void didDragOutsideAction() override;
  void didDragInsideAction() override;
  // The extras panel.
  bool answers(AddBtnDelegate::Operation op) const override;
  void photoClick() override;
  void cameraClick() override;
  // The camera.
  void imagePickerDidFinishPicking(ui::ImagePickerController& picker,
                                   const ui::ImagePickerInfo& info) override;
  void imagePickerDidCancel(ui::ImagePickerController& picker) override;

  // Moving the input area: keyboard, extras panel, lowering, growth.
  void inputKeyboardWillShow(const sys::Notification& notification);
  void inputKeyboardWillHide(const sys::Notification& notification);
  void dropToolBar();
  void dropToolBarNoAnimate();
  void tapClick();
  double getTextViewContentH(const ui::TextView& textView) const;
  void layoutAndAnimateMessageInputTextView(ORVOMessageTextView& textView);

  // Table.
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
  // The load row, each time it comes into view, asks for one older page.
  void willDisplayCell(ui::TableView&, ui::TableViewCell&, const ui::IndexPath& path) override;
  // An animated scroll to the newest row ends when it lands or when the
  // member takes the list.
  void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { scrollingToEnd_ = false; }
  void scrollViewWillBeginDragging(ui::ScrollView&) override { scrollingToEnd_ = false; }

  // Operations that nothing in the chat calls, kept for callers to come.
  // The logout question's answer: 0 leaves the screen, says so, forgets the
  // IM user name and logs out of the IM service; other buttons do nothing.
  void alertViewClickedButton(ui::AlertView& alert, int index) override;
  // Stops a voice that plays and leaves the screen.
  void backClick();
  // The row of the first message row with that id, else 0.
  long getIndexWithMessageId(const std::string& messageId) const;
  // Whether the device's model name contains `name`.
  static bool checkDevice(const std::string& name);
  // Oldest first by whole seconds; messages of one second keep their order.
  static std::vector<services::ChatMessagePtr> sortMessage(
      std::vector<services::ChatMessagePtr> messages);
  // The group member with that IM user name.
  std::optional<services::ChatUser> getAvatarWithTargetId(const std::string& userName) const;
  // Keys `model` by `message`'s id in place of the one it had, and puts that
  // id at `index` of the rows when the index is inside them.
  void setMessageIDWithMessage(const services::ChatMessagePtr& message,
                               const ORVOChatModelPtr& model, long index);
  // The picture messages of the rows, in row order.
  std::vector<services::ChatMessagePtr> getAllMessagePhotoImg() const;
  // The time rule at the bottom with the row only stored, not shown.
  void dataMessageShowTime(double t);
  // A new id for a time or error row, never a message's.
  std::string getTimeId();
  // The extras panel lowered at once.
  void perform();
  void addtoolbar();
  void setTitleWithUser();
  bool shouldAllowScroll() const { return true; }
  // The list's insets for a bottom value (under the bars when in a stack).
  ui::EdgeInsets tableViewInsetsWithBottomValue(double bottom) const;
  // The list's insets never change.
  void setTableViewInsetsWithBottomValue(double) {}

  // State, for the parts of the screen built beside this one and for tests.
  const std::shared_ptr<ORVOMessageTableView>& messageTableView() const { return table_; }
  const ui::ViewPtr& toolBarContainer() const { return toolBarContainer_; }
  const ui::ViewPtr& moreViewContainer() const { return moreViewContainer_; }
  std::shared_ptr<ORVOToolBar> toolBar() const;
  std::shared_ptr<ORVOMoreView> moreView() const;
  const std::shared_ptr<ui::RecordingIndicator>& voiceRecordHUD() const { return voiceRecordHUD_; }
  bool isRecordingVoice() const { return voiceRecordHelper_ && voiceRecordHelper_->isRecording(); }
  bool barBottomFlag() const { return barBottomFlag_; }
  double previousTextViewContentHeight() const { return previousTextViewContentHeight_; }
  // The tag the input field gives a pasted picture: this screen's own.
  const std::string& pasteTarget() const { return pasteTarget_; }
  const std::shared_ptr<ui::Button>& rightBtn() const { return rightBtn_; }
  const std::vector<ChatRowKey>& allmessageIdArr() const { return rows_.keys(); }
  ORVOChatModelPtr modelAt(long row) const { return rows_.modelAt(row); }
  ORVOChatModelPtr modelFor(const ChatRowKey& key) const { return rows_.modelFor(key); }
  // The image rows' models in display order (what the picture viewer shows).
  std::vector<ORVOChatModelPtr> imgDataArr() const { return rows_.imageModels(); }
  const std::vector<services::ChatUser>& userArr() const { return userArr_; }
  bool isNoOtherMessage() const { return rows_.historyEnded(); }
  bool isLoadHistoryMessage() const { return isLoadHistoryMessage_; }
  bool isLoadingMessages() const { return loading_; }
  bool isConversationChange() const { return isConversationChange_; }
  void setIsConversationChange(bool c) { isConversationChange_ = c; }
  const std::string& targetName() const { return targetName_; }
  void setTargetName(std::string name) { targetName_ = std::move(name); }
  // The heights of the input bar and of the extras panel below it.
  double toolBarHeight() const { return toolBarHeight_; }
  void setToolBarHeight(double h);
  double moreViewHeight() const { return moreViewHeight_; }
  void setMoreViewHeight(double h);

 protected:
  // A new model of a message, measured, whose late sizes reload the list.
  ORVOChatModelPtr modelWithMessage(const services::ChatMessagePtr& message);

 private:
  void addNotification();
  void addDelegate();
  void setupInputViews();
  // A message of this screen's conversation and, for a group, of its group.
  bool belongsHere(const services::ChatMessage& message) const;
  // A message the screen shows: present, not custom, and its own.
  bool takes(const services::ChatMessagePtr& message) const;
  // A new row at the bottom for `message`, with a time row when due.
  void appendMessageRow(const services::ChatMessagePtr& message);
  // `landed` runs once the new height is what the member sees.
  void setToolBarAndMoreView(double moreHeight, bool animated, double duration,
                             std::function<void()> landed = {});
  void lowerInputArea(bool animated);
  // Stops (or cancels) the recording indicator, which goes once faded.
  void stopHUD(bool cancelled);
  void layoutComponents();
  void reloadSoon();
  // Whether the list shows its last row's bottom, or is on its way there.
  bool isShowingEnd() const;
  // Brings the last row's bottom on screen.
  void scrollToLastRow(bool animated);
  std::weak_ptr<ORVOConversationViewController> weakSelf();
  // Inserts a page of older messages (newest first) above the rows shown.
  void insertOlderPage(const std::vector<services::ChatMessagePtr>& newestFirst, bool ended);
  // Makes the models of a page's messages as their rows are placed.
  ConversationRows::ModelMaker modelMaker();

  ConversationRows rows_;
  std::optional<services::ChatConversation> conversation_;
  std::string listeningId_;
  std::shared_ptr<ORVOMessageTableView> table_;
  ui::ViewPtr toolBarContainer_;
  ui::ViewPtr moreViewContainer_;
  std::shared_ptr<ui::Button> rightBtn_;
  std::vector<services::ChatUser> userArr_;
  bool isLoadHistoryMessage_ = false;
  bool loading_ = false;
  std::uint64_t generation_ = 0;  // first pages made; older answers are dropped
  bool isConversationChange_ = false;
  std::string targetName_;
  std::weak_ptr<ui::ViewController> superViewController_;
  bool reloadPosted_ = false;
  // An animated scroll to the newest row is under way: until it lands, the
  // list counts as showing its end, so what moves the end meanwhile (the
  // input area lowering, a picture's late size) keeps the newest row in view.
  bool scrollingToEnd_ = false;
  double toolBarHeight_ = kToolBarHeight;
  double moreViewHeight_ = 0;
  // Input area.
  bool barBottomFlag_ = true;
  double previousTextViewContentHeight_ = 0;
  int textViewInputViewType_ = 0;
  std::string pasteTarget_;
  // Recording: the recorder once made; the indicator from start to stop.
  std::unique_ptr<services::VoiceRecorder> voiceRecordHelper_;
  std::shared_ptr<ui::RecordingIndicator> voiceRecordHUD_;
  bool recordWanted_ = false;  // the talk button is down (the answer may come later)
};

}  // namespace haldren
