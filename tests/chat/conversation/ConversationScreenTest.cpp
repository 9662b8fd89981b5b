// The conversation screen: titles and the details button, the first page and
// older pages with their time rows, and row heights for each kind of row.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "chat/ChatScreens.h"
#include "chat/ConversationFixture.h"
#include "chat/common/ORVOStringUtils.h"
#include "chat/conversation/ORVOShowTimeCell.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/ui/images/Image.h"
#include "shell/base/ScreenRegistry.h"

namespace {

using chattest::kPartner;
using haldren::ORVOChatModel;
using haldren::ORVOConversationViewController;
using services::ChatContentKind;

class ConversationScreenTest : public chattest::ConversationFixture {
 protected:
  // Dereferences the height the table gives, so the row must exist.
  static double height(ORVOConversationViewController& screen, long row) {
    return *screen.heightForRowAtIndexPath(*screen.messageTableView(),
                                           ui::IndexPath::forRow(row, 0));
  }
  // Creates a group of kMe and the members, then fetches its conversation; drain runs the
  // callback, and an empty conversation comes back if none arrived.
  services::ChatConversation group(const std::string& name, std::vector<std::string> members) {
    services::ChatGroup created;
    // createGroup gives a falsy result on success.
    EXPECT_FALSE(im().service().createGroup(chattest::kMe, name, "", members, created));
    std::optional<services::ChatConversation> result;
    im().getConversation(services::kConversationGroup, created.groupId,
                         [&](const std::optional<services::ChatConversation>& c,
                             const std::optional<services::ImError>&) { result = c; });
    drain();
    return result.value_or(services::ChatConversation{});
  }
};

TEST_F(ConversationScreenTest, FirstPageSizes) {
  struct Case {
    int messages;
    bool loadRow;
  } cases[] = {{0, false}, {19, false}, {20, true}, {30, true}};
  for (const auto& c : cases) {
    // Each case gets its own partner, so the histories of the cases do not mix.
    const std::string partner = "HDQ" + std::to_string(20000 + c.messages);
    ASSERT_FALSE(im().service().registerAccount(partner, "pw"));
    receiveTexts(c.messages, "m", 1, partner);
    auto screen = open(single(partner));
    auto shown = rows(*screen);
    if (c.messages == 0) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    // The first page is the 20 newest: for 30 messages, m10 to m29.
    const int first = std::max(0, c.messages - 20);
    std::vector<std::string> expected;
    if (c.loadRow) expected.push_back("load");
    expected.push_back("time");
    for (int i = first; i < c.messages; ++i) expected.push_back("m" + std::to_string(i));
    // The first page is shown before the load row asks for more.
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + expected.size()), expected)
        << c.messages;
    EXPECT_EQ(screen->isNoOtherMessage(), !c.loadRow) << c.messages;
    // A full first page of exactly 20 keeps a load row; the pull that follows finds an empty older
    // page, and that ends the history.
    if (c.messages == 20) {
      pullToTop(*screen);
      EXPECT_EQ(rows(*screen).front(), "time") << "the empty older page removes the load row";
      EXPECT_TRUE(screen->isNoOtherMessage());
      EXPECT_EQ(texts(*screen).size(), 20u);
    }
  }
}

TEST_F(ConversationScreenTest, TimeRowsComeAfterMoreThanTwoMinutes) {
  ASSERT_TRUE(im().receiveText(kPartner, "a"));
  drain();
  // b comes 120 seconds after a and gets no time row; c comes 121 after b and gets one.
  ui::testing::advance(120);
  ASSERT_TRUE(im().receiveText(kPartner, "b"));
  drain();
  ui::testing::advance(121);
  ASSERT_TRUE(im().receiveText(kPartner, "c"));
  drain();
  auto screen = open(single());
  EXPECT_EQ(rows(*screen), (std::vector<std::string>{"time", "a", "b", "time", "c"}));
  // The time row shows the friendly time of its message.
  auto cell = std::dynamic_pointer_cast<haldren::ORVOShowTimeCell>(
      screen->messageTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(3, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->messageTimeLabel()->text(),
            haldren::ORVOStringUtils::getFriendlyDateString(screen->modelAt(4)->messageTime()));
}

TEST_F(ConversationScreenTest, PagingBackWhileMessagesArriveAndGoShowsEachOnce) {
  receiveTexts(100);
  auto screen = open(single());
  std::set<std::string> deleted;
  int turn = 0;
  while (!screen->isNoOtherMessage() && turn < 20) {
    ++turn;
    // Meanwhile: a new message arrives, and a shown one is deleted.
    ASSERT_TRUE(im().receiveText(kPartner, "late" + std::to_string(turn)));
    drain();
    const auto shown = texts(*screen);
    // The victim is the middle message shown; its model is found by its text and deleted through
    // the notification that carries its message id.
    const std::string victim = shown[shown.size() / 2];
    for (long i = 0; i < static_cast<long>(screen->allmessageIdArr().size()); ++i) {
      auto model = screen->modelAt(i);
      if (model && model->message() && model->message()->text == victim) {
        sys::Value info = sys::Value::object();
        info["messageId"] = model->message()->messageId;
        sys::NotificationCenter::standard().post(haldren::kDeleteMessageNotification, info);
        break;
      }
    }
    deleted.insert(victim);
    pullToTop(*screen);
  }
  ASSERT_TRUE(screen->isNoOtherMessage()) << "the history ends";
  std::vector<std::string> expected;
  for (int i = 0; i < 100; ++i) {
    const std::string text = "m" + std::to_string(i);
    if (!deleted.count(text)) expected.push_back(text);
  }
  // What arrived meanwhile shows at the bottom as it came.
  for (int i = 1; i <= turn; ++i) {
    const std::string text = "late" + std::to_string(i);
    if (!deleted.count(text)) expected.push_back(text);
  }
  auto shown = texts(*screen);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(rows(*screen).front(), "time") << "the oldest message opens with its time";
  // Each deleted message is gone from the history too.
  for (const auto& m : history(single().conversationId())) EXPECT_FALSE(deleted.count(m->text));
}

TEST_F(ConversationScreenTest, OlderPagesPlaceTimeRowsByTheGap) {
  // 25 old messages a minute apart, then 20 an hour later.
  receiveTexts(25, "old", 60);
  ui::testing::advance(3600);
  receiveTexts(20, "new", 1);
  auto screen = open(single());
  pullToTop(*screen);
  pullToTop(*screen);
  ASSERT_TRUE(screen->isNoOtherMessage());
  const auto shown = rows(*screen);
  const auto count = std::count(shown.begin(), shown.end(), "time");
  EXPECT_EQ(count, 2) << "one before the oldest, one before the hour's gap";
  const auto newStart = std::find(shown.begin(), shown.end(), "new0");
  ASSERT_NE(newStart, shown.end());
  EXPECT_EQ(*(newStart - 1), "time");
  EXPECT_EQ(shown.front(), "time");
}

TEST_F(ConversationScreenTest, OnlyOneLoadAtATimeAndNoneAfterTheEnd) {
  receiveTexts(60);
  // The first page's fetch is held, so the two pulls below come while it is still loading.
  imScripts().holdNext(services::ImCall::FetchMessages);  // the first page waits
  auto screen = open(single());
  EXPECT_TRUE(screen->isLoadingMessages());
  pullToTop(*screen);
  pullToTop(*screen);
  imScripts().releaseHeld();
  settle();
  // Pulls made during the first load bring nothing: only the first 20 show.
  EXPECT_EQ(texts(*screen).size(), 20u) << "no older page while the first was loading";
  pullToTop(*screen);
  // One older page adds 25 (45 in all); the next one brings the last 15 and ends the history.
  EXPECT_EQ(texts(*screen).size(), 45u);
  pullToTop(*screen);
  EXPECT_TRUE(screen->isNoOtherMessage());
  EXPECT_EQ(texts(*screen).size(), 60u);
  const auto shown = rows(*screen);
  pullToTop(*screen);
  EXPECT_EQ(rows(*screen), shown) << "nothing more after the end";
}

TEST_F(ConversationScreenTest, DeleteAllMessagesEndsPaging) {
  receiveTexts(30);
  auto screen = open(single());
  ASSERT_FALSE(screen->isNoOtherMessage());
  im().deleteAllMessages(single().conversationId());
  sys::NotificationCenter::standard().post(haldren::kDeleteAllMessageNotification);
  settle();
  // Deleting everything empties the rows, ends the paging, and a pull brings nothing back.
  EXPECT_TRUE(rows(*screen).empty());
  EXPECT_TRUE(screen->isNoOtherMessage());
  pullToTop(*screen);
  EXPECT_TRUE(rows(*screen).empty());
}

TEST_F(ConversationScreenTest, Titles) {
  // A partner without a nickname: his IM user name is no title.
  auto screen = open(single());
  // A partner without a nickname gives an empty title while the details button still shows.
  EXPECT_EQ(screen->title(), "");
  EXPECT_FALSE(screen->rightBtn()->isHidden());
  EXPECT_EQ(ui::describe(screen->rightBtn()->currentImage()), "单聊详情.png");

  struct Case {
    std::string title;
    std::string shown;
  } cases[] = {
      {"%E5%B0%8F%E7%8E%8B", "小王"},  // percent-encoded
      {"%E5%B0", ""},                  // escapes that do not decode
      {"HDQ团队", ""},                 // "HDQ" anywhere is never a title
      {"小HDQ", ""},
      {"HDQ1024", ""},  // an IM user name
      {"我和HDQ77", ""},
      {"%48DQ5", ""},  // "HDQ" once decoded
      {"hdq5", "hdq5"},
  };
  // Each case decodes a title on a fresh screen: percent escapes that decode are shown, escapes
  // that do not give an empty title, and any title holding "HDQ", before or after decoding, is
  // empty, while lower case "hdq5" is kept.
  for (const auto& c : cases) {
    auto conversation = single();
    conversation.title = c.title;
    auto other = std::make_shared<ORVOConversationViewController>();
    other->setConversation(conversation);
    other->setTitleFromText(c.title);
    EXPECT_EQ(other->title(), c.shown) << c.title;
  }
}

TEST_F(ConversationScreenTest, TheScreenAnswersTheBackSwipeAndKeepsItWorking) {
  auto screen = open(single());
  auto swipe = navigation_->interactivePopGestureRecognizer();
  ui::GestureRecognizerDelegate* asked = swipe->delegate().get();
  // The screen is the back-swipe's delegate, lets it begin and leaves it enabled.
  EXPECT_EQ(asked, static_cast<ui::GestureRecognizerDelegate*>(screen.get()));
  ASSERT_TRUE(asked);
  EXPECT_TRUE(asked->gestureRecognizerShouldBegin(*swipe));
  EXPECT_TRUE(swipe->isEnabled());
}

TEST_F(ConversationScreenTest, GroupTitlesAndTheDetailsButton) {
  auto unnamed = group("", {kPartner, "HDQ10003"});
  auto screen = open(unnamed);
  // kMe with two members makes 3, and an unnamed group shows only the count.
  EXPECT_EQ(screen->title(), "群聊(3)");
  EXPECT_EQ(ui::describe(screen->rightBtn()->currentImage()), "群聊详情.png");
  EXPECT_FALSE(screen->rightBtn()->isHidden());
  // The title is built from the name each time: no "(3)(3)".
  screen->updateGroupConversationTittle();
  screen->updateGroupConversationTittle();
  EXPECT_EQ(screen->title(), "群聊(3)");

  auto named = group("%E6%8A%95%E8%B5%84", {kPartner});
  screen = open(named);
  EXPECT_EQ(screen->title(), "投资(2)");
  // A name that does not decode shows none, only the count.
  screen = open(group("%E5%B0", {kPartner}));
  EXPECT_EQ(screen->title(), "(2)");

  // Once the member has left, the group's screen has no details button.
  auto left = group("gone", {kPartner});
  ASSERT_FALSE(im().service().leaveGroup(chattest::kMe, left.targetId));
  // The conversation handed to open is marked as no longer having kMe among its members.
  left.targetGroup->isMember = false;
  std::erase_if(left.targetGroup->members,
                [](const services::ChatUser& u) { return u.userName == chattest::kMe; });
  screen = open(left);
  EXPECT_TRUE(screen->rightBtn()->isHidden());
}

TEST_F(ConversationScreenTest, RowHeightsForEachKindOfRow) {
  auto screen = open(single());
  const double line18 = ui::Font::system(18).lineHeight();
  auto message = [](ChatContentKind kind) {
    auto m = std::make_shared<services::ChatMessage>();
    static int next = 0;
    m->messageId = "h" + std::to_string(++next);
    m->contentKind = kind;
    m->received = true;
    m->status = services::kChatStatusDone;
    return m;
  };
  auto add = [&](const services::ChatMessagePtr& m) {
    auto model = std::make_shared<ORVOChatModel>();
    model->setChatModelWith(m);
    screen->addMessage(model);
    return static_cast<long>(screen->allmessageIdArr().size()) - 1;
  };

  auto text = message(ChatContentKind::Text);
  text->text = "hello";
  // A text row is the 18-point line height plus 20, taken as a float, plus 17.
  EXPECT_DOUBLE_EQ(height(*screen, add(text)), static_cast<float>(line18 + 20) + 17.0);

  // Unknown content is 49 high whatever its text needs.
  EXPECT_EQ(height(*screen, add(message(ChatContentKind::Unknown))), 49);

  auto event = message(ChatContentKind::Event);
  event->eventDescription = "小王加入了群聊";
  // An event row is the 14-point line height plus 17.
  EXPECT_DOUBLE_EQ(height(*screen, add(event)),
                   static_cast<float>(ui::Font::system(14).lineHeight()) + 17.0);

  auto voice = message(ChatContentKind::Voice);
  voice->voiceDuration = 59;
  EXPECT_EQ(height(*screen, add(voice)), 69);
  EXPECT_EQ(height(*screen, add(message(ChatContentKind::Custom))), 49);

  auto wide = message(ChatContentKind::Image);
  wide->thumbnailData = ui::Image::filled({300, 100}, 1, 1, 1)->pngData();
  const long wideRow = add(wide);
  // The thumbnail is measured asynchronously; once settled, the 300 by 100 picture is 135 by 55
  // and its row is 69 high.
  settle();
  EXPECT_EQ(height(*screen, wideRow), 69) << "135 by 55";
  auto failed = message(ChatContentKind::Image);
  failed->status = services::kChatStatusDownloadFailed;
  // A failed download and a picture 40 high both get 59.
  EXPECT_EQ(height(*screen, add(failed)), 59);
  auto low = message(ChatContentKind::Image);
  const long lowRow = add(low);
  screen->modelAt(lowRow)->setImageSize({135, 40});
  EXPECT_EQ(height(*screen, lowRow), 59);

  auto error = std::make_shared<ORVOChatModel>();
  error->setErrorMessageChatModelWithError({865001, "bad"});
  screen->addMessage(error);
  const long errorRow = static_cast<long>(screen->allmessageIdArr().size()) - 1;
  EXPECT_EQ(height(*screen, errorRow), 49);
  auto errorCell = std::dynamic_pointer_cast<haldren::ORVOShowTimeCell>(
      screen->messageTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(errorRow, 0)));
  ASSERT_TRUE(errorCell);
  // An error row shows its code in the label of a time cell.
  EXPECT_EQ(errorCell->messageTimeLabel()->text(), "接收消息错误 错误码:865001");

  screen->addTimeData(sys::CalendarClock::now());
  EXPECT_EQ(height(*screen, static_cast<long>(screen->allmessageIdArr().size()) - 1), 31);
}

// Pictures whose thumbnails are measured after the first layout grow their
// rows. A list that showed its newest row still shows it; one the member has
// scrolled up in stays where he reads.
TEST_F(ConversationScreenTest, LateThumbnailsKeepTheNewestRowInSight) {
  auto showsItsEnd = [](ui::TableView& table) {
    // Within half a point of the bottom counts as showing the end.
    return table.contentOffset().y + table.bounds().height() >= table.contentSize().height - 0.5;
  };
  for (const bool readingAbove : {false, true}) {
    SCOPED_TRACE(readingAbove ? "scrolled up" : "at the end");
    const std::string partner = readingAbove ? "HDQ30001" : "HDQ30002";
    ASSERT_FALSE(im().service().registerAccount(partner, "pw"));
    receiveTexts(12, "m", 1, partner);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(im().receiveImage(partner, ui::Image::filled({200, 100}, 9, 9, 9)->pngData()));
      drain();
    }
    // Scripting FetchMedia holds the thumbnails back, so the pictures are laid out before their
    // sizes are known.
    imScripts().scriptAll(services::ImCall::FetchMedia, {std::nullopt, true, 0});
    auto screen = open(single(partner));
    auto& table = *screen->messageTableView();
    ASSERT_TRUE(showsItsEnd(table));
    const double before = table.contentSize().height;
    // An offset of 40 stands for a member who has scrolled up to read.
    if (readingAbove) table.setContentOffset({0, 40});

    imScripts().clearScripts();
    // Clearing the scripts and releasing the held calls lets the thumbnails arrive late and grow
    // their rows.
    imScripts().releaseHeld();
    settle();
    ASSERT_GT(table.contentSize().height, before) << "the picture rows grew";
    const long lastRow = static_cast<long>(screen->allmessageIdArr().size()) - 1;
    const auto visible = table.indexPathsForVisibleRows();
    const bool lastVisible = std::find(visible.begin(), visible.end(),
                                       ui::IndexPath::forRow(lastRow, 0)) != visible.end();
    if (readingAbove) {
      // A member who scrolled up stays at 40 and does not see the last row; one at the end is kept
      // there.
      EXPECT_EQ(table.contentOffset().y, 40);
      EXPECT_FALSE(lastVisible);
    } else {
      EXPECT_TRUE(showsItsEnd(table));
      EXPECT_TRUE(lastVisible);
    }
  }
}

TEST_F(ConversationScreenTest, TimeRowIdsNeverMeetMessageIds) {
  auto screen = open(single());
  std::set<haldren::ChatRowKey> keys;
  // Fifty time rows, each 1000 seconds apart, all with keys that differ.
  for (int i = 0; i < 50; ++i) screen->addTimeData(sys::CalendarClock::now() + i * 1000);
  for (const auto& key : screen->allmessageIdArr()) EXPECT_TRUE(keys.insert(key).second);
  auto m = std::make_shared<services::ChatMessage>();
  m->messageId = screen->allmessageIdArr().front().id;  // a message id equal to a time id
  m->contentKind = ChatContentKind::Text;
  m->text = "same id";
  auto model = std::make_shared<ORVOChatModel>();
  model->setChatModelWith(m);
  screen->addMessage(model);
  // The message whose id equals a time row's id is added as a 51st row, and the time row stays in
  // place.
  EXPECT_EQ(screen->allmessageIdArr().size(), 51u);
  EXPECT_TRUE(screen->modelAt(0)->isTime()) << "the time row is still there";
}

TEST_F(ConversationScreenTest, OpensByClassNameWithAMemberOrAGroup) {
  haldren::registerChatScreens();
  auto screen = std::dynamic_pointer_cast<ORVOConversationViewController>(
      haldren::ScreenRegistry::create("ORVOConversationViewController", {{"userId", 10002}}));
  ASSERT_TRUE(screen);
  // A member's user id 10002 opens the conversation "HDQ10002_1"; a group's id ends in "_2".
  EXPECT_EQ(screen->conversationId(), "HDQ10002_1");
  EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
  auto g = group("g", {kPartner});
  screen = std::dynamic_pointer_cast<ORVOConversationViewController>(
      haldren::ScreenRegistry::create("ORVOConversationViewController", {{"groupId", g.targetId}}));
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->conversationId(), g.targetId + "_2");
  // No arguments, or being logged out, create no screen.
  EXPECT_FALSE(haldren::ScreenRegistry::create("ORVOConversationViewController", {}));
  im().logout(nullptr);
  drain();
  EXPECT_FALSE(
      haldren::ScreenRegistry::create("ORVOConversationViewController", {{"userId", 10002}}));
}

}  // namespace
