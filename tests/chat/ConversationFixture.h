#pragma once
// A conversation screen on a navigation stack of its own, over the chat's
// local IM client. Member pages the screen opens by class name are recorded
// with the properties they were opened with.
#include <memory>
#include <string>
#include <vector>

#include "ChatFixture.h"
#include "chat/conversation/ORVOConversationViewController.h"
#include "chat/conversation/ORVOMessageTableViewCell.h"
#include "platform/ui/controllers/NavigationController.h"
#include "support/OpenedScreen.h"

namespace chattest {

// Runs posted work and layout until a layout posts nothing more (a load row
// that comes on screen posts its page, a late size its reload).
inline void settleScreens() {
  do {
    ui::testing::settle();
  } while (sys::RunLoop::main().hasPosted());
}

class ConversationFixture : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    support::registerStandIns({"ProfileViewController", "HomePageController"});
  }

  // Pushes a conversation screen for `conversation` and lets its first page
  // come.
  std::shared_ptr<haldren::ORVOConversationViewController> open(
      const services::ChatConversation& conversation) {
    if (!navigation_) {
      navigation_ =
          std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
      ui::testing::show(navigation_);
    }
    auto screen = std::make_shared<haldren::ORVOConversationViewController>();
    screen->setConversation(conversation);
    navigation_->pushViewController(screen, false);
    settle();
    // The input bar's container places the bar 0.02 s after it was made.
    ui::testing::advance(0.02);
    settle();
    return screen;
  }

  static void settle() { settleScreens(); }

  // Received texts "prefix0".."prefix<n-1>", `gap` seconds apart.
  void receiveTexts(int n, const std::string& prefix = "m", double gap = 1,
                    const std::string& from = kPartner) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(im().receiveText(from, prefix + std::to_string(i)));
      drain();
      ui::testing::advance(gap);
    }
  }

  // The rows as text: "load", "time", the text of a text message, "voice",
  // "image", "event:<description>", "error".
  static std::vector<std::string> rows(const haldren::ORVOConversationViewController& screen) {
    std::vector<std::string> out;
    for (long i = 0; i < static_cast<long>(screen.allmessageIdArr().size()); ++i) {
      const auto& key = screen.allmessageIdArr()[static_cast<std::size_t>(i)];
      if (key.kind == haldren::ChatRowKey::Kind::Load) {
        out.push_back("load");
        continue;
      }
      auto model = screen.modelAt(i);
      if (!model) {
        out.push_back("?");
      } else if (model->isTime()) {
        out.push_back("time");
      } else if (model->isErrorMessage()) {
        out.push_back("error");
      } else if (model->contentKind() == services::ChatContentKind::Text) {
        out.push_back(model->message()->text);
      } else if (model->contentKind() == services::ChatContentKind::Voice) {
        out.push_back("voice");
      } else if (model->contentKind() == services::ChatContentKind::Image) {
        out.push_back("image");
      } else {
        out.push_back("kind" + std::to_string(static_cast<int>(model->contentKind())));
      }
    }
    return out;
  }

  // The texts of the message rows, top to bottom.
  static std::vector<std::string> texts(const haldren::ORVOConversationViewController& screen) {
    std::vector<std::string> out;
    for (const auto& row : rows(screen)) {
      if (row != "load" && row != "time") out.push_back(row);
    }
    return out;
  }

  // Scrolls the list to its top, which shows the load row (and so asks for
  // one older page), and lets the page come.
  static void pullToTop(haldren::ORVOConversationViewController& screen) {
    screen.messageTableView()->setContentOffset({0, 0});
    settle();
  }

  static std::shared_ptr<haldren::ORVOMessageTableViewCell> cellAt(
      haldren::ORVOConversationViewController& screen, long row) {
    auto table = screen.messageTableView();
    table->scrollToRowAtIndexPath(ui::IndexPath::forRow(row, 0),
                                  ui::TableViewScrollPosition::Middle, false);
    table->layoutIfNeeded();
    return std::dynamic_pointer_cast<haldren::ORVOMessageTableViewCell>(
        table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
  }

  std::shared_ptr<support::OpenedScreen> topPage() const {
    return navigation_
               ? std::dynamic_pointer_cast<support::OpenedScreen>(navigation_->topViewController())
               : nullptr;
  }

  std::shared_ptr<ui::NavigationController> navigation_;
};

}  // namespace chattest
