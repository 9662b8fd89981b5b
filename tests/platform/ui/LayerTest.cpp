// Drawing layers: drawn lazily for their current bounds, and a mask's shape
// placed in the masked view's coordinates.
#include "platform/ui/views/Layer.h"

#include <gtest/gtest.h>

namespace {

// Fills a square in its corner, and counts its drawings.
class CornerSquareLayer : public ui::Layer {
 public:
  void drawInContext(ui::GraphicsContext& context) override {
    ++draws;
    context.addEllipseInRect({0, 0, 4, 4});
    context.moveTo({0, 0});
    context.addQuadCurveTo({bounds().width(), 0}, {bounds().width(), bounds().height()});
    context.closePath();
    context.fillPath();
  }
  int draws = 0;
};

TEST(LayerTest, DrawsOnlyWhenItsSizeChangedSinceTheLastDisplay) {
  CornerSquareLayer layer;
  EXPECT_TRUE(layer.needsDisplay());
  EXPECT_TRUE(layer.contents().fills().empty()) << "nothing before the first display";
  layer.setFrame({5, 5, 20, 10});
  layer.displayIfNeeded();
  EXPECT_EQ(layer.draws, 1);
  EXPECT_EQ(layer.contents().bounds(), ui::Rect(0, 0, 20, 10));

  layer.setFrame({40, 0, 20, 10});  // moved, same size
  layer.displayIfNeeded();
  EXPECT_EQ(layer.draws, 1);
  layer.setBounds({0, 0, 30, 10});
  EXPECT_EQ(layer.frame(), ui::Rect(40, 0, 30, 10)) << "the frame keeps its place";
  layer.displayIfNeeded();
  EXPECT_EQ(layer.draws, 2);
  layer.setNeedsDisplay();
  layer.displayIfNeeded();
  EXPECT_EQ(layer.draws, 3);
}

TEST(LayerTest, AMasksShapeStandsAtItsFrameInTheMaskedView) {
  using E = ui::PathElement;
  CornerSquareLayer layer;
  layer.setFrame({5, 7, 20, 10});
  layer.setBounds({2, 1, 20, 10});  // drawing coordinates start at (2, 1)
  layer.display();
  EXPECT_EQ(ui::maskShape(layer), (ui::Path{E::ellipse({3, 6, 4, 4}), E::moveTo({3, 6}),
                                            E::quadCurveTo({23, 6}, {23, 16}), E::close()}));
  ui::Layer empty;
  empty.display();
  EXPECT_TRUE(ui::maskShape(empty).empty());
}

}  // namespace
