#pragma once
// What the details screens of a conversation share: turning a single
// conversation into a group, and the way back after leaving a group.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/services/im/Im.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"
#include "shell/widgets/ProgressIndicator.h"

namespace haldren {

class ORVOConversationViewController;

class ORVOGroupHelper {
 public:
  // Makes a group of the member, the partner of `single` and `others` (the
  // service checks every name), then shows its conversation on
  // `sendMessageCtl` in place of the single one, posts "ConversationChange"
  // and pops `details`. The spinner "加好友进群组" stays on `details` while the
  // service works; a refused group is shown there and `details` stays; a
  // group whose conversation cannot be opened is only logged (the list
  // shows it at its next load).
  static void makeGroupFromSingle(const std::shared_ptr<ui::ViewController>& details,
                                  const services::ChatConversation& single,
                                  std::vector<std::string> others,
                                  std::weak_ptr<ORVOConversationViewController> sendMessageCtl);

  // A conversation as the object of a notification ("ConversationChange"):
  // its kind, target, title and unread count.
  static sys::Value conversationValue(const services::ChatConversation& conversation);

  // The conversation screen of `conversationId` nearest below `screen` on its
  // stack: the one a details screen opened by name belongs to.
  static std::shared_ptr<ORVOConversationViewController> conversationScreenBelow(
      ui::ViewController& screen, const std::string& conversationId);

  // Leaves the group of the conversation `group` with the spinner
  // "正在推出群组！" on `details`. Once the service agrees the conversation
  // goes from this device and the stack returns to the conversation list
  // (popToConversationList); a refusal shows "推出群组失败" and `details` stays.
  static void leaveGroup(const std::shared_ptr<ui::ViewController>& details,
                         const services::ChatConversation& group,
                         std::weak_ptr<ORVOConversationViewController> sendMessageCtl);

  // The answer of a group request made from `screen`: its spinners go, then
  // `failed` or `succeeded` runs while the screen lives.
  template <class Screen>
  static services::ImGroupCompletion groupAnswer(
      std::weak_ptr<Screen> screen, std::function<void(Screen&, const services::ImError&)> failed,
      std::function<void(Screen&)> succeeded) {
    // `failed` and `succeeded` may leave the screen.
    return ui::whileAlive(screen, ui::keepAlive,
                          [self = screen.lock().get(), failed, succeeded](
                              const std::optional<services::ChatGroup>&,
                              const std::optional<services::ImError>& error) {
                            ProgressIndicator::hideAll(self->view());
                            if (error) {
                              failed(*self, *error);
                            } else {
                              succeeded(*self);
                            }
                          });
  }

  // Adds `members` to the group `groupId` with the spinner "获取成员信息" on
  // `screen`; then `refresh`, or "添加成员失败".
  template <class Screen>
  static void addMembers(const std::shared_ptr<Screen>& screen, const std::string& groupId,
                         const std::vector<std::string>& members,
                         std::function<void(Screen&)> refresh) {
    ProgressIndicator::showMessageToView("获取成员信息", screen->view());
    services::Im::client().addGroupMembers(
        groupId, members,
        groupAnswer<Screen>(
            screen,
            [](Screen& self, const services::ImError& error) {
              sys::Log::write("addMembersFromUsernameArray fail with error " + error.description);
              ProgressIndicator::showMessage("添加成员失败", self.view());
            },
            std::move(refresh)));
  }

  // Removes `userName` from the group `groupId` with the spinner "正在删除好友！"
  // on `screen`; then "删除成员成功！" and `refresh`, or "删除成员错误！".
  template <class Screen>
  static void removeMember(const std::shared_ptr<Screen>& screen, const std::string& groupId,
                           const std::string& userName, std::function<void(Screen&)> refresh) {
    ProgressIndicator::showMessageToView("正在删除好友！", screen->view());
    services::Im::client().removeGroupMembers(
        groupId, {userName},
        groupAnswer<Screen>(
            screen,
            [](Screen& self, const services::ImError&) {
              sys::Log::write("ORVOGroupSettingCtl   fail to removeMembersFromUsernameArrary");
              ProgressIndicator::showMessage("删除成员错误！", self.view());
            },
            [refresh](Screen& self) {
              ProgressIndicator::showMessage("删除成员成功！", self.view());
              refresh(self);
            }));
  }

  // Back from a group the member left: to the conversation list that opened
  // `sendMessageCtl` when that list is on the stack, else to the root.
  static void popToConversationList(
      ui::NavigationController& navigation,
      const std::shared_ptr<ORVOConversationViewController>& sendMessageCtl);
};

}  // namespace haldren
