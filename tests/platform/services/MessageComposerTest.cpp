/*
 * Tests the SMS composer screen. A presenting screen opens it with a recipient and a body, and the
 * test driver or the bar buttons give it a result. Each result reaches the delegate once, the
 * presenter dismisses the composer, and an entry with that result and body is added to the
 * composer's outbox. Whether the device can send text is a settable fact that resetDevice turns
 * back to true.
 */
#include <memory>
#include <vector>

#include "ServicesFixture.h"
#include "platform/services/MessageComposeViewController.h"
#include "support/services/ServicesDriver.h"
#include "support/ui/Driver.h"

namespace {

using services::MessageComposeResult;
using services::MessageComposeViewController;

// A screen that presents the composer and dismisses it on the result, as
// the invitation row does.
class Presenter : public ui::ViewController, public services::MessageComposeViewControllerDelegate {
 public:
  void compose() {
    // The composer is kept as a member so the test can still call finish on it after it is
    // dismissed.
    composer = std::make_shared<MessageComposeViewController>();
    composer->setRecipients({"13800138000"});
    composer->setBody("hello");
    // The presenter is its own delegate through shared_from_this, so it must be owned by a
    // shared_ptr, as SetUp does.
    composer->setMessageComposeDelegate(std::dynamic_pointer_cast<Presenter>(shared_from_this()));
    presentViewController(composer, true);
  }
  void messageComposeViewController(MessageComposeViewController&,
                                    MessageComposeResult result) override {
    results.push_back(result);
    dismissViewController(true);
  }
  std::shared_ptr<MessageComposeViewController> composer;
  std::vector<MessageComposeResult> results;
};

class MessageComposerTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    ui::testing::reset();
    // Sets the device fact back, so a test that turned off canSendText does not affect the next.
    MessageComposeViewController::resetDevice();
    presenter = std::make_shared<Presenter>();
    ui::testing::show(presenter);
  }
  std::shared_ptr<Presenter> presenter;
};

TEST_F(MessageComposerTest, SentAndCancelledReachTheDelegateOnceAndAreRecorded) {
  // Failed runs too: every result must reach the delegate and the outbox.
  for (auto result : {MessageComposeResult::Sent, MessageComposeResult::Cancelled,
                      MessageComposeResult::Failed}) {
    SCOPED_TRACE(services::messageComposeResultName(result));
    presenter->results.clear();
    presenter->compose();
    ASSERT_EQ(MessageComposeViewController::showing(), presenter->composer);
    EXPECT_TRUE(ui::testing::isShown("收件人：13800138000"));
    EXPECT_TRUE(ui::testing::isShown("hello"));

    ASSERT_TRUE(ui::testing::answerSms(result)) << ui::testing::servicesError();
    EXPECT_EQ(presenter->results, std::vector<MessageComposeResult>{result});
    EXPECT_EQ(MessageComposeViewController::showing(), nullptr);
    EXPECT_TRUE(ui::testing::presented().empty());
    // Once answered, finish returns false and makes no second delegate call.
    EXPECT_FALSE(presenter->composer->finish(MessageComposeResult::Sent));  // answered already
    EXPECT_EQ(presenter->results.size(), 1u);
    ASSERT_FALSE(MessageComposeViewController::outbox().empty());
    EXPECT_EQ(MessageComposeViewController::outbox().back().result, result);
    EXPECT_EQ(MessageComposeViewController::outbox().back().body, "hello");
  }
  // One outbox entry for each of the three results.
  EXPECT_EQ(MessageComposeViewController::outbox().size(), 3u);
}

TEST_F(MessageComposerTest, TheBarButtonsAnswerLikeTheMember) {
  presenter->compose();
  // The cancel and send bar buttons give Cancelled and Sent, as a driver answer would.
  ASSERT_TRUE(ui::testing::tapBarButton("取消")) << ui::testing::lastError();
  EXPECT_EQ(presenter->results, std::vector<MessageComposeResult>{MessageComposeResult::Cancelled});
  presenter->compose();
  ASSERT_TRUE(ui::testing::tapBarButton("发送")) << ui::testing::lastError();
  EXPECT_EQ(presenter->results.back(), MessageComposeResult::Sent);
}

TEST_F(MessageComposerTest, NothingToAnswerWithoutAComposerAndTheDeviceFactIsSettable) {
  // With no composer open, answering fails, and the reason is given as servicesError.
  EXPECT_FALSE(ui::testing::answerSms(MessageComposeResult::Sent));
  EXPECT_EQ(ui::testing::servicesError(), "no SMS composer is open");
  EXPECT_TRUE(MessageComposeViewController::canSendText());
  MessageComposeViewController::setCanSendText(false);
  EXPECT_FALSE(MessageComposeViewController::canSendText());
  MessageComposeViewController::resetDevice();
  EXPECT_TRUE(MessageComposeViewController::canSendText());
}

}  // namespace
