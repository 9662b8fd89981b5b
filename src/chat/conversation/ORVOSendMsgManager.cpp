/*
 * Keeps one image-send queue per conversation target and one text draft per conversation, both
 * tied to the logged-in IM account. addMessage files the image with the client and hands it to the
 * target's controller. The controller sends its head and waits for the client's send response for
 * that head before it sends the next. addMessage, updateConversation, draftStringWithConversation
 * and controllerFor each run followAccount first, which clears all queues and drafts when the
 * account differs from the recorded one. The reset registration also clears them at the services
 * reset stage.
 */
#include "chat/conversation/ORVOSendMsgManager.h"

#include "chat/common/ORVOStringUtils.h"
#include "platform/foundation/ResetList.h"
#include "platform/services/im/Im.h"

namespace haldren {

namespace {

std::string targetKey(const services::ChatConversation& conversation) {
  // The user name of a single conversation, the group id of any other, with
  // the kind, so a user and a group of the same name keep two queues.
  return ORVOStringUtils::conversationIdWithConversation(conversation);
}

std::string currentAccount() {
  auto& client = services::Im::client();
  // Empty when logged out or when the client has no info; followAccount treats the empty account
  // as an owner like any other.
  if (!client.isLoggedIn()) return {};
  const auto me = client.myInfo();
  return me ? me->userName : std::string();
}

// Clears the manager at the services reset stage, in addition to the clearing on an account
// change.
const sys::ResetRegistration resetManager("chat send queues and drafts", sys::ResetStage::services,
                                          [] { ORVOSendMsgManager::ins().reset(); });

}  // namespace

ORVOSendMsgController::~ORVOSendMsgController() {
  // Drops the client's listener registration only if one was made.
  if (!registeredId_.empty()) services::Im::client().removeDelegate(this, registeredId_);
}

std::string ORVOSendMsgController::conversationId() const {
  return msgConversation_ ? msgConversation_->conversationId() : std::string();
}

void ORVOSendMsgController::addDelegateForConversation(
    const services::ChatConversation& conversation) {
  // Only one conversation is registered at a time, so the previous registration is removed first.
  removeDelegate();
  registeredId_ = conversation.conversationId();
  // shared_from_this needs the controller to be owned by a shared_ptr already, as it is when
  // addMessage creates it with make_shared.
  services::Im::client().addDelegate(shared_from_this(), registeredId_);
}

void ORVOSendMsgController::removeDelegate() {
  if (registeredId_.empty()) return;
  services::Im::client().removeDelegate(this, registeredId_);
  registeredId_.clear();
}

void ORVOSendMsgController::prepareImageMessage(const services::ChatMessagePtr& message) {
  if (!message) return;
  queue_.push_back(message);
  // A longer queue already has its head in flight, so the next send waits for
  // onSendMessageResponse.
  if (queue_.size() == 1) sendStart();
}

void ORVOSendMsgController::sendStart() {
  // A picture that failed while it waited (its member's login ended) is
  // never sent: the queue moves on.
  while (!queue_.empty() && queue_.front()->status == services::kChatStatusFailed) {
    queue_.erase(queue_.begin());
  }
  // With no conversation set, the head stays queued and is not sent.
  if (queue_.empty() || !msgConversation_) return;
  services::Im::client().sendMessage(conversationId(), queue_.front());
}

void ORVOSendMsgController::onSendMessageResponse(const services::ChatMessagePtr& message,
                                                  const std::optional<services::ImError>&) {
  // Only image results count; a text's result never advances the queue.
  if (!message || queue_.empty() || message->contentKind != services::ChatContentKind::Image) {
    return;
  }
  const services::ChatMessagePtr& head = queue_.front();
  // Matched by the same pointer or by an equal non-empty message id, so two empty ids never match.
  const bool headsOwn =
      message == head || (!message->messageId.empty() && message->messageId == head->messageId);
  if (!headsOwn) return;
  queue_.erase(queue_.begin());
  // The next head goes out at once; sendStart skips any head already marked failed.
  if (!queue_.empty()) sendStart();
}

ORVOSendMsgManager& ORVOSendMsgManager::ins() {
  static ORVOSendMsgManager manager;
  return manager;
}

void ORVOSendMsgManager::reset() {
  // Listeners are removed before the map releases the controllers, so the client stops routing
  // results to them.
  for (auto& [key, controller] : sendMsgListDic_) controller->removeDelegate();
  sendMsgListDic_.clear();
  textDraftDic_.clear();
  owner_.clear();
}

void ORVOSendMsgManager::followAccount() {
  const std::string account = currentAccount();
  // A logout also counts as a change, because the empty account differs from a stored user name,
  // so queues and drafts clear.
  if (account == owner_) return;
  reset();
  owner_ = account;
}

void ORVOSendMsgManager::addMessage(const services::ChatMessagePtr& message,
                                    const services::ChatConversation& conversation) {
  // Runs before the null check, so even a null message clears another account's state.
  followAccount();
  if (!message) return;
  auto& client = services::Im::client();
  // The picture is the member's from now on: filed in his history while it
  // waits, and failed by the client if his login ends first.
  client.createMessage(conversation.conversationId(), message);
  // followAccount has just run, so owner_ is the current account here.
  if (owner_.empty()) {
    // Nobody is logged in: the client fails it now, as it fails a text.
    client.sendMessage(conversation.conversationId(), message);
    return;
  }
  const std::string key = targetKey(conversation);
  // operator[] inserts an empty slot for a new key, which is filled below; the same controller
  // then takes every later image of that target.
  auto& controller = sendMsgListDic_[key];
  if (!controller) {
    controller = std::make_shared<ORVOSendMsgController>();
    controller->setMsgConversation(conversation);
    controller->addDelegateForConversation(conversation);
  }
  controller->prepareImageMessage(message);
}

void ORVOSendMsgManager::updateConversation(const services::ChatConversation& conversation,
                                            const std::optional<std::string>& draft) {
  followAccount();
  // While logged out the draft is not stored.
  if (owner_.empty()) return;
  const std::string id = ORVOStringUtils::conversationIdWithConversation(conversation);
  // Any given draft is stored, the empty text included; only an absent draft removes the entry.
  if (draft) {
    textDraftDic_[id] = *draft;
  } else {
    textDraftDic_.erase(id);
  }
}

std::string ORVOSendMsgManager::draftStringWithConversation(
    const services::ChatConversation& conversation) {
  followAccount();
  const auto it = textDraftDic_.find(ORVOStringUtils::conversationIdWithConversation(conversation));
  return it == textDraftDic_.end() ? std::string() : it->second;
}

std::shared_ptr<ORVOSendMsgController> ORVOSendMsgManager::controllerFor(const std::string& key) {
  followAccount();
  const auto it = sendMsgListDic_.find(key);
  // Null when the target has queued no image under the current account.
  return it == sendMsgListDic_.end() ? nullptr : it->second;
}

}  // namespace haldren
