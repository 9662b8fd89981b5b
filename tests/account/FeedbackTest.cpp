// The feedback log: entries written before sending, acknowledged when the
// server accepts, kept in the object store across restarts, per member.
#include <gtest/gtest.h>

#include "account/AccountFormFixture.h"
#include "account/FeedbackViewController.h"
#include "account/MessageCell.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

namespace {

using accounttest::answer;
using haldren::FeedbackViewController;
using haldren::MessageCell;
using support::ScriptedAnswer;
namespace drive = ui::testing;

// Every test starts logged in as member 10001. The helpers open the screen, send a message and
// read the log shown.
class FeedbackTest : public accounttest::AccountFormFixture {
 protected:
  void SetUp() override {
    AccountFormFixture::SetUp();
    startLoggedIn();
  }
  // Opened as the settings screen opens it, above the hidden tab bar.
  std::shared_ptr<FeedbackViewController> open() {
    auto screen = std::dynamic_pointer_cast<FeedbackViewController>(
        haldren::ScreenRegistry::create("FeedbackViewController"));
    EXPECT_TRUE(screen);
    if (!screen) return nullptr;
    // Hides the bottom bar, as the settings screen does, before the push.
    screen->setHidesBottomBarWhenPushed(true);
    push(screen);
    return screen;
  }
  // Types `text` unless it is empty or already in the field; an empty `text` resends whatever the
  // field holds. It then taps submit and waits for a new leaveMessage request, then for the screen
  // to handle the answer.
  void send(const std::shared_ptr<FeedbackViewController>& screen, const std::string& text) {
    if (!text.empty() && screen->textView()->text() != text) {
      // Cleared inside a run-loop turn before typing, so the field ends up holding exactly `text`.
      sys::RunLoop::main().turn([&] { screen->textView()->setText(""); });
      ASSERT_TRUE(drive::type(screen->textView(), text)) << drive::lastError();
    }
    const std::size_t before = received("leaveMessage").size();
    ASSERT_TRUE(drive::tap(screen->submitButton()));
    ASSERT_TRUE(waitFor([&] { return received("leaveMessage").size() > before; }));
    // Handled: the input emptied (accepted) or the alert (refused).
    ASSERT_TRUE(waitFor([&] { return screen->textView()->text().empty() || alertShown(); }));
    drain();
  }
  // type:content of every entry shown.
  static std::vector<std::string> shown(const FeedbackViewController& screen) {
    // Each entry becomes "type:content", with type read as a number and content as a string.
    std::vector<std::string> entries;
    for (const auto& dic : screen.array()) {
      entries.push_back(std::to_string(dic["type"].get<long long>()) + ":" +
                        dic["content"].get<std::string>());
    }
    return entries;
  }
  // Pops without animation and drains, so the next screen opens on the root.
  void popAll() {
    sys::RunLoop::main().turn([&] { showingNavigation()->popToRootViewController(false); });
    drain();
  }
};

TEST_F(FeedbackTest, AcceptedMessagesAlternateWithAcknowledgementsAndSurviveARestart) {
  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->array().empty());
  // With an empty log and an empty input, the placeholder shows.
  EXPECT_FALSE(screen->placeholderLabel()->isHidden());
  EXPECT_EQ(screen->placeholderLabel()->text(), " 我想说...");
  const std::string ack = FeedbackViewController::kAcknowledgement;
  // The blank "  " is sent like any other text, since only an empty string is skipped. Each
  // accepted message (type 2) is followed by an acknowledgement (type 1).
  for (const char* text : {"第一条", "  ", "third & last"}) send(screen, text);
  const std::vector<std::string> expected = {
      "2:第一条", "1:" + ack, "2:  ", "1:" + ack, "2:third & last", "1:" + ack};
  EXPECT_EQ(shown(*screen), expected);
  EXPECT_EQ(screen->textView()->text(), "");
  auto sent = received("leaveMessage");
  ASSERT_EQ(sent.size(), 3u);
  // The question goes out percent-escaped, with type 49.
  EXPECT_EQ(sent[2].secondDic.dump(), R"({"token":"test-token","userId":10001,"question":")" +
                                          sys::addingPercentEscapes("third & last") +
                                          R"(","type":49})");

  // A new screen after a restart reads the same file.
  popAll();
  // After a restart and a fresh login, a new screen reads the same stored log.
  restart();
  startLoggedIn();
  auto again = open();
  ASSERT_TRUE(again);
  EXPECT_EQ(shown(*again), expected);
  // 16 characters, the length of the yyyy-MM-dd HH:mm form.
  EXPECT_EQ(again->array()[0]["time"].get<std::string>().size(), 16u);  // yyyy-MM-dd HH:mm
}

TEST_F(FeedbackTest, RefusedMessageKeepsItsTextAndIsOneEntryWhenSentAgain) {
  auto screen = open();
  ASSERT_TRUE(screen);
  // The refusal is queued for the first send only; the resend below is accepted, as its
  // acknowledgement shows.
  server().script("leaveMessage", ScriptedAnswer::enciphered(answer(1)));
  send(screen, "请回电");
  EXPECT_TRUE(alertShown());
  ASSERT_TRUE(drive::tapAlertButton("确定"));
  EXPECT_EQ(screen->textView()->text(), "请回电");
  // The entry is written before sending, so it is logged even though the server refused it.
  EXPECT_EQ(shown(*screen), std::vector<std::string>{"2:请回电"});
  send(screen, "");
  // The resend adds only the acknowledgement; the message stays a single entry.
  EXPECT_EQ(shown(*screen),
            (std::vector<std::string>{
                "2:请回电", std::string("1:") + FeedbackViewController::kAcknowledgement}));
  EXPECT_EQ(received("leaveMessage").size(), 2u);

  // An empty input sends nothing.
  ASSERT_TRUE(drive::tap(screen->submitButton()));
  drain();
  // The tap with an empty input sent no third request.
  EXPECT_EQ(received("leaveMessage").size(), 2u);
}

TEST_F(FeedbackTest, AnotherMemberSeesOnlyTheirOwnLog) {
  auto screen = open();
  ASSERT_TRUE(screen);
  send(screen, "mine");
  popAll();
  logIn("other-token", 10002, "13900000002");
  auto other = open();
  ASSERT_TRUE(other);
  // The second member's log starts empty, and their message is their first entry.
  EXPECT_TRUE(other->array().empty());
  send(other, "theirs");
  EXPECT_EQ(shown(*other).front(), "2:theirs");
  popAll();
  logIn("test-token", 10001, "13800000001");
  auto back = open();
  ASSERT_TRUE(back);
  // Back as the first member: "mine" and its acknowledgement, and nothing of the other member's.
  ASSERT_EQ(back->array().size(), 2u);
  EXPECT_EQ(shown(*back).front(), "2:mine");
}

TEST_F(FeedbackTest, BubblesFollowTheTextAndItsType) {
  // W is the screen width, which the right-hand bubble positions are derived from.
  const double W = ui::Screen::main().bounds().width();
  const std::string shortText = "你好";
  const std::string longText(40, 'a');  // 40 × 17 points: wider than W − 100
  // A type 1 bubble sits on the left at x 5, y 40. A type 2 bubble sits at W − 34 − 10 and is 2
  // points wider. A long text's width is capped at W − 90, plus 2 for type 2.
  EXPECT_EQ(MessageCell::bubbleFrame(shortText, 1),
            ui::Rect(5, 40, 34, MessageCell::textHeight(shortText) + 10));
  EXPECT_EQ(MessageCell::bubbleFrame(shortText, 2),
            ui::Rect(W - 34 - 10, 40, 36, MessageCell::textHeight(shortText) + 10));
  EXPECT_EQ(MessageCell::bubbleFrame(longText, 2).width(), W - 90 + 2);
  EXPECT_EQ(MessageCell::bubbleFrame(longText, 1).width(), W - 90);

  MessageCell cell;
  // Type 2 shows in meLabel, with the other label hidden and a blue bubble. A long text is
  // left-aligned, while a short one is right-aligned.
  cell.setDic({{"type", 2}, {"content", longText}, {"time", "2026-01-02 03:04"}}, 40);
  EXPECT_EQ(cell.meLabel()->text(), longText);
  EXPECT_TRUE(cell.veltranaLabel()->isHidden());
  EXPECT_EQ(cell.meLabel()->textAlignment(), ui::TextAlignment::Left);
  EXPECT_EQ(cell.bubble()->backgroundColor(), ui::Color::rgb255(17, 108, 253));
  cell.setDic({{"type", 2}, {"content", shortText}, {"time", "t"}}, 40);
  EXPECT_EQ(cell.meLabel()->textAlignment(), ui::TextAlignment::Right);
  cell.setDic({{"type", 1}, {"content", shortText}, {"time", "t"}}, 40);
  EXPECT_EQ(cell.veltranaLabel()->text(), shortText);
  EXPECT_TRUE(cell.meLabel()->isHidden());
  // Type 1 shows in the other label, hides meLabel and clears its text.
  EXPECT_EQ(cell.meLabel()->text(), "");
  // Another type: the blue bubble on the right, no text.
  cell.setDic({{"type", 3}, {"content", shortText}, {"time", "t"}}, 40);
  EXPECT_TRUE(cell.meLabel()->isHidden());
  EXPECT_TRUE(cell.veltranaLabel()->isHidden());
  // Type 3 shows no text and places the bubble where a type 2 one goes.
  EXPECT_EQ(cell.bubble()->frame().x(), W - 34 - 10);
}

TEST_F(FeedbackTest, KeyboardMovesTheViewUpAndReturnClosesIt) {
  auto screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(drive::tap(screen->textView()));
  // Lets the keyboard animation finish before the frame is read.
  drive::advance(1.0);
  // With the keyboard up, the view sits above its resting y of 64.
  EXPECT_LT(screen->view()->frame().y(), 64);
  // The return key inserts no line break: it closes the keyboard.
  EXPECT_FALSE(drive::pressReturn(screen->textView()));
  drive::advance(1.0);
  // Return closed the keyboard, the view is back at 64, and no character was added to the input.
  EXPECT_EQ(screen->view()->frame().y(), 64);
  EXPECT_EQ(screen->textView()->text(), "");
}

}  // namespace
