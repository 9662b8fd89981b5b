/*
 * Carries out the two group requests that change which conversation is shown: turning a single
 * conversation into a group, and leaving a group. Each request shows a spinner on the details
 * screen. Its answer is tied to that screen through ui::whileAlive; it hides the spinners, then
 * either reports the failure on the screen or, on success, updates the conversation screen and
 * moves back down the navigation stack. conversationValue packs a conversation into a notification
 * payload. conversationScreenBelow finds the matching conversation screen below a given screen.
 */
#include "chat/groups/ORVOGroupHelper.h"

#include <algorithm>

#include "chat/common/ORVOStringUtils.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/groups/ORVOGroupDetailViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/im/Im.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

void ORVOGroupHelper::makeGroupFromSingle(
    const std::shared_ptr<ui::ViewController>& details, const services::ChatConversation& single,
    std::vector<std::string> others, std::weak_ptr<ORVOConversationViewController> sendMessageCtl) {
  // Only a single conversation can become a group, and without a details screen nothing starts.
  if (!details || single.isGroup()) return;
  ProgressIndicator::showMessageToView("加好友进群组", details->view());
  // The partner comes last; the service keeps a name given twice once.
  std::vector<std::string> members = std::move(others);
  // With picked names {a, b} and partner p, the request lists {a, b, p}.
  members.push_back(single.targetId);
  // The answers pop the details screen.
  services::Im::client().createGroup(
      "", "", members,
      ui::whileAlive(
          details, ui::keepAlive,
          [self = details.get(), sendMessageCtl](const std::optional<services::ChatGroup>& group,
                                                 const std::optional<services::ImError>& error) {
            ProgressIndicator::hideAll(self->view());
            // A missing group counts as a failure even without an error, and then the generic
            // message is shown.
            if (error || !group) {
              ProgressIndicator::showMessage(
                  error ? ORVOStringUtils::errorText(*error) : std::string("创建群组失败！"),
                  self->view());
              return;
            }
            // The new group's conversation is fetched so that the conversation screen can switch
            // to it.
            services::Im::client().getConversation(
                services::kConversationGroup, group->groupId,
                ui::whileAlive(
                    self, ui::keepAlive,
                    [self, sendMessageCtl](
                        const std::optional<services::ChatConversation>& conversation,
                        const std::optional<services::ImError>& error) {
                      if (error || !conversation) {
                        // The group stands; its conversation is listed at the next load.
                        sys::Log::write("creategroupconversation error with error : " +
                                        (error ? error->description : std::string("none")));
                        return;
                      }
                      auto navigation = self->navigationController();
                      // Shown over the stack: the details screen goes once the group is made.
                      ProgressIndicator::showMessage(
                          "创建群成功", navigation ? navigation->view() : self->view());
                      // The conversation screen is held weakly. If it is gone, only the
                      // notification and the pop happen.
                      if (auto screen = sendMessageCtl.lock())
                        screen->changeConversation(*conversation);
                      sys::NotificationCenter::standard().post(kConversationChangeNotification,
                                                               conversationValue(*conversation));
                      // Only the details screen is popped, which lands on the conversation screen
                      // that now shows the group.
                      if (navigation) navigation->popViewController(true);
                    }));
          }));
}

sys::Value ORVOGroupHelper::conversationValue(const services::ChatConversation& conversation) {
  return sys::Value{{"kind", conversation.kind},
                    {"targetId", conversation.targetId},
                    {"title", conversation.title},
                    {"unreadCount", conversation.unreadCount}};
}

std::shared_ptr<ORVOConversationViewController> ORVOGroupHelper::conversationScreenBelow(
    ui::ViewController& screen, const std::string& conversationId) {
  auto navigation = screen.navigationController();
  if (!navigation) return nullptr;
  const auto& stack = navigation->viewControllers();
  // If the screen is not on the stack, find_if yields end, and the walk below then covers the
  // whole stack from the top.
  auto it = std::find_if(stack.begin(), stack.end(), [&](const ui::ViewControllerPtr& shown) {
    return shown.get() == &screen;
  });
  // The walk goes toward the root, so the nearest matching conversation screen below wins.
  while (it != stack.begin()) {
    --it;
    auto chat = std::dynamic_pointer_cast<ORVOConversationViewController>(*it);
    if (chat && chat->conversationId() == conversationId) return chat;
  }
  return nullptr;
}

void ORVOGroupHelper::leaveGroup(const std::shared_ptr<ui::ViewController>& details,
                                 const services::ChatConversation& group,
                                 std::weak_ptr<ORVOConversationViewController> sendMessageCtl) {
  // Nothing starts without a details screen or when the conversation is not a group.
  if (!details || !group.isGroup()) return;
  ProgressIndicator::showMessageToView("正在推出群组！", details->view());
  const std::string conversationId = group.conversationId();
  // Leaving pops the details screen.
  services::Im::client().leaveGroup(
      group.targetId,
      ui::whileAlive(details, ui::keepAlive,
                     [self = details.get(), conversationId,
                      sendMessageCtl](const std::optional<services::ImError>& error) {
                       ProgressIndicator::hideAll(self->view());
                       if (error) {
                         sys::Log::write("推出群组失败");
                         ProgressIndicator::showMessage("推出群组失败", self->view());
                         return;
                       }
                       sys::Log::write("推出群组成功");
                       // The local conversation is removed only after the service confirms the
                       // leave.
                       services::Im::client().deleteConversation(conversationId);
                       auto navigation = self->navigationController();
                       // The notice stays on the window: this screen goes.
                       ProgressIndicator::showMessage("推出群组成功",
                                                      navigation ? navigation->view() : nullptr);
                       if (navigation) popToConversationList(*navigation, sendMessageCtl.lock());
                     }));
}

void ORVOGroupHelper::popToConversationList(
    ui::NavigationController& navigation,
    const std::shared_ptr<ORVOConversationViewController>& sendMessageCtl) {
  std::shared_ptr<ui::ViewController> list;
  // The list is the conversation screen's superViewController. It is used only while it is still
  // on the stack; otherwise the pop goes to the root.
  if (sendMessageCtl) list = sendMessageCtl->superViewController();
  const auto& stack = navigation.viewControllers();
  if (list && std::find(stack.begin(), stack.end(), list) != stack.end()) {
    navigation.popToViewController(list, true);
  } else {
    navigation.popToRootViewController(true);
  }
}

}  // namespace haldren
