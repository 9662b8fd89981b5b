/*
 * Backs the plain chat's list. The screen's ordered row ids index the id-to-model map, and each
 * row's model picks the cell kind, the shown text and the row height. The cell and height
 * callbacks both look rows up through modelAt. An id with no model therefore gets an empty
 * OtherChatCell of the fixed missing-row height, and a log line, rather than a failure.
 */
#include "chat/plain/ChatTableView.h"

#include "chat/common/ORVOStringUtils.h"
#include "chat/plain/MeChatCell.h"
#include "chat/plain/OtherChatCell.h"
#include "platform/foundation/Log.h"
#include "platform/services/im/Im.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/ui/views/Screen.h"

namespace haldren {

ChatTableView::ChatTableView(const ui::Rect& frame, ui::TableViewStyle style)
    : ui::TableView(frame, style) {
  setBackgroundColor(ui::Color::white(0.92));
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  // Both reuse identifiers must be registered before the table asks for cells, because
  // cellForRowAtIndexPath dequeues by them.
  registerClass<MeChatCell>(meChat);
  registerClass<OtherChatCell>(otherChat);
  setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  setDelegate(ui::Weak<ui::TableViewDelegate>(this));
}

std::string ChatTableView::rowText(const ORVOChatModel& model) {
  if (model.isTime()) return ORVOStringUtils::getFriendlyDateString(model.messageTime());
  const auto& message = model.message();
  // A non-time row without a message shows empty text, which heightForLabel still measures, so
  // such a row is 40 points plus the empty text's height.
  if (!message) return {};
  if (message->contentKind == services::ChatContentKind::Text) return message->text;
  return services::chatMessageSummary(*message);
}

double ChatTableView::heightForLabel(const std::string& text) {
  // On a 375-point-wide screen the text wraps within 375 - 120 - 25 = 230 points.
  const double width = ui::Screen::main().bounds().width() - 120 - 25;
  return ui::TextMeasurer::boundingBox(text, ui::Font::system(kFontSize), width).height + 40;
}

bool ChatTableView::isMine(const ORVOChatModel& model) {
  const auto& message = model.message();
  if (!message || !message->sender) return false;
  const auto me = services::Im::client().myInfo();
  // With no own user info, or an empty own user name, every row counts as another's. Two messages
  // that both have empty sender names are therefore never put on the right.
  return me && !me->userName.empty() && message->sender->userName == me->userName;
}

ORVOChatModelPtr ChatTableView::modelAt(long row) const {
  // Both an out-of-range row and an id missing from messageDic give null, and both callers treat
  // null as a missing row.
  if (row < 0 || row >= static_cast<long>(messageArray_.size())) return nullptr;
  const auto found = messageDic_.find(messageArray_[static_cast<std::size_t>(row)]);
  return found == messageDic_.end() ? nullptr : found->second;
}

long ChatTableView::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(messageArray_.size());
}

std::shared_ptr<ui::TableViewCell> ChatTableView::cellForRowAtIndexPath(ui::TableView& table,
                                                                        const ui::IndexPath& path) {
  const auto model = modelAt(path.row);
  const bool mine = model && isMine(*model);
  // The cast relies on both registered classes deriving from ChatTextCell. A null model is never
  // mine, so it dequeues an OtherChatCell.
  auto cell = std::dynamic_pointer_cast<ChatTextCell>(
      table.dequeueReusableCell(mine ? meChat : otherChat, path));
  // A row id without a model shows an empty row.
  cell->label()->setText(model ? rowText(*model) : std::string());
  return cell;
}

std::optional<double> ChatTableView::heightForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& path) {
  const auto model = modelAt(path.row);
  if (!model) {
    // The id is looked up again only for the log line; an out-of-range row logs an empty id.
    const std::string id = path.row >= 0 && path.row < static_cast<long>(messageArray_.size())
                               ? messageArray_[static_cast<std::size_t>(path.row)]
                               : std::string();
    sys::Log::write("ORVOChatModel is nil" + id);
    return kMissingRowHeight;
  }
  return heightForLabel(rowText(*model));
}

}  // namespace haldren
