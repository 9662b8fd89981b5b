// The bubble outline drawn as a path, the picture view masked by it, and
// picture messages in the conversation screen shown through it: the tail on
// the sender's side, the outline always the bubble's current size.
#include <gtest/gtest.h>

#include "chat/ConversationFixture.h"
#include "chat/conversation/ChatBubbleLayer.h"
#include "chat/conversation/ChatImageBubble.h"
#include "chat/conversation/ORVOMessageContentView.h"
#include "client/ScreenPrintout.h"
#include "platform/ui/driver/Dump.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/views/Layer.h"

namespace {

using haldren::ChatBubbleLayer;
using haldren::ChatImageBubble;
using ui::Path;
using ui::PathElement;
using ui::Rect;

// What a bubble outline of the current side and bounds records.
ui::GraphicsContext drawnBubble(bool received, const Rect& bounds) {
  ChatBubbleLayer layer;
  layer.setIsReceivedBubble(received);
  layer.setBounds(bounds);
  layer.display();
  return layer.contents();
}

// Tail and body of a drawn outline, the tail first.
struct BubbleParts {
  Path tail, body;
};
BubbleParts bubbleParts(const Path& path) {
  const auto parts = ui::subpaths(path);
  EXPECT_EQ(parts.size(), 2u);
  if (parts.size() != 2) return {};
  return {parts[0], parts[1]};
}

// The tail's tip: the one point of the tail off the body's edge.
ui::Point tailTip(const Path& tail) {
  return tail.size() > 1 ? tail[1].point : ui::Point{};
}

TEST(BubbleOutlineTest, ReceivedAndSentOutlinesAtOneHundredByForty) {
  using E = PathElement;
  const auto received = drawnBubble(true, {0, 0, 100, 40});
  ASSERT_EQ(received.fills().size(), 1u);
  EXPECT_EQ(received.fills()[0].path,
            (Path{E::moveTo({10, 15}), E::lineTo({0, 21}), E::lineTo({10, 27}), E::close(),
                  E::moveTo({100, 37}), E::quadCurveTo({100, 40}, {97, 40}), E::lineTo({13, 40}),
                  E::quadCurveTo({10, 40}, {10, 37}), E::lineTo({10, 3}),
                  E::quadCurveTo({10, 0}, {13, 0}), E::lineTo({97, 0}),
                  E::quadCurveTo({100, 0}, {100, 3}), E::close()}));
  EXPECT_EQ(received.fills()[0].color, ui::Color::rgb(29 / 255.0, 163 / 255.0, 1, 1));
  EXPECT_EQ(received.fills()[0].rule, ui::FillRule::NonZero);

  const auto sent = drawnBubble(false, {0, 0, 100, 40});
  ASSERT_EQ(sent.fills().size(), 1u);
  EXPECT_EQ(
      sent.fills()[0].path,
      (Path{E::moveTo({90, 15}), E::lineTo({100, 21}), E::lineTo({90, 27}), E::close(),
            E::moveTo({90, 37}), E::quadCurveTo({90, 40}, {87, 40}), E::lineTo({3, 40}),
            E::quadCurveTo({0, 40}, {0, 37}), E::lineTo({0, 3}), E::quadCurveTo({0, 0}, {3, 0}),
            E::lineTo({87, 0}), E::quadCurveTo({90, 0}, {90, 3}), E::close()}));
}

TEST(BubbleOutlineTest, TheBodyKeepsTheFullHeightAndTheTailItsPlaceAtAnySize) {
  struct Case {
    const char* name;
    bool received;
    Rect bounds;
    Rect body;
    Rect tail;
    ui::Point tip;
  };
  const Case cases[] = {
      {"received picture", true, {0, 0, 135, 68}, {10, 0, 125, 68}, {0, 15, 10, 12}, {0, 21}},
      {"sent picture", false, {0, 0, 55, 135}, {0, 0, 45, 135}, {45, 15, 10, 12}, {55, 21}},
      // Lower than the tail's bottom: the tail still runs from 15 to 27,
      // below the body.
      {"received, 20 high", true, {0, 0, 60, 20}, {10, 0, 50, 20}, {0, 15, 10, 12}, {0, 21}},
      {"sent, 20 high", false, {0, 0, 60, 20}, {0, 0, 50, 20}, {50, 15, 10, 12}, {60, 21}},
      // The bounds' origin moves nothing: points start at its top-left corner.
      {"received, moved bounds", true, {7, -9, 100, 40}, {10, 0, 90, 40}, {0, 15, 10, 12}, {0, 21}},
      {"sent, moved bounds", false, {-3, 12, 100, 40}, {0, 0, 90, 40}, {90, 15, 10, 12}, {100, 21}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto drawn = drawnBubble(c.received, c.bounds);
    ASSERT_EQ(drawn.fills().size(), 1u);
    const auto parts = bubbleParts(drawn.fills()[0].path);
    EXPECT_EQ(ui::pathBounds(parts.body), c.body);
    EXPECT_EQ(ui::pathBounds(parts.tail), c.tail);
    EXPECT_EQ(tailTip(parts.tail), c.tip);
  }
  EXPECT_EQ(drawnBubble(true, {7, -9, 100, 40}).fills(),
            drawnBubble(true, {0, 0, 100, 40}).fills());
}

TEST(BubbleOutlineTest, ANewSideShowsAtTheNextDisplay) {
  ChatBubbleLayer layer;
  layer.setBounds({0, 0, 100, 40});
  layer.display();
  layer.setIsReceivedBubble(true);
  EXPECT_EQ(tailTip(bubbleParts(layer.contents().fills().at(0).path).tail), (ui::Point{100, 21}))
      << "still the sent outline until drawn again";
  EXPECT_TRUE(layer.needsDisplay());
  layer.displayIfNeeded();
  EXPECT_EQ(tailTip(bubbleParts(layer.contents().fills().at(0).path).tail), (ui::Point{0, 21}));
}

// The picture view: its mask is the outline, sized to its bounds and redrawn
// when the side or the size changes.
TEST(ChatImageBubbleTest, TheMaskFollowsTheSideAndTheSize) {
  ChatImageBubble bubble;
  ASSERT_TRUE(bubble.maskBubbleLayer());
  EXPECT_EQ(bubble.maskLayer(), bubble.maskBubbleLayer());
  EXPECT_FALSE(bubble.isReceivedBubble());

  bubble.setFrame({51, 80, 100, 40});
  EXPECT_EQ(bubble.maskBubbleLayer()->frame(), Rect(0, 0, 100, 40));
  auto shape = bubbleParts(ui::maskShape(*bubble.maskLayer()));
  EXPECT_EQ(tailTip(shape.tail), (ui::Point{100, 21}));
  EXPECT_EQ(ui::pathBounds(shape.body), Rect(0, 0, 90, 40));

  // The view's own flag alone leaves the outline's side.
  bubble.setIsReceivedBubble(true);
  EXPECT_FALSE(bubble.maskBubbleLayer()->isReceivedBubble());
  EXPECT_EQ(tailTip(bubbleParts(ui::maskShape(*bubble.maskLayer())).tail), (ui::Point{100, 21}));

  bubble.setBubbleSide(true);
  EXPECT_TRUE(bubble.maskBubbleLayer()->isReceivedBubble());
  EXPECT_TRUE(bubble.isReceivedBubble());
  EXPECT_EQ(tailTip(bubbleParts(ui::maskShape(*bubble.maskLayer())).tail), (ui::Point{0, 21}));

  bubble.setBubbleSide(false);
  EXPECT_FALSE(bubble.isReceivedBubble());
  bubble.setFrame({0, 0, 55, 135});
  shape = bubbleParts(ui::maskShape(*bubble.maskLayer()));
  EXPECT_EQ(ui::pathBounds(shape.body), Rect(0, 0, 45, 135));
  EXPECT_EQ(tailTip(shape.tail), (ui::Point{55, 21}));

  const int drawn = bubble.maskBubbleLayer()->displayCount();
  bubble.setFrame({20, 30, 55, 135});
  EXPECT_EQ(bubble.maskBubbleLayer()->displayCount(), drawn) << "a move alone draws nothing";
  EXPECT_NE(ui::dump(bubble).find("mask=bubble tail right"), std::string::npos);
}

class BubbleImageScreenTest : public chattest::ConversationFixture {
 protected:
  static services::ChatMessagePtr picture(int width, int height, bool received) {
    auto m = services::ChatMessage::imageMessage(
        ui::Image::filled({static_cast<double>(width), static_cast<double>(height)}, 40, 80, 120)
            ->pngData());
    m->thumbnailData = m->imageData;
    m->received = received;
    m->status = services::kChatStatusDone;
    return m;
  }
  // The message rows' cells, top to bottom.
  std::vector<std::shared_ptr<haldren::ORVOMessageTableViewCell>> messageCells(
      haldren::ORVOConversationViewController& screen) {
    std::vector<std::shared_ptr<haldren::ORVOMessageTableViewCell>> out;
    for (long i = 0; i < static_cast<long>(screen.allmessageIdArr().size()); ++i) {
      if (screen.allmessageIdArr()[static_cast<std::size_t>(i)].kind !=
          haldren::ChatRowKey::Kind::Message)
        continue;
      if (auto c = cellAt(screen, i)) out.push_back(c);
    }
    return out;
  }
};

// A received and an own picture in a conversation: each bubble is clipped
// to the outline of its own size with the tail on its sender's side; a text
// bubble keeps the bubble picture's shape.
TEST_F(BubbleImageScreenTest, PicturesShowThroughTheOutlineOfTheirSide) {
  ASSERT_TRUE(
      im().receiveImage(chattest::kPartner, ui::Image::filled({200, 100}, 1, 2, 3)->pngData()));
  drain();
  const auto conversation = single();
  im().sendMessage(
      conversation.conversationId(),
      services::ChatMessage::imageMessage(ui::Image::filled({100, 300}, 4, 5, 6)->pngData()));
  drain();
  im().sendMessage(conversation.conversationId(), services::ChatMessage::textMessage("看图"));
  drain();
  auto screen = open(conversation);
  settle();
  const auto cells = messageCells(*screen);
  ASSERT_EQ(cells.size(), 3u);

  struct Expect {
    const char* name;
    bool received;
    ui::Size size;
  };
  const Expect pictures[] = {{"received wide", true, {135, 67.5}}, {"own tall", false, {55, 135}}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(pictures[i].name);
    const auto& bubble = cells[i]->messageContent();
    ASSERT_EQ(bubble->bounds().size, pictures[i].size);
    ASSERT_TRUE(bubble->maskLayer());
    ASSERT_TRUE(bubble->image() && bubble->image()->hasPixels()) << "the thumbnail shows";
    const double w = pictures[i].size.width, h = pictures[i].size.height;
    const auto shape = bubbleParts(ui::maskShape(*bubble->maskLayer()));
    EXPECT_EQ(ui::pathBounds(shape.body),
              pictures[i].received ? Rect(10, 0, w - 10, h) : Rect(0, 0, w - 10, h));
    EXPECT_EQ(tailTip(shape.tail), pictures[i].received ? (ui::Point{0, 21}) : (ui::Point{w, 21}));
  }
  EXPECT_FALSE(cells[2]->messageContent()->maskLayer()) << "a text bubble is not clipped";

  // The front end names each picture by its size and the shape it shows in.
  const std::string printed = haldren::renderScreen();
  EXPECT_NE(printed.find("<picture 135x67.5, bubble tail left>"), std::string::npos) << printed;
  EXPECT_NE(printed.find("<picture 55x135, bubble tail right>"), std::string::npos) << printed;
  const std::string tree = haldren::renderScreen(false, true);
  EXPECT_NE(tree.find("mask=\"bubble tail left\""), std::string::npos) << tree;
}

// One bubble drawn again for another message: the outline follows the new
// side and size, and leaves when the message is no picture.
TEST_F(BubbleImageScreenTest, ARedrawnBubbleFollowsItsNewMessage) {
  haldren::ORVOMessageContentView bubble;
  bubble.setFrame({51, 0, 135, 67.5});
  bubble.setMessageContentWith(picture(200, 100, true));
  drain();
  ASSERT_TRUE(bubble.maskLayer());
  EXPECT_EQ(tailTip(bubbleParts(ui::maskShape(*bubble.maskLayer())).tail), (ui::Point{0, 21}));

  bubble.setFrame({200, 0, 90, 40});
  bubble.setMessageContentWith(services::ChatMessage::textMessage("你好"));
  EXPECT_FALSE(bubble.maskLayer());

  bubble.setFrame({230, 0, 55, 135});
  bubble.setMessageContentWith(picture(100, 300, false));
  drain();
  ASSERT_TRUE(bubble.maskLayer());
  const auto shape = bubbleParts(ui::maskShape(*bubble.maskLayer()));
  EXPECT_EQ(ui::pathBounds(shape.body), Rect(0, 0, 45, 135));
  EXPECT_EQ(tailTip(shape.tail), (ui::Point{55, 21}));

  // A received picture whose download failed still shows in its bubble.
  auto failed = picture(10, 10, true);
  failed->status = services::kChatStatusDownloadFailed;
  bubble.setFrame({51, 0, 77, 57});
  bubble.setMessageContentWith(failed);
  EXPECT_EQ(ui::describe(bubble.image()), "receiveFail");
  EXPECT_EQ(tailTip(bubbleParts(ui::maskShape(*bubble.maskLayer())).tail), (ui::Point{0, 21}));
}

}  // namespace
