// The conversation's rows without a window: the time rule at the bottom, the
// first page, older pages merged above the rows shown (also while messages
// arrive and go), re-keying a sent message's row, removal, the load row and
// the row heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "chat/common/ORVOChatModel.h"
#include "chat/conversation/ConversationRows.h"
#include "support/CleanRun.h"

namespace rowstest {
namespace {

using haldren::ChatRowKey;
using haldren::ConversationRows;
using haldren::ORVOChatModel;
using haldren::ORVOChatModelPtr;
using services::ChatContentKind;
using services::ChatMessagePtr;

// Builds a received text message whose text equals its id and whose timestamp is t seconds, so
// shape() can print it back by its id alone.
ChatMessagePtr textAt(const std::string& id, std::int64_t t) {
  auto m = std::make_shared<services::ChatMessage>();
  m->messageId = id;
  m->contentKind = ChatContentKind::Text;
  m->text = id;
  m->timestamp = t;
  m->received = true;
  return m;
}

// Wraps a message in a row model through setChatModelWith, the same way for rows appended by fill
// and rows made from pages.
ORVOChatModelPtr rowModel(const ChatMessagePtr& message) {
  auto model = std::make_shared<ORVOChatModel>();
  model->setChatModelWith(message);
  return model;
}

// Handed to appendFirstPage and mergeOlderPage so that page messages become models exactly as
// fill's rows do, which keeps shapes from both paths comparable.
const ConversationRows::ModelMaker kMake = [](const ChatMessagePtr& m) { return rowModel(m); };

// The rows as text: "load", "time@<seconds>", "error", or a message's id.
std::vector<std::string> shape(const ConversationRows& rows) {
  std::vector<std::string> out;
  for (long i = 0; i < static_cast<long>(rows.size()); ++i) {
    const ChatRowKey key = rows.keyAt(i);
    const ORVOChatModelPtr model = rows.modelAt(i);
    // The load row is told by its key, before the model is looked at, so it reads "load" whatever
    // modelAt gives for it.
    if (key.kind == ChatRowKey::Kind::Load) {
      out.push_back("load");
    } else if (!model) {
      // A non-load row without a model prints "?", which no expected shape contains, so such a row
      // always fails the comparison.
      out.push_back("?");
    } else if (model->isTime()) {
      // Time rows print their time cut to whole seconds, for example 1000.0 gives "time@1000".
      out.push_back("time@" + std::to_string(static_cast<long>(model->messageTime())));
    } else if (model->isErrorMessage()) {
      out.push_back("error");
    } else {
      out.push_back(model->message()->messageId);
    }
  }
  return out;
}

// A message row for each "id@seconds", a time row for "time@seconds" and
// the load row for "load", appended in order.
void fill(ConversationRows& rows, const std::vector<std::string>& items) {
  for (const auto& item : items) {
    if (item == "load") {
      rows.showLoadRow();
      continue;
    }
    // Every item other than "load" must hold an '@': "a@1000" splits into the name "a" and the
    // time 1000.
    const auto at = item.find('@');
    const std::string name = item.substr(0, at);
    const auto t = std::stoll(item.substr(at + 1));
    // The name "time" makes a time row through newTimeRow, never a message with that id.
    if (name == "time") {
      rows.append(rows.newTimeRow(static_cast<double>(t)));
    } else {
      rows.append(rowModel(textAt(name, t)));
    }
  }
}

class ConversationRowsTest : public ::testing::Test {
 protected:
  // Runs before every test of this fixture, so no test sees state left by another.
  void SetUp() override { support::startCleanRun(); }
};

TEST_F(ConversationRowsTest, ATimeRowIsDueAfterMoreThanTwoMinutesBelowAMessage) {
  // Each case holds the rows shown (in fill's notation), the time of a new message and whether a
  // time row is due. With a@1000, 1120 is 120 seconds later and not due, while 1121 is due: the
  // distance must exceed 120, either way in time. An empty list is always due.
  struct Case {
    std::vector<std::string> rows;
    double t;
    bool due;
  } cases[] = {
      {{}, 1000, true},
      {{"a@1000"}, 1120, false},
      {{"a@1000"}, 1121, true},
      {{"a@1000"}, 879, true},  // an older time counts by its distance
      {{"a@1000"}, 880, false},
      {{"a@1000", "time@5000"}, 9000, false},  // never two time rows in a row
      {{"load"}, 120, false},                  // the load row counts as time 0
      {{"load"}, 121, true},
  };
  for (const auto& c : cases) {
    ConversationRows rows;
    fill(rows, c.rows);
    EXPECT_EQ(rows.timeRowDue(c.t), c.due) << ::testing::PrintToString(c.rows) << " " << c.t;
    // The check and the append must agree: appendTimeRowIfDue adds exactly one row when timeRowDue
    // says so and none otherwise.
    const auto before = rows.size();
    rows.appendTimeRowIfDue(c.t);
    EXPECT_EQ(rows.size(), before + (c.due ? 1 : 0));
  }
}

TEST_F(ConversationRowsTest, TheFirstPageGoesOldestFirstWithItsTimeRowsBelowTheLoadRow) {
  ConversationRows rows;
  rows.showLoadRow();
  // The page comes newest first and the null entry is skipped. Oldest first, a at 1000 opens with
  // time@1000, b at 1120 is 120 seconds on and gets none, c at 1300 is 180 after b and gets
  // time@1300; all go below the load row.
  rows.appendFirstPage({textAt("c", 1300), textAt("b", 1120), nullptr, textAt("a", 1000)}, kMake);
  EXPECT_EQ(shape(rows),
            (std::vector<std::string>{"load", "time@1000", "a", "b", "time@1300", "c"}));
  // A short first page does not end the history by itself; the paging test calls endHistory for
  // that.
  EXPECT_FALSE(rows.historyEnded());

  // A message shown already (arrived while the page was on its way) is not
  // shown twice.
  ConversationRows again;
  fill(again, {"b@1120"});
  // b is already shown, so only a and c are appended below it in oldest-first order, even though a
  // is older than b; no time row is due since the gaps are 20 and 30 seconds.
  again.appendFirstPage({textAt("c", 1130), textAt("b", 1120), textAt("a", 1100)}, kMake);
  EXPECT_EQ(shape(again), (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(ConversationRowsTest, AnOlderPageGoesAboveTheRowsWithTimeRowsExactlyAtTheGaps) {
  // Each case gives the rows shown, the older page newest first, whether it ends the history and
  // the shape expected. In the far case o1 at 800 is 200 seconds before n0 at 1000, so time@1000
  // stays; in the close case o1 at 950 is only 50 before, so it goes. Inside a page, o0 at 500 and
  // o1 at 990 are 490 apart, so time@990 goes between them.
  struct Case {
    const char* name;
    std::vector<std::string> shown;
    std::vector<ChatMessagePtr> pageNewestFirst;
    bool ended;
    std::vector<std::string> expected;
  } cases[] = {
      {"close to the rows shown: their time row goes",
       {"load", "time@1000", "n0@1000", "n1@1010"},
       {textAt("o1", 950), textAt("o0", 900)},
       false,
       {"load", "o0", "o1", "n0", "n1"}},
      {"far from the rows shown: their time row stays",
       {"load", "time@1000", "n0@1000"},
       {textAt("o1", 800), textAt("o0", 790)},
       false,
       {"load", "o0", "o1", "time@1000", "n0"}},
      {"two minutes apart: no time row",
       {"load", "time@1000", "n0@1000"},
       {textAt("o0", 880)},
       false,
       {"load", "o0", "n0"}},
      {"two minutes and a second apart: a time row",
       {"load", "time@1000", "n0@1000"},
       {textAt("o0", 879)},
       false,
       {"load", "o0", "time@1000", "n0"}},
      {"a gap inside the page",
       {"load", "time@1000", "n0@1000"},
       {textAt("o1", 990), textAt("o0", 500)},
       false,
       {"load", "o0", "time@990", "o1", "n0"}},
      {"the page right below a message with no time row above it",
       {"load", "n0@1000"},
       {textAt("o0", 600)},
       false,
       {"load", "o0", "time@1000", "n0"}},
      {"the history ends: no load row, the oldest opens with its time",
       {"load", "time@1000", "n0@1000"},
       {textAt("o1", 990), textAt("o0", 980)},
       true,
       {"time@980", "o0", "o1", "n0"}},
      {"an empty last page keeps the rows",
       {"load", "time@1000", "n0@1000"},
       {},
       true,
       {"time@1000", "n0"}},
      {"an empty last page of an empty list", {"load"}, {}, true, {}},
  };
  for (const auto& c : cases) {
    ConversationRows rows;
    fill(rows, c.shown);
    rows.mergeOlderPage(c.pageNewestFirst, c.ended, kMake);
    EXPECT_EQ(shape(rows), c.expected) << c.name;
    // The load row stays exactly while the history has not ended, including the case where
    // everything, the load row too, is gone.
    EXPECT_EQ(rows.historyEnded(), c.ended) << c.name;
    EXPECT_EQ(rows.hasLoadRow(), !c.ended) << c.name;
  }
}

// A history the rows page through while messages arrive at the bottom and
// shown ones are deleted: every message is shown once, in the history's
// order, and the paging ends.
class PagedHistory {
 public:
  // Adds the messages oldest first, so h0 is the oldest.
  explicit PagedHistory(int messages) {
    for (int i = 0; i < messages; ++i) add();
  }
  // Message n is stamped 50 seconds after the last, or 3600 when n % 7 == 6: h0 gets 1000050 and
  // h6 comes an hour after h5. Each new message goes to the front, keeping newestFirst_ newest
  // first.
  ChatMessagePtr add() {
    // 50 seconds apart, with a jump of an hour every seventh message.
    last_ += (next_ % 7 == 6) ? 3600 : 50;
    auto m = textAt("h" + std::to_string(next_++), last_);
    newestFirst_.insert(newestFirst_.begin(), m);
    return m;
  }
  void erase(const std::string& id) {
    std::erase_if(newestFirst_, [&](const ChatMessagePtr& m) { return m->messageId == id; });
  }
  // A window counted from the newest message: start and end are clamped to the history's size, so
  // a start past the end gives an empty window.
  std::vector<ChatMessagePtr> fetch(int start, int limit) const {
    const auto from = std::min<std::size_t>(static_cast<std::size_t>(start), newestFirst_.size());
    const auto to =
        std::min<std::size_t>(from + static_cast<std::size_t>(limit), newestFirst_.size());
    return {newestFirst_.begin() + static_cast<long>(from),
            newestFirst_.begin() + static_cast<long>(to)};
  }
  // The order in which the rows are expected to show the messages once paging has ended.
  std::vector<std::string> oldestFirstIds() const {
    std::vector<std::string> ids;
    for (auto it = newestFirst_.rbegin(); it != newestFirst_.rend(); ++it)
      ids.push_back((*it)->messageId);
    return ids;
  }

 private:
  // Newest first, as pages are fetched; erase keeps it in step with removed rows.
  std::vector<ChatMessagePtr> newestFirst_;
  int next_ = 0;
  std::int64_t last_ = 1000000;
};

TEST_F(ConversationRowsTest, PagingBackShowsEachMessageOnceWhileMessagesArriveAndGo) {
  enum class Victim { None, Middle, Anchor };
  struct Case {
    int messages;
    int arrivalsPerPage;
    Victim victim;
  } cases[] = {
      {0, 0, Victim::None},     {19, 0, Victim::None},    {20, 0, Victim::None},
      {45, 0, Victim::None},    {46, 0, Victim::None},    {120, 0, Victim::None},
      {120, 2, Victim::None},   {100, 1, Victim::Middle}, {100, 0, Victim::Anchor},
      {100, 3, Victim::Anchor},
  };
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.messages) + " messages, " +
                             std::to_string(c.arrivalsPerPage) + " arrivals, victim " +
                             std::to_string(static_cast<int>(c.victim));
    PagedHistory history(c.messages);
    ConversationRows rows;
    rows.showLoadRow();
    // The first page is the 20 newest; fewer than 20 means nothing older exists, so the history is
    // ended before the page goes in.
    const auto first = history.fetch(0, 20);
    if (first.size() < 20) rows.endHistory();
    rows.appendFirstPage(first, kMake);

    int pages = 0;
    // The page cap makes a merge that never ends the history fail instead of looping forever.
    while (!rows.historyEnded() && pages < 20) {
      ++pages;
      for (int i = 0; i < c.arrivalsPerPage; ++i) {
        auto m = history.add();
        // Arrivals go below the rows as they come, each after its time-row check, while older
        // pages go above.
        rows.appendTimeRowIfDue(static_cast<double>(m->timestamp));
        rows.append(rowModel(m));
      }
      if (c.victim != Victim::None) {
        std::vector<std::string> shown;
        for (const auto& key : rows.keys())
          if (key.kind == ChatRowKey::Kind::Message) shown.push_back(key.id);
        // Anchor takes the oldest message shown, the one the older-page request is anchored on
        // (see the next test); Middle takes the one in the middle.
        const std::string id = c.victim == Victim::Anchor ? shown.front() : shown[shown.size() / 2];
        history.erase(id);
        // Dropped from both the history and the rows, so the next window is fetched from a history
        // that no longer has it.
        ASSERT_TRUE(rows.remove(id)) << name;
      }
      const auto request = rows.olderPageRequest();
      // The window is fetched at the request's start and limit from the history as it stands now,
      // and olderPageFrom cuts the page out of it.
      const auto page = rows.olderPageFrom(history.fetch(request.start, request.limit), request);
      EXPECT_LE(page.newestFirst.size(), 25u) << name;
      rows.mergeOlderPage(page.newestFirst, page.ended, kMake);
    }
    ASSERT_TRUE(rows.historyEnded()) << name;
    EXPECT_FALSE(rows.hasLoadRow()) << name;
    std::vector<std::string> shown;
    for (const auto& key : rows.keys())
      if (key.kind == ChatRowKey::Kind::Message) shown.push_back(key.id);
    EXPECT_EQ(shown, history.oldestFirstIds()) << name;
    if (c.messages == 0) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    EXPECT_TRUE(rows.modelAt(0)->isTime()) << name << ": the oldest message opens with its time";
    // A deleted message's time row stays, so the gap rule below holds only without deletions.
    if (c.victim != Victim::None) continue;  // a deleted message's time row stays
    // Without deletions a time row stands before a message exactly when it
    // comes more than two minutes after the message above it.
    std::optional<double> above;  // the time of the message above
    for (long i = 0; i < static_cast<long>(rows.size()); ++i) {
      const ORVOChatModelPtr model = rows.modelAt(i);
      if (model->isTime()) continue;
      if (above) {
        const ORVOChatModelPtr before = rows.modelAt(i - 1);
        // More than 120 seconds after the message above: the row before must be a time row
        // carrying this message's own time.
        const bool gap = model->messageTime() - *above > 120;
        EXPECT_EQ(before->isTime(), gap) << name << " at row " << i;
        if (gap) {
          EXPECT_EQ(before->messageTime(), model->messageTime()) << name;
        }
      }
      above = model->messageTime();
    }
  }
}

TEST_F(ConversationRowsTest, TheOlderPageIsFoundPastTheAnchorAndEndsOnAShortWindow) {
  ConversationRows rows;
  fill(rows, {"load", "time@100", "s2@100", "s1@110", "s0@120"});
  // The anchor is the oldest message shown, s2, and the window starts at the newest. With three
  // messages shown, the limit is 3 + 25 + 8 = 36.
  const auto request = rows.olderPageRequest();
  EXPECT_EQ(request.anchor, "s2");
  EXPECT_EQ(request.start, 0);
  EXPECT_EQ(request.limit, 3 + 25 + 8);

  // Windows come newest first. Only messages past the anchor, or past the oldest row shown when
  // the anchor is gone, form the page, and each window here is shorter than 36, so each ends the
  // history.
  struct Case {
    const char* name;
    std::vector<ChatMessagePtr> window;
    std::vector<std::string> page;
    bool ended;
  } cases[] = {
      {"past the anchor",
       {textAt("s0", 120), textAt("s1", 110), textAt("s2", 100), textAt("o0", 90)},
       {"o0"},
       true},
      // "x" is in the history among the rows shown but not shown (a custom
      // message received meanwhile).
      {"the anchor gone: past the last row shown",
       {textAt("s0", 120), textAt("x", 115), textAt("s1", 110), textAt("o0", 90)},
       {"o0"},
       true},
      {"arrivals above the rows shown are not taken",
       {textAt("x", 130), textAt("s0", 120), textAt("s1", 110), textAt("s2", 100)},
       {},
       true},
  };
  for (const auto& c : cases) {
    const auto page = rows.olderPageFrom(c.window, request);
    std::vector<std::string> ids;
    for (const auto& m : page.newestFirst) ids.push_back(m->messageId);
    EXPECT_EQ(ids, c.page) << c.name;
    EXPECT_EQ(page.ended, c.ended) << c.name;
  }

  // A full window never ends the history; a window with more than a page
  // past the anchor gives one page.
  std::vector<ChatMessagePtr> full = {textAt("s0", 120), textAt("s1", 110), textAt("s2", 100)};
  // Fills the window to exactly 36: s0 to s2, then o0 to o32 going back in time.
  for (int i = 0; static_cast<int>(full.size()) < request.limit; ++i)
    full.push_back(textAt("o" + std::to_string(i), 90 - i));
  const auto page = rows.olderPageFrom(full, request);
  EXPECT_FALSE(page.ended);
  // Of the 33 messages past the anchor only one page of 25 is taken, newest first from o0, and a
  // full window leaves the history open.
  ASSERT_EQ(page.newestFirst.size(), 25u);
  EXPECT_EQ(page.newestFirst.front()->messageId, "o0");
}

TEST_F(ConversationRowsTest, ASentMessagesRowTakesTheIdItWentOutWith) {
  ConversationRows rows;
  fill(rows, {"time@100", "a@100"});
  auto queued = textAt("queued-1", 110);
  rows.append(rowModel(queued));
  fill(rows, {"b@120"});
  // The rows are time, a, queued-1, b, so the queued message's row is at index 2.
  const ORVOChatModelPtr model = rows.modelAt(2);

  // The message changes its id in place while its row is still keyed queued-1; rekeySent moves the
  // key to m7, keeping the same model and adding no row.
  queued->messageId = "m7";
  EXPECT_TRUE(rows.rekeySent(queued));
  EXPECT_EQ(rows.keyAt(2), ChatRowKey::message("m7"));
  EXPECT_EQ(rows.modelAt(2), model);
  EXPECT_TRUE(rows.isShown("m7"));
  EXPECT_FALSE(rows.isShown("queued-1"));
  EXPECT_EQ(rows.size(), 4u);

  // Once keyed, or for a message no row holds, nothing changes.
  EXPECT_FALSE(rows.rekeySent(queued));
  EXPECT_FALSE(rows.rekeySent(textAt("m9", 130)));
  EXPECT_EQ(shape(rows), (std::vector<std::string>{"time@100", "a", "m7", "b"}));
}

TEST_F(ConversationRowsTest, RemovingAMessageLeavesTheRestAndTheTimeRowAboveIt) {
  ConversationRows rows;
  fill(rows, {"load", "time@100", "a@100", "time@400", "b@400", "c@410"});
  // The time row above b stays, and now stands over c.
  EXPECT_TRUE(rows.remove("b"));
  EXPECT_EQ(shape(rows), (std::vector<std::string>{"load", "time@100", "a", "time@400", "c"}));
  EXPECT_FALSE(rows.isShown("b"));
  EXPECT_FALSE(rows.rowOf(ChatRowKey::message("b")));
  EXPECT_FALSE(rows.remove("b"));
  // remove looks for message rows only, so an id that could belong to a time row removes nothing.
  EXPECT_FALSE(rows.remove("1")) << "a time row's id is no message id";
  EXPECT_EQ(rows.size(), 5u);
}

TEST_F(ConversationRowsTest, KeysOfTimeAndErrorRowsNeverMeetAMessagesId) {
  ConversationRows rows;
  rows.append(rows.newTimeRow(100));
  auto error = std::make_shared<ORVOChatModel>();
  error->setErrorMessageChatModelWithError(services::ImError{7, "x"});
  // append returns the new row's index; the error row follows the time row at index 1.
  ASSERT_EQ(rows.append(error), 1);
  EXPECT_FALSE(error->timeId().empty()) << "an error row gets an id of its own";
  // A message whose id reads like the time row's.
  ASSERT_EQ(rows.append(rowModel(textAt(rows.keyAt(0).id, 100))), 2);
  EXPECT_EQ(shape(rows), (std::vector<std::string>{"time@100", "error", rows.keyAt(0).id}));
  EXPECT_EQ(rows.keyAt(0).kind, ChatRowKey::Kind::Time);
  EXPECT_EQ(rows.keyAt(1).kind, ChatRowKey::Kind::Error);
  EXPECT_NE(rows.keyAt(0).id, rows.keyAt(1).id);
  // A model that is neither a message, a time nor an error is no row.
  EXPECT_FALSE(rows.append(std::make_shared<ORVOChatModel>()));
  EXPECT_FALSE(rows.append(nullptr));
  EXPECT_EQ(rows.size(), 3u);
}

TEST_F(ConversationRowsTest, TheLoadRowComesAndGoesWithTheHistorysEnd) {
  ConversationRows rows;
  EXPECT_FALSE(rows.hasLoadRow());
  // Reading past the end gives the load key, and reading before the start gives no model.
  EXPECT_EQ(rows.keyAt(0), ChatRowKey::load()) << "a row out of range reads as the load row";
  EXPECT_FALSE(rows.modelAt(-1));
  fill(rows, {"load", "time@100", "a@100"});
  // The load row is already there, so a second call adds none.
  rows.showLoadRow();
  EXPECT_EQ(shape(rows), (std::vector<std::string>{"load", "time@100", "a"})) << "only one";

  rows.endHistory();
  EXPECT_TRUE(rows.historyEnded());
  EXPECT_EQ(shape(rows), (std::vector<std::string>{"time@100", "a"}));
  rows.endHistory();
  EXPECT_EQ(shape(rows), (std::vector<std::string>{"time@100", "a"})) << "never a real row";

  // Emptying the list leaves the end as it was; a new first page opens it.
  rows.clear();
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(rows.historyEnded());
  rows.showLoadRow();
  EXPECT_FALSE(rows.historyEnded());
  EXPECT_EQ(shape(rows), (std::vector<std::string>{"load"}));
}

TEST_F(ConversationRowsTest, RowHeightsByKind) {
  auto withKind = [](ChatContentKind kind) {
    auto m = textAt("m", 100);
    m->contentKind = kind;
    auto model = std::make_shared<ORVOChatModel>();
    model->setMessage(m);
    return model;
  };
  // Text and event rows take their content height plus 17: 20.5 gives 37.5 and 17 gives 34.
  auto text = withKind(ChatContentKind::Text);
  text->setContentHeight(20.5f);
  auto event = withKind(ChatContentKind::Event);
  event->setContentHeight(17);
  // Images 55 and 44 high get 14 more (69 and 58), but one 40 high gets 59.
  auto tallImage = withKind(ChatContentKind::Image);
  tallImage->setImageSize({135, 55});
  auto edgeImage = withKind(ChatContentKind::Image);
  edgeImage->setImageSize({135, 44});
  auto lowImage = withKind(ChatContentKind::Image);
  lowImage->setImageSize({135, 40});
  auto time = std::make_shared<ORVOChatModel>();
  time->setIsTime(true);
  auto error = std::make_shared<ORVOChatModel>();
  error->setErrorMessageChatModelWithError(services::ImError{3, "x"});
  struct Case {
    const char* name;
    ChatRowKey key;
    ORVOChatModelPtr model;
    double height;
  } cases[] = {
      {"load", ChatRowKey::load(), nullptr, 40},
      {"time", ChatRowKey::time("1"), time, 31},
      {"error", ChatRowKey::error("2"), error, 49},
      {"no model", ChatRowKey::message("x"), nullptr, 49},
      {"text", ChatRowKey::message("m"), text, 37.5},
      {"event", ChatRowKey::message("m"), event, 34},
      {"image 55 high", ChatRowKey::message("m"), tallImage, 69},
      {"image 44 high", ChatRowKey::message("m"), edgeImage, 58},
      {"image 40 high", ChatRowKey::message("m"), lowImage, 59},
      {"voice", ChatRowKey::message("m"), withKind(ChatContentKind::Voice), 69},
      {"custom", ChatRowKey::message("m"), withKind(ChatContentKind::Custom), 49},
      {"unknown", ChatRowKey::message("m"), withKind(ChatContentKind::Unknown), 49},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ConversationRows::heightOf(c.key, c.model), c.height) << c.name;
  }
}

}  // namespace
}  // namespace rowstest
