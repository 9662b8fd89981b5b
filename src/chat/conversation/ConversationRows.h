#pragma once
// The rows of the conversation screen, in display order, each with the model
// it shows: one home for the order and its lookup by key, the time rows, the
// merge of an older page above the rows shown and the re-keying of a sent
// message's row. It knows nothing of the table: the screen tells the table
// what changed, so the rules here are read and tested without a window.
//
// Rows are keyed by kind and id: a message row by its message id, time and
// error rows by ids of their own (`newTimeId`) that never meet a message id.
// The load row stands at the top while older messages may remain; it is the
// one row without a model.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chat/common/ORVOChatModel.h"
#include "platform/imwire/ChatRecords.h"

namespace haldren {

// The key of one row of the list.
struct ChatRowKey {
  enum class Kind { Load, Message, Time, Error };
  Kind kind = Kind::Load;
  std::string id;

  static ChatRowKey load() { return {Kind::Load, {}}; }
  static ChatRowKey message(std::string id) { return {Kind::Message, std::move(id)}; }
  static ChatRowKey time(std::string id) { return {Kind::Time, std::move(id)}; }
  static ChatRowKey error(std::string id) { return {Kind::Error, std::move(id)}; }
  auto operator<=>(const ChatRowKey&) const = default;
};

class ConversationRows {
 public:
  static constexpr int kOlderPage = 25;
  static constexpr double kTimeGap = 120;  // seconds between messages without a time row

  // Row heights, in points. A text or event row is its measured text plus
  // kTextRowPadding; an image row its thumbnail plus kImageRowPadding, and
  // never lower than kShortImageRowHeight.
  static constexpr double kLoadRowHeight = 40;
  static constexpr double kTimeRowHeight = 31;
  static constexpr double kVoiceRowHeight = 69;
  static constexpr double kOtherRowHeight = 49;  // error, unknown and custom rows
  static constexpr double kTextRowPadding = 17;
  static constexpr double kImageRowPadding = 14;
  static constexpr double kShortImageRowHeight = 59;
  static constexpr double kShortImageBelow = 44;  // thumbnails lower than this

  // Makes the model of a message at the moment its row is placed (a model
  // may depend on the rows placed before it).
  using ModelMaker = std::function<ORVOChatModelPtr(const services::ChatMessagePtr&)>;

  // What to ask the history for to get the page older than the rows shown.
  struct OlderPageRequest {
    std::string anchor;  // the oldest message shown; empty when none is
    int start = 0;       // offset from the newest message
    int limit = 0;
  };
  // The older messages found in an answer, newest first, and whether the
  // history ends with them.
  struct OlderPage {
    std::vector<services::ChatMessagePtr> newestFirst;
    bool ended = false;
  };

  // --- reading
  const std::vector<ChatRowKey>& keys() const { return keys_; }
  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  // The key of `row`; the load row's for a row out of range.
  ChatRowKey keyAt(long row) const;
  ORVOChatModelPtr modelFor(const ChatRowKey& key) const;
  // A row out of range reads as the load row, which has no model.
  ORVOChatModelPtr modelAt(long row) const { return modelFor(keyAt(row)); }
  std::optional<long> rowOf(const ChatRowKey& key) const;
  bool isShown(const std::string& messageId) const;
  bool hasLoadRow() const { return !keys_.empty() && keys_.front().kind == ChatRowKey::Kind::Load; }
  std::size_t messageRowCount() const;
  // The image rows' models in display order.
  std::vector<ORVOChatModelPtr> imageModels() const;
  // No older messages remain (the history was seen to its start or emptied).
  bool historyEnded() const { return historyEnded_; }

  // --- the whole list
  // Every row goes; whether the history has ended stays as it was.
  void clear();
  // Older messages may remain: the load row goes on top.
  void showLoadRow();
  // No older messages remain: the load row leaves (never a real row).
  void endHistory();

  // --- the bottom
  // Whether a message at `t` at the bottom needs a time row before it: on an
  // empty list, and more than kTimeGap after the last row's time unless that
  // row is a time row. The load row counts as a message of time 0.
  bool timeRowDue(double t) const;
  // A new time row of `t`, not yet placed.
  ORVOChatModelPtr newTimeRow(double t);
  std::string newTimeId();
  // Appends the row of `model` (an error row without an id gets one) and
  // returns its index; nothing for a model that is no row.
  std::optional<long> append(const ORVOChatModelPtr& model);
  // Appends a time row of `t` when due.
  void appendTimeRowIfDue(double t);
  // Appends a first page, given newest first, oldest at the top, each with
  // its time row when due; messages shown already are skipped.
  void appendFirstPage(const std::vector<services::ChatMessagePtr>& newestFirst,
                       const ModelMaker& make);

  // --- older pages
  // The oldest message shown is the anchor: the page is what lies below it
  // in the history. The rows shown are the newest of the history, so the
  // anchor lies about as many messages from the newest as there are rows;
  // the window reaches past that by a slack on each side, so messages that
  // arrived or went meanwhile still find it.
  OlderPageRequest olderPageRequest() const;
  // The page in `window` (newest first, as the history answered `request`):
  // what lies past the anchor (or, should it be gone, past the last row
  // shown) and is not shown, at most kOlderPage messages. The history ends
  // when the window was short and held no more than a page.
  OlderPage olderPageFrom(const std::vector<services::ChatMessagePtr>& window,
                          const OlderPageRequest& request) const;
  // Inserts an older page (newest first) above the rows shown, below the
  // load row while it stays. Between two neighbouring messages a time row
  // stands exactly when they lie more than kTimeGap apart; once the history
  // has ended the oldest message opens with its time.
  void mergeOlderPage(const std::vector<services::ChatMessagePtr>& newestFirst, bool ended,
                      const ModelMaker& make);

  // --- re-keying and removal
  // Keys `model` by `messageId` in place of the message key it had, and puts
  // that key at `index` of the rows when the index is inside them.
  void rekey(const ORVOChatModelPtr& model, const std::string& messageId, long index);
  // A queued message's row was keyed before the client gave the message its
  // id: the message row holding `message` takes that id. False when the id
  // is shown already or no row holds the message.
  bool rekeySent(const services::ChatMessagePtr& message);
  // The row of the message leaves (a time row above it stays). False when
  // the message is not shown.
  bool remove(const std::string& messageId);
  // The same for the last row, which takes a time row left last with it
  // (it stood above that message alone). False when it is not the last.
  bool removeLast(const std::string& messageId);

  // --- heights
  // The height of a row with `key` showing `model`. An image row not yet
  // measured is measured first.
  static double heightOf(const ChatRowKey& key, const ORVOChatModelPtr& model);
  double heightAt(long row) const { return heightOf(keyAt(row), modelAt(row)); }

 private:
  // Rows of older pages overlap the estimate of where the anchor lies by this
  // many messages on each side.
  static constexpr int kAnchorSlack = 8;

  // The one place a row and its model are added together.
  void place(std::size_t at, const ChatRowKey& key, ORVOChatModelPtr model);
  void placeTimeRow(std::size_t at, double t);
  // The one place a row leaves with its model.
  void eraseAt(std::size_t at);

  std::vector<ChatRowKey> keys_;
  std::map<ChatRowKey, ORVOChatModelPtr> models_;
  bool historyEnded_ = false;
  long timeCounter_ = 0;
};

}  // namespace haldren
