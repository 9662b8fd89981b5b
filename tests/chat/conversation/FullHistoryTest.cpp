// The conversation screen over a history whose disk is full: a text the
// partner sends that it cannot keep shows as a receive error and waits at
// the service; a text the member sends that it cannot file says so, stays
// in the input field and goes out once the history takes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "chat/ConversationFixture.h"
#include "chat/conversation/ORVOSendMsgManager.h"
#include "chat/conversation/ORVOToolBar.h"
#include "platform/foundation/AppHome.h"
#include "support/SqliteRoom.h"

namespace {

using chattest::kMe;
using chattest::kPartner;

class FullHistoryTest : public chattest::ConversationFixture {
 protected:
  // The chat started again on the same service, its history in a room the
  // test fills.
  void SetUp() override {
    chattest::ConversationFixture::SetUp();
    im().logout(nullptr);
    drain();
    room.emplace(sys::AppHome::path() / "IM" / "history.db");
    chat = services::Im::installLocal(im().sharedService());
    chat->login(kMe, std::string(kMe) + "pw", nullptr);
    drain();
    ASSERT_TRUE(chat->isLoggedIn());
    chat->getConversation(services::kConversationSingle, kPartner,
                          [&](const auto& found, const auto&) { conversation = found; });
    drain();
    ASSERT_TRUE(conversation);
  }
  void TearDown() override {
    chat.reset();
    chattest::ConversationFixture::TearDown();
    room.reset();
  }

  // Texts come from the partner until the history refuses one.
  void fillUp() {
    room->fill();
    for (int i = 0; i < 500 && chat->service().waitingCount(kMe) == 0; ++i) {
      ASSERT_TRUE(chat->receiveText(kPartner, "来" + std::to_string(i)));
      settle();
    }
    ASSERT_EQ(chat->service().waitingCount(kMe), 1u) << "the history never refused a text";
  }

  std::optional<support::SqliteRoom> room;
  std::shared_ptr<services::LocalImClient> chat;
  std::optional<services::ChatConversation> conversation;
};

TEST_F(FullHistoryTest, ATextTheHistoryCannotFileSaysSoAndStaysInTheField) {
  auto screen = open(*conversation);
  fillUp();
  const auto shownRows = rows(*screen);
  ASSERT_FALSE(shownRows.empty());
  EXPECT_EQ(shownRows.back(), "error");
  // The member scrolls down to it.
  auto table = screen->messageTableView();
  table->scrollToRowAtIndexPath(ui::IndexPath::forRow(static_cast<long>(shownRows.size()) - 1, 0),
                                ui::TableViewScrollPosition::Bottom, false);
  settle();
  EXPECT_TRUE(ui::testing::isShown("接收消息错误 错误码:861003"));
  // Long enough after the last row for the text to open with a time row.
  ui::testing::advance(haldren::ConversationRows::kTimeGap + 1);
  settle();
  const auto shownBefore = rows(*screen);

  const std::string typed(120, 'x');
  auto field = screen->toolBar()->textView();
  ASSERT_TRUE(ui::testing::type(field, typed));
  ui::testing::pressReturn(field);
  settle();
  EXPECT_TRUE(ui::testing::isShown("数据库插入失败"));
  EXPECT_EQ(field->text(), typed);
  EXPECT_EQ(haldren::ORVOSendMsgManager::ins().draftStringWithConversation(*conversation), typed);
  EXPECT_EQ(rows(*screen), shownBefore) << "no row (nor time row) for a text that never went";
  EXPECT_EQ(chat->service().waitingCount(kPartner), 0u) << "nothing reached the partner";

  // Room again: what waited arrives, and the same text goes on the next
  // press.
  room->free();
  ui::testing::advance(2);
  settle();
  EXPECT_EQ(chat->service().waitingCount(kMe), 0u);
  ui::testing::pressReturn(field);
  settle();
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(chat->service().waitingCount(kPartner), 1u);
  const auto shown = texts(*screen);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), typed);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), typed), 1);
}

}  // namespace
