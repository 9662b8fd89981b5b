#pragma once
// The table of the recent contacts, its own data source and delegate: one
// row of 60 points per conversation, showing its title as the client gives
// it (no decoding). A tap opens the conversation on the stack of the screen
// that holds the table.
#include <vector>

#include "platform/services/im/ImClient.h"
#include "platform/ui/lists/TableView.h"

namespace haldren {

class LinkmanTableView : public ui::TableView,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate {
 public:
  static constexpr double kRowHeight = 60;

  explicit LinkmanTableView(const ui::Rect& frame = {},
                            ui::TableViewStyle style = ui::TableViewStyle::Plain);

  const std::vector<services::ChatConversation>& conversationArray() const {
    return conversationArray_;
  }
  void setConversationArray(std::vector<services::ChatConversation> conversations) {
    conversationArray_ = std::move(conversations);
  }

  using ui::TableView::numberOfRowsInSection;
  long numberOfRowsInSection(ui::TableView&, long) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
    return kRowHeight;
  }
  void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

 private:
  void _createViews();

  std::vector<services::ChatConversation> conversationArray_;
};

}  // namespace haldren
