#include "chat/ChatScreens.h"

#include "account/IMAccount.h"
#include "chat/account/ChatAccountScreens.h"
#include "chat/account/ChatRelogin.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/groups/ORVODetailsInfoViewController.h"
#include "chat/groups/ORVOFriendDetailViewController.h"
#include "chat/groups/ORVOGroupDetailViewController.h"
#include "chat/groups/ORVOGroupSettingCtl.h"
#include "chat/list/ORVOConversationListViewController.h"
#include "chat/list/ORVOSelectFriendsCtl.h"
#include "chat/pictures/ORVOPhotoPickerViewController.h"
#include "chat/plain/ChatController.h"
#include "platform/services/im/Im.h"
#include "shell/base/ScreenRegistry.h"

namespace haldren {

namespace {

// The conversation an opener names: a partner by platform member id
// (`userId`) or a group by its id (`groupId`); the client's record when it
// has one, else a new one the client makes on first use.
std::optional<services::ChatConversation> namedConversation(const sys::Value& properties) {
  auto& client = services::Im::client();
  if (!client.isLoggedIn()) return std::nullopt;
  services::ChatConversation conversation;
  if (const sys::Value* user = sys::find(properties, "userId")) {
    const auto memberId = IMAccount::memberId(*user);
    if (!memberId || memberId->empty()) return std::nullopt;
    conversation.kind = services::kConversationSingle;
    conversation.targetId = IMAccount::userName(*memberId);
  } else if (const auto group = sys::stringAt(properties, "groupId"); group && !group->empty()) {
    conversation.kind = services::kConversationGroup;
    conversation.targetId = *group;
  } else {
    return std::nullopt;
  }
  if (auto known = client.conversation(conversation.conversationId())) return known;
  // Made in the client's history on first use; the screen refreshes its
  // target when it appears.
  client.getConversation(conversation.kind, conversation.targetId,
                         [](const std::optional<services::ChatConversation>&,
                            const std::optional<services::ImError>&) {});
  return conversation;
}

// The screens beside the conversation screen's own details: the friend
// profile of a member (`userId`, or an IM `userName`; `isGroupFlag` when
// opened from a group), the single chat's details (`userId`) and the group
// settings (`groupId`). A details screen pushed over the conversation screen
// of its conversation belongs to that screen.
void registerConversationDetails() {
  ScreenRegistry::registerClass(
      ORVOFriendDetailViewController::kClassName,
      [](const sys::Value& properties) -> ui::ViewControllerPtr {
        services::ChatUser user;
        if (const sys::Value* id = sys::find(properties, "userId")) {
          const auto memberId = IMAccount::memberId(*id);
          if (memberId && !memberId->empty()) user.userName = IMAccount::userName(*memberId);
        } else if (const auto name = sys::stringAt(properties, "userName")) {
          user.userName = *name;
        }
        if (user.userName.empty()) return nullptr;
        auto screen = std::make_shared<ORVOFriendDetailViewController>();
        screen->setUserInfo(user);
        const sys::Value* group = sys::find(properties, "isGroupFlag");
        screen->setIsGroupFlag(group && group->is_boolean() && group->get<bool>());
        return screen;
      });
  ScreenRegistry::registerClass(ORVODetailsInfoViewController::kClassName,
                                [](const sys::Value& properties) -> ui::ViewControllerPtr {
                                  auto conversation = namedConversation(properties);
                                  if (!conversation || conversation->isGroup()) return nullptr;
                                  auto screen = std::make_shared<ORVODetailsInfoViewController>();
                                  screen->setConversation(*conversation);
                                  return screen;
                                });
  ScreenRegistry::registerClass(ORVOGroupSettingCtl::kClassName,
                                [](const sys::Value& properties) -> ui::ViewControllerPtr {
                                  auto conversation = namedConversation(properties);
                                  if (!conversation || !conversation->isGroup()) return nullptr;
                                  auto screen = std::make_shared<ORVOGroupSettingCtl>();
                                  screen->setConversation(*conversation);
                                  return screen;
                                });
  // The plain chat of a partner (`userId`) or a group (`groupId`).
  ScreenRegistry::registerClass(ChatController::kClassName,
                                [](const sys::Value& properties) -> ui::ViewControllerPtr {
                                  auto conversation = namedConversation(properties);
                                  if (!conversation) return nullptr;
                                  auto screen = std::make_shared<ChatController>();
                                  screen->setConversation(*conversation);
                                  return screen;
                                });
}

}  // namespace

void registerChatScreens() {
  ScreenRegistry::registerClass(ORVOConversationViewController::kClassName,
                                [](const sys::Value& properties) -> ui::ViewControllerPtr {
                                  auto conversation = namedConversation(properties);
                                  if (!conversation) return nullptr;
                                  auto screen = std::make_shared<ORVOConversationViewController>();
                                  screen->setConversation(*conversation);
                                  return screen;
                                });
  ScreenRegistry::registerClass(ORVOConversationListViewController::kClassName,
                                ScreenRegistry::plain<ORVOConversationListViewController>());
  // The details of a conversation the client holds, by its id.
  ScreenRegistry::registerClass(ORVOGroupDetailViewController::kClassName,
                                [](const sys::Value& properties) -> ui::ViewControllerPtr {
                                  const auto id = sys::stringAt(properties, "conversationId");
                                  auto& client = services::Im::client();
                                  if (!id || !client.isLoggedIn()) return nullptr;
                                  auto conversation = client.conversation(*id);
                                  if (!conversation) return nullptr;
                                  auto screen = std::make_shared<ORVOGroupDetailViewController>();
                                  screen->setConversation(*conversation);
                                  return screen;
                                });
  ConversationDetails::setFactory([] { return std::make_shared<ORVOGroupDetailViewController>(); });
  ScreenRegistry::registerClass(ORVOSelectFriendsCtl::kClassName,
                                ScreenRegistry::plain<ORVOSelectFriendsCtl>());
  registerConversationDetails();
  // The opener sets the receiver and presents it.
  ScreenRegistry::registerClass(ORVOPhotoPickerViewController::kClassName,
                                ScreenRegistry::plain<ORVOPhotoPickerViewController>());
  registerChatAccountScreens();
  // A kept login the IM service refused is made again from the platform
  // session, so a member logged in to the app is not left outside his chat.
  ChatRelogin::install();
}

}  // namespace haldren
