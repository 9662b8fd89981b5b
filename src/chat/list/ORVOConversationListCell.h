#pragma once
// One row of the conversation list: the partner's or group's avatar, the
// title, the last message (or the unsent draft, marked "[草稿]" in red), the
// friendly time of the last message and the unread count in a red badge.
//
// The title shows percent-decoded, with every "HDQ" (the prefix of an IM user
// name) shown as "Haldrenid:", so a partner without a nickname reads as
// "Haldrenid:" and his id; a title whose escapes do not decode shows empty.
// The avatar answer is dropped when the row shows another conversation by
// then; a row that shows another conversation than before shows its kind's
// placeholder until its own avatar comes.
#include <memory>
#include <string>

#include "platform/services/im/ImClient.h"
#include "platform/ui/images/ImageView.h"
#include "platform/ui/lists/TableViewCell.h"
#include "platform/ui/text/Label.h"

namespace haldren {

class ORVOConversationListCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "ORVOConversationListCell";
  static constexpr double kHeight = 65;
  static constexpr const char* kDraftMark = "[草稿]";

  explicit ORVOConversationListCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                    std::string reuseIdentifier = kIdentifier);

  void setCellDataWithConversation(const services::ChatConversation& conversation);
  static std::string conversationIdWithConversation(const services::ChatConversation& conversation);
  // The title a row shows for the conversation.
  static std::string displayTitle(const services::ChatConversation& conversation);

  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override;

  const std::string& conversationId() const { return conversationId_; }
  const std::shared_ptr<ui::Label>& nickName() const { return nickName_; }
  const std::shared_ptr<ui::ImageView>& headView() const { return headView_; }
  const std::shared_ptr<ui::Label>& message() const { return message_; }
  const std::shared_ptr<ui::Label>& time() const { return time_; }
  const std::shared_ptr<ui::Label>& messageNumberLabel() const { return messageNumberLabel_; }
  const ui::ViewPtr& cellLine() const { return cellLine_; }

 private:
  void showAvatar(const ui::ImagePtr& image, const std::string& ownerId,
                  const std::optional<services::ImError>& error, bool group);
  static ui::ImagePtr placeholder(bool group);

  std::string conversationId_;
  std::shared_ptr<ui::Label> nickName_;
  std::shared_ptr<ui::ImageView> headView_;
  std::shared_ptr<ui::Label> message_;
  std::shared_ptr<ui::Label> time_;
  std::shared_ptr<ui::Label> messageNumberLabel_;
  ui::ViewPtr cellLine_;
};

}  // namespace haldren
