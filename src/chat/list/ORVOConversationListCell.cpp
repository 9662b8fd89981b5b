#include "chat/list/ORVOConversationListCell.h"

#include "account/IMUserName.h"
#include "chat/common/ImAvatars.h"
#include "chat/common/ORVOStringUtils.h"
#include "chat/conversation/ORVOSendMsgManager.h"
#include "platform/foundation/Log.h"
#include "platform/services/im/Im.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/views/Screen.h"
#include "shell/utilities/GetDeviceIPAdress.h"

namespace haldren {

namespace {

const ui::Color kBadgeColor = ui::Color::rgb255(250, 62, 50);

}  // namespace

ORVOConversationListCell::ORVOConversationListCell(ui::TableViewCellStyle style,
                                                   std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  const double width = ui::Screen::main().bounds().width();
  setFrame({0, 0, width, kHeight});
  headView_ = std::make_shared<ui::ImageView>(ui::Rect(10, 9.5, 46, 46));
  nickName_ = std::make_shared<ui::Label>(ui::Rect(66, 10, width - 166, 22));
  nickName_->setFont(ui::Font::system(16));
  nickName_->setTextColor(ui::Color::rgb255(63, 128, 221));
  time_ = std::make_shared<ui::Label>(ui::Rect(width - 100, 10, 90, 20));
  time_->setFont(ui::Font::system(12));
  time_->setTextAlignment(ui::TextAlignment::Right);
  time_->setTextColor(ui::Color::gray());
  message_ = std::make_shared<ui::Label>(ui::Rect(66, 36, width - 110, 20));
  message_->setFont(ui::Font::system(14));
  message_->setTextColor(ui::Color::rgb255(128, 128, 128));
  messageNumberLabel_ = std::make_shared<ui::Label>(ui::Rect(42, 4, 22, 22));
  messageNumberLabel_->setFont(ui::Font::system(12));
  messageNumberLabel_->setTextAlignment(ui::TextAlignment::Center);
  messageNumberLabel_->setTextColor(ui::Color::whiteColor());
  messageNumberLabel_->setBackgroundColor(kBadgeColor);
  messageNumberLabel_->setCornerRadius(11);
  messageNumberLabel_->setClipsToBounds(true);
  messageNumberLabel_->setBorderWidth(1);
  messageNumberLabel_->setBorderColor(ui::Color::whiteColor());
  cellLine_ = std::make_shared<ui::View>(ui::Rect(10, kHeight - 0.5, width - 10, 0.5));
  cellLine_->setBackgroundColor(ui::Color::rgb255(208, 208, 208));
  for (const ui::ViewPtr& view :
       {ui::ViewPtr(headView_), ui::ViewPtr(nickName_), ui::ViewPtr(time_), ui::ViewPtr(message_),
        ui::ViewPtr(messageNumberLabel_), cellLine_}) {
    contentView()->addSubview(view);
  }
}

void ORVOConversationListCell::setSelected(bool selected, bool animated) {
  ui::TableViewCell::setSelected(selected, animated);
  // The platform clears label backgrounds while a row is selected.
  if (selected) messageNumberLabel_->setBackgroundColor(kBadgeColor);
}

void ORVOConversationListCell::setHighlighted(bool highlighted, bool animated) {
  ui::TableViewCell::setHighlighted(highlighted, animated);
  if (highlighted) messageNumberLabel_->setBackgroundColor(kBadgeColor);
}

std::string ORVOConversationListCell::conversationIdWithConversation(
    const services::ChatConversation& conversation) {
  return ORVOStringUtils::conversationIdWithConversation(conversation);
}

std::string ORVOConversationListCell::displayTitle(const services::ChatConversation& conversation) {
  // A title whose escapes do not decode shows empty; an IM user name in it
  // shows as "Haldrenid:" and the member's id.
  const auto title = GetDeviceIPAdress::URLDecodedString(conversation.title);
  return title ? IMUserName::shown(*title) : std::string();
}

void ORVOConversationListCell::setCellDataWithConversation(
    const services::ChatConversation& conversation) {
  headView_->setCornerRadius(23);
  headView_->setClipsToBounds(true);
  nickName_->setText(displayTitle(conversation));
  const bool group = conversation.isGroup();
  const std::string id = conversationIdWithConversation(conversation);
  // A row taken over from another conversation (the list reordered or
  // scrolled) never shows that one's picture while its own is on the way,
  // or when its own fetch fails: it shows its kind's placeholder meanwhile.
  if (id != conversationId_) headView_->setImage(placeholder(group));
  conversationId_ = id;

  const ui::Weak<ORVOConversationListCell> weak(this);
  ImAvatars::shared().conversationAvatar(
      conversation.conversationId(), ImAvatars::sideOf(*headView_),
      [weak, group](ui::ImagePtr image, const std::string& ownerId,
                    const std::optional<services::ImError>& error) {
        if (auto* self = weak.get()) self->showAvatar(image, ownerId, error, group);
      });

  if (conversation.unreadCount < 1) {
    messageNumberLabel_->setHidden(true);
  } else {
    messageNumberLabel_->setHidden(false);
    messageNumberLabel_->setText(std::to_string(conversation.unreadCount));
  }

  const auto& latest = conversation.latestMessage;
  time_->setText(
      latest && latest->timestamp != 0
          ? ORVOStringUtils::getFriendlyDateString(static_cast<double>(latest->timestamp), true)
          : std::string());

  const std::string draft = ORVOSendMsgManager::ins().draftStringWithConversation(conversation);
  if (draft.empty()) {
    message_->setText(latest ? services::chatMessageSummary(*latest) : std::string());
  } else {
    ui::AttributedString text(std::string(kDraftMark) + " " + draft);
    text.addColor(ui::Color::red(), ui::TextRange{0, 4});
    message_->setAttributedText(text);
  }
}

void ORVOConversationListCell::showAvatar(const ui::ImagePtr& image, const std::string& ownerId,
                                          const std::optional<services::ImError>& error,
                                          bool group) {
  if (ownerId != conversationId_) {
    sys::Log::write("conversation avatar for " + ownerId + " dropped: the row shows " +
                    conversationId_);
    return;
  }
  if (error) {
    sys::Log::write("conversation avatar failed: " + error->description);
    return;
  }
  headView_->setImage(image ? image : placeholder(group));
}

ui::ImagePtr ORVOConversationListCell::placeholder(bool group) {
  return ui::Image::named(group ? "群聊详情.png" : "单聊详情.png");
}

}  // namespace haldren
