/*
 * Serves as its own data source and delegate, showing the conversations that its owner sets in
 * conversationArray_. A tap pushes a new conversation screen onto the navigation stack of the
 * controller that owns the table.
 */
#include "chat/list/LinkmanTableView.h"

#include "chat/common/ORVOStringUtils.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/list/LinkmanCell.h"
#include "platform/ui/controllers/NavigationController.h"

namespace haldren {

LinkmanTableView::LinkmanTableView(const ui::Rect& frame, ui::TableViewStyle style)
    : ui::TableView(frame, style) {
  _createViews();
}

void LinkmanTableView::_createViews() {
  setDataSource(ui::Weak<ui::TableViewDataSource>(this));
  setDelegate(ui::Weak<ui::TableViewDelegate>(this));
  registerClass<LinkmanCell>(LinkmanCell::kIdentifier);
  // No separators under the last row.
  setTableFooterView(std::make_shared<ui::View>());
}

long LinkmanTableView::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(conversationArray_.size());
}

std::shared_ptr<ui::TableViewCell> LinkmanTableView::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<LinkmanCell>(
      table.dequeueReusableCell(LinkmanCell::kIdentifier, path));
  const auto row = static_cast<std::size_t>(path.row);
  // A missing cell or a row beyond the array comes back unfilled.
  if (!cell || row >= conversationArray_.size()) return cell;
  const auto& conversation = conversationArray_[row];
  // The title as the client gives it, not decoded.
  cell->nameLabel()->setText(conversation.title);
  const auto& latest = conversation.latestMessage;
  cell->tipLabel()->setText(latest ? services::chatMessageSummary(*latest) : std::string());
  cell->timeLabel()->setText(
      latest && latest->timestamp != 0
          ? ORVOStringUtils::getFriendlyDateString(static_cast<double>(latest->timestamp), true)
          : std::string());
  return cell;
}

void LinkmanTableView::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) {
  // The row is deselected first, so its highlight clears even when nothing is pushed.
  table.deselectRowAtIndexPath(path, true);
  const auto row = static_cast<std::size_t>(path.row);
  if (row >= conversationArray_.size()) return;
  auto owner = viewController();
  auto navigation = owner ? owner->navigationController() : nullptr;
  // Nothing is pushed unless the table belongs to a controller inside a navigation controller.
  if (!navigation) return;
  auto screen = std::make_shared<ORVOConversationViewController>();
  screen->setHidesBottomBarWhenPushed(true);
  // Each tap builds a new conversation screen, and the table's owner is handed to it as its super
  // view controller.
  screen->setSuperViewController(owner);
  screen->setConversation(conversationArray_[row]);
  navigation->pushViewController(screen, true);
}

}  // namespace haldren
