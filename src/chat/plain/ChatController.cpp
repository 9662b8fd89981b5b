/*
 * Runs one conversation screen. On load it empties the row tables, builds the ChatView sized to
 * the screen, registers with the IM client for this conversation and asks for the newest page of
 * history. Rows are kept twice: in allMessageDic_, keyed by message id or a time row's id, and in
 * allmessageIdArr_, in display order. showRows pushes both to the table and scrolls to the last
 * row. Sent, received and loaded messages all become rows through rowFor, which also numbers image
 * messages in the order rows are made. isShown keeps each id to one row.
 */
#include "chat/plain/ChatController.h"

#include "platform/foundation/Log.h"
#include "platform/services/im/Im.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

ChatController::ChatController() {
  setHidesBottomBarWhenPushed(true);
}

ChatController::~ChatController() {
  // Matches the addDelegate in viewDidLoad for the same conversation id.
  if (conversation_) services::Im::client().removeDelegate(this, conversationId());
}

std::string ChatController::conversationId() const {
  // With no conversation the id is empty.
  return conversation_ ? conversation_->conversationId() : std::string();
}

void ChatController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Emptied so a repeated load starts from no rows.
  allMessageDic_.clear();
  allmessageIdArr_.clear();
  imgDataArr_.clear();
  _createViews();
  // Without a conversation only the views exist: no listener is added and no history is loaded.
  if (!conversation_) return;
  services::Im::client().addDelegate(
      std::static_pointer_cast<services::ImListener>(self<ChatController>()), conversationId());
  getHistoryMessageList();
}

void ChatController::_createViews() {
  if (conversation_) setTitle(conversation_->title);
  const ui::Size screen = ui::Screen::main().bounds().size;
  width_ = screen.width;
  // From system version 7 on, 64 is added to the screen height: a height of 667 gives 731.
  height_ = ui::Device::current().systemVersionNumber() >= 7 ? screen.height + 64 : screen.height;
  // The ChatView's offsets all come from height_: the last four values are height_ minus 128,
  // minus the bar or panel height where given.
  ChatView::Geometry geometry{width_,
                              height_,
                              height_ - 128 - ChatView::kBarHeight,
                              height_ - 128 - ChatView::kBarHeight,
                              height_ - 128,
                              height_ - 128 - ChatView::kPanelHeight};
  chatView_ = std::make_shared<ChatView>(ui::Rect(0, 0, width_, height_), geometry);
  chatView_->setOnSend(
      ui::whileAlive(this, ui::keepAlive, [this](const std::string&) { sendText(); }));
  chatView_->setPictureHolder(view());
  chatView_->table()->setConversation(conversation_);
  view()->addSubview(chatView_);
}

ORVOChatModelPtr ChatController::rowFor(const services::ChatMessagePtr& message) {
  auto model = std::make_shared<ORVOChatModel>();
  model->setChatModelWith(message);
  if (message->contentKind == services::ChatContentKind::Image) {
    imgDataArr_.push_back(model);
    // The index is the message's position among image rows in creation order: the third image row
    // gets 2. History rows made after earlier sends get later numbers, even though they show
    // above.
    model->setPhotoIndex(static_cast<std::int64_t>(imgDataArr_.size()) - 1);
  }
  return model;
}

bool ChatController::isShown(const std::string& messageId) const {
  return allMessageDic_.count(messageId) != 0;
}

void ChatController::showRows() {
  auto table = chatView_->table();
  table->setMessageDic(allMessageDic_);
  table->setMessageArray(allmessageIdArr_);
  table->reloadData();
  // Scrolls only when there are rows; with 12 rows it goes to row 11 without animation.
  if (!allmessageIdArr_.empty()) {
    table->scrollToRowAtIndexPath(
        ui::IndexPath::forRow(static_cast<long>(allmessageIdArr_.size()) - 1, 0),
        ui::TableViewScrollPosition::Bottom, false);
  }
}

// --- sending ---------------------------------------------------------------------

void ChatController::sendText() {
  const std::string text = chatView_->textView()->text();
  // Empty text or no conversation sends nothing.
  if (text.empty() || !conversation_) return;
  auto message = services::ChatMessage::textMessage(text);
  services::Im::client().sendMessage(conversationId(), message);
  // The row is added as soon as the message is handed over, before the client answers.
  addMessage(rowFor(message));
}

void ChatController::addMessage(const ORVOChatModelPtr& model) {
  if (!model) return;
  std::string id;
  if (model->isTime()) {
    // Time rows are keyed by their own id, message rows by message id.
    id = model->timeId();
  } else if (model->message()) {
    id = model->message()->messageId;
  }
  // An empty id or one already shown adds nothing and does not reload the table.
  if (id.empty() || isShown(id)) return;
  allMessageDic_[id] = model;
  allmessageIdArr_.push_back(id);
  showRows();
}

// --- the client's events -----------------------------------------------------------

void ChatController::onReceiveMessage(const services::ChatMessagePtr& message,
                                      const std::optional<services::ImError>& error) {
  if (error) {
    // An error is only logged; no row is added.
    sys::Log::write("errpr=" + error->description);
  } else if (conversation_ && conversation_->isMessageBelong(message) &&
             message->contentKind != services::ChatContentKind::Custom &&
             !isShown(message->messageId)) {
    // Only this conversation's messages, each once; a custom message is never shown.
    addMessage(rowFor(message));
  }
  sys::Log::write("收到消息");
}

void ChatController::onSendMessageResponse(const services::ChatMessagePtr& message,
                                           const std::optional<services::ImError>&) {
  // The row was added when the message was handed over; a failed one stays.
  if (conversation_ && conversation_->isMessageBelong(message)) chatView_->table()->reloadData();
  sys::Log::write("发送消息");
}

// --- history -----------------------------------------------------------------------

void ChatController::getHistoryMessageList() {
  if (!conversation_) return;
  messageOffset_ = kPage;
  services::Im::client().fetchMessages(
      conversationId(), 0, kPage,
      ui::whileAlive(this, ui::keepAlive,
                     [this](const std::vector<services::ChatMessagePtr>& newestFirst,
                            const std::optional<services::ImError>&) {
                       // A failed load brings no messages, which ends the history.
                       if (static_cast<int>(newestFirst.size()) < kPage) isNoOtherMessage_ = true;
                       messageOffset_ += kPage;
                       // Older than any row added meanwhile (a message sent or received
                       // before this answer): they go above those.
                       std::vector<std::string> ids;
                       // The answer is newest first; walking it backwards collects ids oldest
                       // first, the order rows show in.
                       for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
                         const auto& message = *it;
                         if (!message ||
                             message->contentKind == services::ChatContentKind::Custom ||
                             isShown(message->messageId)) {
                           continue;
                         }
                         // Each row is made through rowFor, so history images are numbered after
                         // any images added earlier.
                         allMessageDic_[message->messageId] = rowFor(message);
                         ids.push_back(message->messageId);
                       }
                       // The whole block is put in front of the existing ids in one step, keeping
                       // its own oldest-first order.
                       allmessageIdArr_.insert(allmessageIdArr_.begin(), ids.begin(), ids.end());
                       showRows();
                     }));
}

}  // namespace haldren
