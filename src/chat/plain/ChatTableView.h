#pragma once
// The plain chat's message list: its own data source and delegate, showing
// the rows the screen hands it (row ids in order, and the row model of each
// id). A message the logged-in IM user sent is a MeChatCell, any other row
// an OtherChatCell; a row shows the text of a text message, the summary of
// any other message ("[图片]", ...), the friendly time of a time row.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/common/ORVOChatModel.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/lists/TableView.h"

namespace haldren {

class ChatTableView : public ui::TableView,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate {
 public:
  static constexpr const char* meChat = "MeChatCell";
  static constexpr const char* otherChat = "OtherChatCell";
  static constexpr double kFontSize = 16;
  static constexpr double kMissingRowHeight = 60;

  explicit ChatTableView(const ui::Rect& frame = {},
                         ui::TableViewStyle style = ui::TableViewStyle::Plain);

  const std::map<std::string, ORVOChatModelPtr>& messageDic() const { return messageDic_; }
  void setMessageDic(std::map<std::string, ORVOChatModelPtr> rows) {
    messageDic_ = std::move(rows);
  }
  const std::vector<std::string>& messageArray() const { return messageArray_; }
  void setMessageArray(std::vector<std::string> ids) { messageArray_ = std::move(ids); }
  const std::optional<services::ChatConversation>& conversation() const { return conversation_; }
  void setConversation(std::optional<services::ChatConversation> c) {
    conversation_ = std::move(c);
  }

  // The text a row shows and is measured by.
  static std::string rowText(const ORVOChatModel& model);
  // The text's height in the 16-point system font within the screen's width
  // less 145, plus 40.
  static double heightForLabel(const std::string& text);
  // Whether the row's message was sent by the logged-in IM user.
  static bool isMine(const ORVOChatModel& model);

  using ui::TableView::numberOfRowsInSection;  // the table's own count, beside the source's
  long numberOfRowsInSection(ui::TableView&, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

 private:
  ORVOChatModelPtr modelAt(long row) const;

  std::map<std::string, ORVOChatModelPtr> messageDic_;
  std::vector<std::string> messageArray_;
  std::optional<services::ChatConversation> conversation_;
};

}  // namespace haldren
