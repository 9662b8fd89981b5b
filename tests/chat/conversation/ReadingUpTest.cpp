// Reading a conversation up from its newest message, as a finger does: every
// text comes into sight on the way to the top, and when an older page comes
// the rows on screen stay where they were, also while the page's pictures
// take their heights afterwards.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "chat/ConversationFixture.h"
#include "platform/ui/driver/Finger.h"
#include "platform/ui/images/Image.h"

namespace {

using chattest::kPartner;
using haldren::ORVOConversationViewController;
using services::ChatContentKind;

class ReadingUpTest : public chattest::ConversationFixture {
 protected:
  // Texts 文0.. 文<n-1> from `from`, a picture (tall and wide in turn) before
  // every third and a voice before every fifth, a second apart but for five
  // minutes before every seventh text, so time rows stand among them.
  void receiveMixed(int texts, const std::string& from = kPartner) {
    const std::string tall = ui::Image::filled({100, 300}, 9, 9, 9)->pngData();
    const std::string wide = ui::Image::filled({300, 100}, 9, 9, 9)->pngData();
    for (int i = 0; i < texts; ++i) {
      if (i % 7 == 0) ui::testing::advance(300);
      if (i % 3 == 0) {
        ASSERT_TRUE(im().receiveImage(from, i % 2 ? wide : tall));
      }
      if (i % 5 == 0) {
        ASSERT_TRUE(im().receiveVoice(from, 5));
      }
      ASSERT_TRUE(im().receiveText(from, "文" + std::to_string(i)));
      drain();
      ui::testing::advance(1);
    }
  }

  // The texts a member sees whole, where a finger reaches the list (not
  // under the navigation bar or the input bar), with the y of their rows in
  // the window.
  static std::map<std::string, double> shownTexts(ORVOConversationViewController& screen) {
    auto table = screen.messageTableView();
    table->layoutIfNeeded();
    const auto span = ui::Finger().reachedSpan(*table);
    std::map<std::string, double> out;
    if (!span) return out;
    const ui::Rect reached{0, span->top, table->bounds().width(), span->height()};
    for (const auto& path : table->indexPathsForRowsInRect(reached)) {
      const ui::Rect row = table->rectForRowAtIndexPath(path);
      if (row.minY() < span->top - 0.5 || row.maxY() > span->bottom + 0.5) continue;
      if (auto text = textAt(screen, path.row)) out[*text] = windowY(screen, path.row);
    }
    return out;
  }

  static std::optional<std::string> textAt(const ORVOConversationViewController& screen, long row) {
    auto model = screen.modelAt(row);
    if (!model || model->isTime() || !model->message() ||
        model->contentKind() != ChatContentKind::Text) {
      return std::nullopt;
    }
    return model->message()->text;
  }

  static double windowY(ORVOConversationViewController& screen, long row) {
    auto table = screen.messageTableView();
    return table->convertRect(table->rectForRowAtIndexPath(ui::IndexPath::forRow(row, 0)), nullptr)
        .y();
  }

  // Where each of `before`'s texts stands in the window now.
  static std::map<std::string, double> placesNow(ORVOConversationViewController& screen,
                                                 const std::map<std::string, double>& before) {
    screen.messageTableView()->layoutIfNeeded();
    std::map<std::string, double> now;
    for (long row = 0; row < static_cast<long>(screen.allmessageIdArr().size()); ++row) {
      auto text = textAt(screen, row);
      if (text && before.count(*text)) now[*text] = windowY(screen, row);
    }
    return now;
  }

  static int textCount(const ORVOConversationViewController& screen) {
    int n = 0;
    for (long row = 0; row < static_cast<long>(screen.allmessageIdArr().size()); ++row) {
      if (textAt(screen, row)) ++n;
    }
    return n;
  }

  static bool atTheTop(ORVOConversationViewController& screen) {
    auto table = screen.messageTableView();
    return table->contentOffset().y <= table->minimumContentOffset().y + 0.5;
  }

  // One swipe down, as the front end's `swipe down` plays it, and what it
  // brings (a page, pictures) settled. False when it moved nothing.
  static bool swipeDown(ORVOConversationViewController& screen) {
    auto table = screen.messageTableView();
    const double offset = table->contentOffset().y;
    const std::size_t rows = screen.allmessageIdArr().size();
    EXPECT_TRUE(ui::testing::swipe(table, ui::SwipeDirection::Down)) << ui::testing::lastError();
    settle();
    return table->contentOffset().y != offset || screen.allmessageIdArr().size() != rows;
  }
};

TEST_F(ReadingUpTest, SwipingDownFromTheNewestShowsEveryText) {
  struct Case {
    const char* partner;
    int texts;
    bool pictures;
  } cases[] = {{"HDQ20001", 60, true}, {"HDQ20002", 130, true}, {"HDQ20003", 60, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.texts << (c.pictures ? " texts among pictures and voices" : " texts alone"));
    ASSERT_FALSE(im().service().registerAccount(c.partner, "pw"));
    if (c.pictures) {
      receiveMixed(c.texts, c.partner);
    } else {
      receiveTexts(c.texts, "文", 1, c.partner);
    }
    auto screen = open(single(c.partner));
    std::set<std::string> seen;
    auto look = [&] {
      for (const auto& [text, y] : shownTexts(*screen)) seen.insert(text);
    };
    look();
    while (!(screen->isNoOtherMessage() && atTheTop(*screen))) {
      ASSERT_TRUE(swipeDown(*screen)) << "the swipe moved nothing\n"
                                      << ui::dump(*screen->messageTableView());
      look();
    }
    std::vector<std::string> missed;
    for (int i = 0; i < c.texts; ++i) {
      if (!seen.count("文" + std::to_string(i))) missed.push_back("文" + std::to_string(i));
    }
    EXPECT_TRUE(missed.empty()) << "never shown: " << testing::PrintToString(missed);
    EXPECT_EQ(textCount(*screen), c.texts) << "every text is in the list";
  }
}

// Each older page is held until the list shows its load row, and each page's
// pictures are measured only after the page is in: the texts on screen
// before the page stand at the same place after it, and again once its
// pictures have their heights.
TEST_F(ReadingUpTest, RowsOnScreenStayInPlaceAsAPageComesAndItsPicturesSettle) {
  receiveMixed(60);
  auto screen = open(single());
  auto table = screen->messageTableView();
  int pages = 0;
  while (!screen->isNoOtherMessage()) {
    SCOPED_TRACE(testing::Message() << "page " << pages + 1);
    imScripts().holdNext(services::ImCall::FetchMessages);
    while (!screen->isLoadingMessages()) {
      ASSERT_TRUE(swipeDown(*screen)) << "no load row came";
    }
    const auto before = shownTexts(*screen);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(imScripts().heldCount(), 1u) << "only the page waits";
    // The page's pictures wait until it is in.
    imScripts().scriptAll(services::ImCall::FetchMedia, {std::nullopt, true, 0});
    ASSERT_TRUE(imScripts().releaseNextHeld());
    settle();
    EXPECT_EQ(placesNow(*screen, before), before) << "as the page comes";

    const double height = table->contentSize().height;
    imScripts().clearScripts();
    imScripts().releaseHeld();
    settle();
    ASSERT_GT(table->contentSize().height, height) << "the page's pictures grew";
    EXPECT_EQ(placesNow(*screen, before), before) << "once its pictures have their heights";
    ++pages;
  }
  EXPECT_EQ(textCount(*screen), 60) << "the whole history is in";
}

// Once the member moves the list himself, rows that settle above what he
// reads no longer pull the list back to where the page left it.
TEST_F(ReadingUpTest, AFingerTakesOverFromTheRowsKeptInPlace) {
  receiveMixed(60);
  auto screen = open(single());
  auto table = screen->messageTableView();
  imScripts().scriptAll(services::ImCall::FetchMedia, {std::nullopt, true, 0});
  const std::size_t firstPage = screen->allmessageIdArr().size();
  while (screen->allmessageIdArr().size() == firstPage) {
    ASSERT_TRUE(swipeDown(*screen)) << "no load row came";
  }
  ASSERT_GT(imScripts().heldCount(), 0u) << "the page's pictures wait";
  ASSERT_TRUE(swipeDown(*screen));
  const double left = table->contentOffset().y;
  const double height = table->contentSize().height;
  imScripts().releaseHeld();
  settle();
  ASSERT_GT(table->contentSize().height, height);
  EXPECT_EQ(table->contentOffset().y, left);
}

}  // namespace
