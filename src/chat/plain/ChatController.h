#pragma once
// A plain chat screen for one conversation: its text messages in a
// ChatTableView (the member's own on the right), and ChatView's input bar
// and extras panel. The opener sets the conversation before the view loads.
//
// The screen loads the newest 20 messages when its view loads, and listens
// to the IM client for its own conversation from then on: a received message
// of another conversation is never shown here. A sent message gets its row
// once, when it is handed to the client; the send-finished event only
// redraws. Failures are only logged: a receive error is dropped, a failed
// send keeps its row, a failed history load shows no rows. A picture picked
// from the camera or the library shows as a thumbnail on the screen and is
// never sent.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/common/ORVOChatModel.h"
#include "chat/plain/ChatView.h"
#include "platform/services/im/ImClient.h"
#include "shell/base/BaseViewController.h"

namespace haldren {

class ChatController : public BaseViewController, public services::ImListener {
 public:
  static constexpr const char* kClassName = "ChatController";
  static constexpr int kPage = 20;

  ChatController();
  ~ChatController() override;

  const std::optional<services::ChatConversation>& conversation() const { return conversation_; }
  void setConversation(services::ChatConversation conversation) {
    conversation_ = std::move(conversation);
  }
  bool isConversationChange() const { return isConversationChange_; }
  void setIsConversationChange(bool changed) { isConversationChange_ = changed; }

  void viewDidLoad() override;

  // Sends the text field's text (nothing when it is empty).
  void sendText();
  // Appends one row (a time row by its time id, a message row by its message
  // id; a message already shown is not added again) and shows it.
  void addMessage(const ORVOChatModelPtr& model);
  void getHistoryMessageList();

  void onReceiveMessage(const services::ChatMessagePtr& message,
                        const std::optional<services::ImError>& error) override;
  void onSendMessageResponse(const services::ChatMessagePtr& message,
                             const std::optional<services::ImError>& error) override;

  const std::shared_ptr<ChatView>& chatView() const { return chatView_; }
  const std::map<std::string, ORVOChatModelPtr>& allMessageDic() const { return allMessageDic_; }
  const std::vector<std::string>& allmessageIdArr() const { return allmessageIdArr_; }
  const std::vector<ORVOChatModelPtr>& imgDataArr() const { return imgDataArr_; }
  int messageOffset() const { return messageOffset_; }
  bool isNoOtherMessage() const { return isNoOtherMessage_; }
  double width() const { return width_; }
  double height() const { return height_; }

 private:
  void _createViews();
  std::string conversationId() const;
  // A row model of `message`; a picture's also joins imgDataArr.
  ORVOChatModelPtr rowFor(const services::ChatMessagePtr& message);
  bool isShown(const std::string& messageId) const;
  void showRows();

  std::optional<services::ChatConversation> conversation_;
  bool isConversationChange_ = false;
  std::map<std::string, ORVOChatModelPtr> allMessageDic_;
  std::vector<std::string> allmessageIdArr_;
  std::vector<ORVOChatModelPtr> imgDataArr_;
  int messageOffset_ = 0;
  bool isNoOtherMessage_ = false;
  double width_ = 0;
  double height_ = 0;
  std::shared_ptr<ChatView> chatView_;
};

}  // namespace haldren
