// Row models measure themselves: text, event and unknown rows from their
// text, voice rows from the duration, image rows from the thumbnail the
// client delivers later.
#include <gtest/gtest.h>

#include "chat/common/ORVOChatModel.h"
#include "chat/common/ORVOStringUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/im/Im.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/text/TextMeasurer.h"
#include "support/CleanRun.h"

namespace {

using haldren::ORVOChatModel;
using services::ChatContentKind;

// A received message marked as done, with a fixed id and timestamp. The event test checks
// messageTime against this timestamp.
services::ChatMessagePtr message(ChatContentKind kind) {
  auto m = std::make_shared<services::ChatMessage>();
  m->messageId = "m1";
  m->contentKind = kind;
  m->timestamp = 1465956000;
  m->received = true;
  m->status = services::kChatStatusDone;
  return m;
}

services::ChatMessagePtr picture(int w, int h, int status = services::kChatStatusDone) {
  auto m = message(ChatContentKind::Image);
  // The thumbnail is PNG data of the requested pixel size.
  m->thumbnailData = ui::Image::filled({double(w), double(h)}, 10, 20, 30)->pngData();
  m->status = status;
  return m;
}

class ChatModelTest : public ::testing::Test {
 protected:
  void SetUp() override { support::startCleanRun(); }
  // Fills a new model from the message. For image rows the size is only worked out once the run
  // loop delivers the thumbnail.
  static std::shared_ptr<ORVOChatModel> filled(const services::ChatMessagePtr& m) {
    auto model = std::make_shared<ORVOChatModel>();
    model->setChatModelWith(m);
    return model;
  }
  static ui::Size bubbleText(const std::string& text) {
    return ui::TextMeasurer::boundingBox(text, ui::Font::system(18), 200);
  }
};

TEST_F(ChatModelTest, ImageRowsScaleTheLongSideTo135) {
  struct Case {
    int w, h;
    // The long side becomes 135 and the short side scales by the same factor but never drops below
    // 55. For example, 300×100 gives 45, raised to 55, while 100×47 gives 47 × 1.35 = 63.45.
    ui::Size shown;
  } cases[] = {
      {40, 40, {135, 135}},     {500, 500, {135, 135}},  {300, 100, {135, 55}},
      {100, 300, {55, 135}},    {100, 200, {67.5, 135}}, {200, 100, {135, 67.5}},
      {100, 47, {135, 63.45f}},
  };
  for (const auto& c : cases) {
    int changed = 0;
    auto model = filled(picture(c.w, c.h));
    model->setSizeChanged([&] { ++changed; });
    // The size stays zero until the run loop delivers the thumbnail.
    EXPECT_EQ(model->imageSize(), ui::Size{}) << "measured only when the thumbnail comes";
    sys::RunLoop::main().drain();
    EXPECT_FLOAT_EQ(model->imageSize().width, c.shown.width) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(model->imageSize().height, c.shown.height) << c.w << "x" << c.h;
    EXPECT_EQ(model->contentSize(), model->imageSize());
    // The size-changed callback fires exactly once per delivered thumbnail.
    EXPECT_EQ(changed, 1);
  }
}

TEST_F(ChatModelTest, AFailedDownloadGetsTheSmallBubbleAndNoImageSize) {
  auto model = filled(picture(100, 100, services::kChatStatusDownloadFailed));
  model->setupImageSize();
  sys::RunLoop::main().drain();
  // A failed download gets the fixed 77×57 bubble instead of a picture size.
  EXPECT_EQ(model->contentSize(), (ui::Size{77, 57}));
  EXPECT_EQ(model->imageSize(), ui::Size{});
}

TEST_F(ChatModelTest, AThumbnailThatCannotBeFetchedLeavesTheRowUnmeasured) {
  auto m = message(ChatContentKind::Image);  // no picture at all
  m->received = false;
  auto model = filled(m);
  sys::RunLoop::main().drain();
  // Without a thumbnail the row keeps a zero size, and the failure is only logged.
  EXPECT_EQ(model->contentSize(), ui::Size{});
  EXPECT_TRUE(sys::Log::contains("get thumbImageData fail,with error"));
}

TEST_F(ChatModelTest, LayoutsWhileTheThumbnailIsOnItsWayAskForItOnce) {
  auto im = services::Im::installLocal();
  auto m = picture(300, 100);
  m->received = false;  // a failure leaves the status as it is
  // The first FetchMedia fails with error 860015. Every later request is held until releaseHeld.
  services::Im::scripted()->failNext(services::ImCall::FetchMedia, 860015);
  services::Im::scripted()->scriptAll(services::ImCall::FetchMedia,
                                      {std::nullopt, true, 0});  // then hold each
  auto model = filled(m);
  sys::RunLoop::main().drain();
  EXPECT_EQ(model->imageSize(), ui::Size{}) << "the first request failed";

  // The table measures the row at every layout until its size is known.
  model->setupImageSize();
  model->setupImageSize();
  model->setupImageSize();
  // Three layout passes while one request is held still produce only one held request, so there is
  // no duplicate ask.
  EXPECT_EQ(services::Im::scripted()->heldCount(), 1u) << "asked again after the failure, once";
  services::Im::scripted()->releaseHeld();
  sys::RunLoop::main().drain();
  // After release, 300×100 is measured as in the scaling test: 135×55.
  EXPECT_EQ(model->imageSize(), (ui::Size{135, 55}));
}

TEST_F(ChatModelTest, VoiceWidthsFollowTheDuration) {
  // Up to 2 seconds stays at 60 points. From 21 to 30 seconds the width grows 2 points per second,
  // from 31 to 60 seconds 1 point per second, and from 60 seconds on it stays at 160. The height
  // is always 50.
  const std::pair<int, double> cases[] = {{0, 60},   {1, 60},   {2, 60},   {3, 67},
                                          {20, 110}, {21, 112}, {30, 130}, {31, 131},
                                          {59, 159}, {60, 160}, {75, 160}};
  for (auto [seconds, width] : cases) {
    auto m = message(ChatContentKind::Voice);
    m->voiceDuration = seconds;
    auto model = filled(m);
    EXPECT_EQ(model->contentSize(), (ui::Size{width, 50})) << seconds;
    EXPECT_EQ(model->getLengthWithDuration(seconds), width);
  }
}

TEST_F(ChatModelTest, TextRowsMeasureTheirText) {
  auto m = message(ChatContentKind::Text);
  m->text = "hello";
  auto model = filled(m);
  const ui::Size box = bubbleText("hello");
  EXPECT_EQ(model->contentSize(),
            (ui::Size{box.width + 30, ui::Font::system(18).lineHeight() + 20}));
  EXPECT_FLOAT_EQ(model->contentHeight(), ui::Font::system(18).lineHeight() + 20);

  // Wider than 200 points wraps: no bubble is wider than 230.
  m->text = std::string(80, 'w');
  model = filled(m);
  // 80 characters wrap inside the 200-point box, so the bubble stays within 200 + 30 = 230 points.
  EXPECT_LE(model->contentSize().width, 230);
  EXPECT_GT(model->contentHeight(), 2 * ui::Font::system(18).lineHeight());
}

TEST_F(ChatModelTest, UnknownTimeAndErrorRowsMeasureTheirFixedTexts) {
  const ui::Size unknown = bubbleText(ORVOChatModel::kUnknownContentText);
  auto model = filled(message(ChatContentKind::Unknown));
  EXPECT_FLOAT_EQ(model->contentHeight(), unknown.height + 20);

  auto time = std::make_shared<ORVOChatModel>();
  time->setIsTime(true);
  // A time row has the same height as an unknown-content row: that fixed text's height plus 20.
  EXPECT_FLOAT_EQ(time->getTextHeight(), unknown.height + 20);

  auto error = std::make_shared<ORVOChatModel>();
  error->setErrorMessageChatModelWithError({865001, "bad"});
  EXPECT_TRUE(error->isErrorMessage());
  EXPECT_EQ(error->messageError()->code, 865001);
  // An error row is as wide as the fixed 接收消息错误 text plus 30.
  EXPECT_EQ(error->contentSize().width, bubbleText("接收消息错误").width + 30);
}

TEST_F(ChatModelTest, EventRowsMeasureTheDescriptionAt14Points) {
  auto m = message(ChatContentKind::Event);
  m->eventDescription = "小王加入了群聊";
  auto model = filled(m);
  const ui::Size box = ui::TextMeasurer::boundingBox("小王加入了群聊", ui::Font::system(14), 280);
  // Event rows use the 14-point font within 280 points and add no padding.
  EXPECT_EQ(model->contentSize(), box);
  EXPECT_FLOAT_EQ(model->contentHeight(), box.height);
  EXPECT_EQ(model->messageTime(), 1465956000);
}

}  // namespace
