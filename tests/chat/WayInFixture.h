#pragma once
// The chat's way in: the conversation list on a navigation stack of its own,
// over the local IM client logged in as member 10001 ("HDQ10001"), with a
// platform session for the scripted command server (the partner picker's
// `subscribeList`). Members 10002 to 10004 have IM accounts and act through
// the client's receive helpers. Member pages open as stand-ins.
#include <memory>
#include <string>
#include <vector>

#include "ConversationFixture.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/list/ORVOConversationListViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"
#include "shell/base/ScreenRegistry.h"
#include "support/ClientFixture.h"
#include "support/ui/Driver.h"

namespace chattest {

class WayInFixture : public support::ClientFixture {
 protected:
  void SetUp() override {
    support::ClientFixture::SetUp();
    for (const char* user : {"HDQ10001", "HDQ10002", "HDQ10003", "HDQ10004"}) {
      ASSERT_FALSE(imClient().service().registerAccount(user, std::string(user) + "pw"));
    }
    imClient().login("HDQ10001", "HDQ10001pw", nullptr);
    drain();
    logIn("tok-10001", 10001);
    support::registerStandIns({"ProfileViewController", "HomePageController"});
  }

  // Shows the list on a stack of its own (below it a plain root screen).
  std::shared_ptr<haldren::ORVOConversationListViewController> openList() {
    navigation_ =
        std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    ui::testing::show(navigation_);
    auto list = std::make_shared<haldren::ORVOConversationListViewController>();
    navigation_->pushViewController(list, false);
    settle();
    return list;
  }

  static void settle() { settleScreens(); }

  // The answer of `subscribeList`: the header, element 1, then a row per
  // followed member.
  static sys::Value followsAnswer(const std::vector<long long>& ids) {
    sys::Value answer = sys::Value::array();
    answer.push_back({{"returnCode", 0}});
    answer.push_back({{"number", ids.size()}});
    for (long long id : ids) {
      answer.push_back({{"userId", id},
                        {"userName", "会员" + std::to_string(id)},
                        {"headImg", std::to_string(id) + ".png"}});
    }
    return answer;
  }
  void scriptFollows(const std::vector<long long>& ids) {
    server().script("subscribeList", support::ScriptedAnswer::enciphered(followsAnswer(ids)));
  }

  // A text from `from` to the member, then `gap` seconds.
  void receive(const std::string& from, const std::string& text, double gap = 10) {
    ASSERT_TRUE(imClient().receiveText(from, text));
    drain();
    advance(gap);
  }

  // A group of the member and `members`, made at the service by its owner.
  std::string makeGroup(const std::string& owner, const std::vector<std::string>& members,
                        const std::string& name = "") {
    services::ChatGroup group;
    EXPECT_FALSE(imClient().service().createGroup(owner, name, "", members, group));
    drain();
    return group.groupId;
  }

  // The single conversation with `partner` (or the group conversation of
  // a group id), as the client makes it.
  services::ChatConversation single(const std::string& partner,
                                    int kind = services::kConversationSingle) {
    std::optional<services::ChatConversation> result;
    imClient().getConversation(kind, partner,
                               [&](const std::optional<services::ChatConversation>& c,
                                   const std::optional<services::ImError>&) { result = c; });
    drain();
    EXPECT_TRUE(result.has_value());
    return result.value_or(services::ChatConversation{});
  }

  // A small picture for an avatar.
  static std::string avatarJpeg() { return ui::Image::filled({8, 8}, 200, 30, 30)->jpegData(0.8); }

  std::string badge() {
    return sys::UserDefaults::standard().stringForKey("badge").value_or("(none)");
  }

  ui::ViewControllerPtr top() const { return navigation_->topViewController(); }
  template <class T>
  std::shared_ptr<T> topAs() const {
    return std::dynamic_pointer_cast<T>(navigation_->topViewController());
  }
  // Pops to the list (as the back button does) and lets it appear.
  void backToList(const std::shared_ptr<haldren::ORVOConversationListViewController>& list) {
    navigation_->popToViewController(list, false);
    settle();
  }

  std::shared_ptr<ui::NavigationController> navigation_;
};

}  // namespace chattest
