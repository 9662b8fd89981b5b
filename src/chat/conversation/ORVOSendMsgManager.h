#pragma once
// Images of one conversation are sent strictly one after the other: each
// conversation target has a queue (ORVOSendMsgController), and the next
// image goes to the instant-messaging client only when the client has
// reported the result of the one before. The same shared object keeps the
// text draft of each conversation, for the conversation list to show.
//
// Queues and drafts belong to the IM account they were made under: when the
// client is logged out or logged in as another member, the next use finds
// them cleared, so no member sees another's draft or sends his images.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/im/ImClient.h"

namespace haldren {

// The queue of one conversation target; the client's listener of that
// conversation for as long as it lives.
class ORVOSendMsgController : public services::ImListener,
                              public std::enable_shared_from_this<ORVOSendMsgController> {
 public:
  ORVOSendMsgController() = default;
  ~ORVOSendMsgController() override;

  void addDelegateForConversation(const services::ChatConversation& conversation);
  void removeDelegate();
  // Enqueues; sends at once when the queue was empty.
  void prepareImageMessage(const services::ChatMessagePtr& message);
  // Sends the queue's head.
  void sendStart();
  // The client's send-finished event: the head's own result advances the
  // queue, success or failure alike; any other message changes nothing.
  void onSendMessageResponse(const services::ChatMessagePtr& message,
                             const std::optional<services::ImError>& error) override;

  const std::optional<services::ChatConversation>& msgConversation() const {
    return msgConversation_;
  }
  void setMsgConversation(services::ChatConversation conversation) {
    msgConversation_ = std::move(conversation);
  }
  const std::vector<services::ChatMessagePtr>& draftImageMessageArr() const { return queue_; }

 private:
  std::string conversationId() const;
  std::optional<services::ChatConversation> msgConversation_;
  std::string registeredId_;
  std::vector<services::ChatMessagePtr> queue_;
};

class ORVOSendMsgManager {
 public:
  static ORVOSendMsgManager& ins();

  // Queues an image message of `conversation` (already made by it).
  void addMessage(const services::ChatMessagePtr& message,
                  const services::ChatConversation& conversation);
  // Stores the draft of the conversation; nothing removes it.
  void updateConversation(const services::ChatConversation& conversation,
                          const std::optional<std::string>& draft);
  // The stored draft, or the empty text.
  std::string draftStringWithConversation(const services::ChatConversation& conversation);

  // The queue of a conversation, by its conversation id.
  std::shared_ptr<ORVOSendMsgController> controllerFor(const std::string& targetKey);
  // Forgets every queue and draft (a change of account; tests).
  void reset();

 private:
  // Clears everything when the client's account is not the one the state
  // was made under.
  void followAccount();
  std::string owner_;
  std::map<std::string, std::shared_ptr<ORVOSendMsgController>> sendMsgListDic_;
  std::map<std::string, std::string> textDraftDic_;
};

}  // namespace haldren
