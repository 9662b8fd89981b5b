/*
 * Keeps the conversation's rows as an ordered list of keys plus a map from key to model. A load
 * row sits first while older history may remain; time, error and message rows follow. The first
 * page is appended oldest first, with a time row wherever a message is more than kTimeGap from the
 * row above. Older pages are requested around the topmost message and filtered by olderPageFrom.
 * They are merged below the load row, and the time rows around each insertion are repaired.
 */
#include "chat/conversation/ConversationRows.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"

namespace haldren {

using services::ChatContentKind;

ChatRowKey ConversationRows::keyAt(long row) const {
  // Rows out of range, including negative ones, read as the load key.
  if (row < 0 || row >= static_cast<long>(keys_.size())) return ChatRowKey::load();
  return keys_[static_cast<std::size_t>(row)];
}

ORVOChatModelPtr ConversationRows::modelFor(const ChatRowKey& key) const {
  const auto it = models_.find(key);
  return it == models_.end() ? nullptr : it->second;
}

std::optional<long> ConversationRows::rowOf(const ChatRowKey& key) const {
  // Linear search; the position is the table row.
  const auto it = std::find(keys_.begin(), keys_.end(), key);
  if (it == keys_.end()) return std::nullopt;
  return static_cast<long>(it - keys_.begin());
}

bool ConversationRows::isShown(const std::string& messageId) const {
  // Only message keys are checked, so time and error rows never count as shown.
  return models_.count(ChatRowKey::message(messageId)) != 0;
}

std::size_t ConversationRows::messageRowCount() const {
  return static_cast<std::size_t>(
      std::count_if(keys_.begin(), keys_.end(),
                    [](const ChatRowKey& k) { return k.kind == ChatRowKey::Kind::Message; }));
}

// Image models are collected in row order, skipping keys without a model.
std::vector<ORVOChatModelPtr> ConversationRows::imageModels() const {
  std::vector<ORVOChatModelPtr> images;
  for (const auto& key : keys_) {
    if (key.kind != ChatRowKey::Kind::Message) continue;
    auto model = modelFor(key);
    if (model && model->contentKind() == ChatContentKind::Image) images.push_back(model);
  }
  return images;
}

void ConversationRows::clear() {
  keys_.clear();
  models_.clear();
}

void ConversationRows::showLoadRow() {
  historyEnded_ = false;
  // Clearing the ended flag first lets history load again; the key is inserted only once.
  if (!hasLoadRow()) keys_.insert(keys_.begin(), ChatRowKey::load());
}

void ConversationRows::endHistory() {
  historyEnded_ = true;
  // The load row is the front key, so removing it shifts every row up by one.
  if (hasLoadRow()) keys_.erase(keys_.begin());
}

void ConversationRows::place(std::size_t at, const ChatRowKey& key, ORVOChatModelPtr model) {
  // Stores the model and inserts the key, with no check for a duplicate; appendFirstPage and
  // olderPageFrom filter shown messages first.
  models_[key] = std::move(model);
  keys_.insert(keys_.begin() + static_cast<long>(at), key);
}

void ConversationRows::eraseAt(std::size_t at) {
  models_.erase(keys_[at]);
  keys_.erase(keys_.begin() + static_cast<long>(at));
}

// --- the bottom -------------------------------------------------------------------

bool ConversationRows::timeRowDue(double t) const {
  // An empty list always gets a time row before its first message.
  if (keys_.empty()) return true;
  const ORVOChatModelPtr last = modelFor(keys_.back());
  // Never two time rows in a row.
  if (last && last->isTime()) {
    sys::Log::write("不用显示时间");
    return false;
  }
  // A bottom key without a model (the load row) compares with time 0, so almost any real time
  // makes a row due.
  return std::fabs(t - (last ? last->messageTime() : 0)) > kTimeGap;
}

std::string ConversationRows::newTimeId() {
  // Pre-increment makes the first id "1"; error rows draw from the same counter.
  return std::to_string(++timeCounter_);
}

ORVOChatModelPtr ConversationRows::newTimeRow(double t) {
  auto model = std::make_shared<ORVOChatModel>();
  model->setTimeId(newTimeId());
  model->setIsTime(true);
  model->setMessageTime(t);
  // The height is measured once, when the row is made.
  model->setContentHeight(model->getTextHeight());
  return model;
}

void ConversationRows::placeTimeRow(std::size_t at, double t) {
  auto time = newTimeRow(t);
  place(at, ChatRowKey::time(time->timeId()), time);
}

std::optional<long> ConversationRows::append(const ORVOChatModelPtr& model) {
  if (!model) return std::nullopt;
  ChatRowKey key;
  if (model->isTime()) {
    key = ChatRowKey::time(model->timeId());
  } else if (model->isErrorMessage()) {
    // Error rows get a generated id so each has its own key.
    if (model->timeId().empty()) model->setTimeId(newTimeId());
    key = ChatRowKey::error(model->timeId());
  } else if (model->message()) {
    key = ChatRowKey::message(model->message()->messageId);
  } else {
    // A model that is neither time, error nor message is refused.
    return std::nullopt;
  }
  place(keys_.size(), key, model);
  return static_cast<long>(keys_.size()) - 1;
}

void ConversationRows::appendTimeRowIfDue(double t) {
  if (timeRowDue(t)) placeTimeRow(keys_.size(), t);
}

void ConversationRows::appendFirstPage(const std::vector<services::ChatMessagePtr>& newestFirst,
                                       const ModelMaker& make) {
  // Walks the newest-first page in reverse so rows are appended oldest first; null and already
  // shown messages are skipped.
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
    const services::ChatMessagePtr& message = *it;
    if (!message || isShown(message->messageId)) continue;
    auto model = make(message);
    // The time check reads the bottom row before this message is placed.
    appendTimeRowIfDue(static_cast<double>(message->timestamp));
    place(keys_.size(), ChatRowKey::message(message->messageId), std::move(model));
  }
}

// --- older pages ------------------------------------------------------------------

ConversationRows::OlderPageRequest ConversationRows::olderPageRequest() const {
  OlderPageRequest request;
  for (const auto& key : keys_) {
    if (key.kind == ChatRowKey::Kind::Message) {
      // The anchor is the topmost message row, the oldest shown.
      request.anchor = key.id;
      break;
    }
  }
  const int shown = static_cast<int>(messageRowCount());
  // For example, with 20 message rows, kAnchorSlack 2 and kOlderPage 10, start is max(0, 20 − 1 −
  // 2) = 17 and limit is (20 − 17) + 10 + 2 = 15.
  request.start = std::max(0, shown - 1 - kAnchorSlack);
  request.limit = (shown - request.start) + kOlderPage + kAnchorSlack;
  return request;
}

ConversationRows::OlderPage ConversationRows::olderPageFrom(
    const std::vector<services::ChatMessagePtr>& window, const OlderPageRequest& request) const {
  std::size_t from = 0;
  for (std::size_t i = 0; i < window.size(); ++i) {
    const auto& m = window[i];
    if (!m) continue;
    if (m->messageId == request.anchor) {
      from = i + 1;
      break;
    }
    // If the anchor is missing, reading starts after the last already shown message met in the
    // window.
    if (isShown(m->messageId)) from = i + 1;
  }
  OlderPage page;
  for (std::size_t i = from; i < window.size(); ++i) {
    if (window[i] && !isShown(window[i]->messageId)) page.newestFirst.push_back(window[i]);
  }
  const bool windowFull = static_cast<int>(window.size()) >= request.limit;
  // Ended only when the client returned fewer than limit messages and the page fits: a window of 9
  // against a limit of 15, giving 6 new messages, ends the history.
  page.ended = !windowFull && static_cast<int>(page.newestFirst.size()) <= kOlderPage;
  if (static_cast<int>(page.newestFirst.size()) > kOlderPage) page.newestFirst.resize(kOlderPage);
  return page;
}

void ConversationRows::mergeOlderPage(const std::vector<services::ChatMessagePtr>& newestFirst,
                                      bool ended, const ModelMaker& make) {
  // Ending first removes the load row, so insertions go to index 0.
  if (ended) endHistory();
  const std::size_t at = hasLoadRow() ? 1 : 0;
  for (const auto& message : newestFirst) {
    if (!message) continue;
    // Each message goes to the same index, so a newest-first page ends with its oldest message on
    // top.
    place(at, ChatRowKey::message(message->messageId), make(message));
    // The row below: a time row before the next message, or that message.
    const std::size_t below = at + 1;
    if (below >= keys_.size()) continue;
    const ChatRowKey belowKey = keys_[below];
    const double t = static_cast<double>(message->timestamp);
    if (belowKey.kind == ChatRowKey::Kind::Time && below + 1 < keys_.size()) {
      // A time row stays before the message below only when it is due there.
      auto next = modelFor(keys_[below + 1]);
      // A time row below is erased when the message after it lies within kTimeGap of the new one.
      if (next && !next->isTime() && std::fabs(next->messageTime() - t) <= kTimeGap) {
        eraseAt(below);
      }
    } else if (belowKey.kind == ChatRowKey::Kind::Message) {
      auto next = modelFor(belowKey);
      if (next && std::fabs(next->messageTime() - t) > kTimeGap) {
        // With a gap of 300 seconds, a new message at 100 above one at 1000 gets a time row for
        // 1000 between them.
        placeTimeRow(below, next->messageTime());
      }
    }
  }
  // The oldest message of the history opens with its time.
  if (ended && !keys_.empty() && keys_.front().kind == ChatRowKey::Kind::Message) {
    auto first = modelFor(keys_.front());
    placeTimeRow(0, first ? first->messageTime() : 0);
  }
}

// --- re-keying and removal -----------------------------------------------------------

void ConversationRows::rekey(const ORVOChatModelPtr& model, const std::string& messageId,
                             long index) {
  if (!model) return;
  // Drops the first message entry that holds this model; the map has no reverse index, so the
  // search is linear.
  for (auto it = models_.begin(); it != models_.end(); ++it) {
    if (it->second == model && it->first.kind == ChatRowKey::Kind::Message) {
      models_.erase(it);
      break;
    }
  }
  const ChatRowKey key = ChatRowKey::message(messageId);
  models_[key] = model;
  // The row's key is replaced only when the index is in range.
  if (index >= 0 && index < static_cast<long>(keys_.size())) {
    keys_[static_cast<std::size_t>(index)] = key;
  }
}

bool ConversationRows::rekeySent(const services::ChatMessagePtr& message) {
  // Refused when the new id already has a row.
  if (!message || isShown(message->messageId)) return false;
  for (std::size_t row = 0; row < keys_.size(); ++row) {
    if (keys_[row].kind != ChatRowKey::Kind::Message) continue;
    auto model = modelFor(keys_[row]);
    // Matched by pointer identity of the message object, since its id has changed.
    if (model && model->message() == message) {
      rekey(model, message->messageId, static_cast<long>(row));
      return true;
    }
  }
  return false;
}

bool ConversationRows::remove(const std::string& messageId) {
  const auto key = ChatRowKey::message(messageId);
  if (!models_.count(key)) return false;
  models_.erase(key);
  // Every copy of the key in the row list is removed.
  std::erase(keys_, key);
  return true;
}

bool ConversationRows::removeLast(const std::string& messageId) {
  if (keys_.empty() || keys_.back() != ChatRowKey::message(messageId)) return false;
  remove(messageId);
  // Also drops a time row left at the bottom, so the list never ends on a time row with nothing
  // after it.
  if (!keys_.empty() && keys_.back().kind == ChatRowKey::Kind::Time) {
    models_.erase(keys_.back());
    keys_.pop_back();
  }
  return true;
}

// --- heights ----------------------------------------------------------------------

double ConversationRows::heightOf(const ChatRowKey& key, const ORVOChatModelPtr& model) {
  // Fixed heights for load, modelless, time and error rows.
  if (key.kind == ChatRowKey::Kind::Load) return kLoadRowHeight;
  if (!model) return kOtherRowHeight;
  if (model->isTime()) return kTimeRowHeight;
  if (model->isErrorMessage()) return kOtherRowHeight;
  switch (model->contentKind()) {
    case ChatContentKind::Event:
    case ChatContentKind::Text:
      return static_cast<double>(model->contentHeight()) + kTextRowPadding;
    case ChatContentKind::Image: {
      // An unmeasured image asks for its thumbnail; until the size arrives, the zero height gives
      // the short row height.
      if (model->imageSize().height == 0) model->setupImageSize();
      const double h = model->imageSize().height;
      // Heights under kShortImageBelow use a fixed row height; others add kImageRowPadding.
      return h < kShortImageBelow ? kShortImageRowHeight : h + kImageRowPadding;
    }
    case ChatContentKind::Voice:
      return kVoiceRowHeight;
    default:
      return kOtherRowHeight;
  }
}

}  // namespace haldren
