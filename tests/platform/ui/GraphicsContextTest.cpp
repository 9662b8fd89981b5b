// The recording graphics context: what is drawn is kept as paths and fills,
// and a path's bounds follow its lines, curves and arcs exactly.
#include <gtest/gtest.h>

#include <numbers>

#include "platform/ui/views/GraphicsContext.h"
#include "platform/ui/views/View.h"

namespace {

using ui::BlendMode;
using ui::Color;
using ui::FillRule;
using ui::GraphicsContext;
using ui::Path;
using ui::PathElement;
using ui::Point;
using ui::Rect;

constexpr double pi = std::numbers::pi;

TEST(GraphicsContextTest, FillsKeepTheirPathColourBlendModeAndRule) {
  GraphicsContext context({0, 0, 60, 60});
  context.setFillColor(Color::rgb(0, 0, 0, 0.7));
  context.moveTo({30, 30});
  // Going from 1.5π back to -0.5π counter-clockwise is a full turn starting at the top; with the
  // move to the centre and the close, the path outlines the whole circle.
  context.addArc({30, 30}, 30, 1.5 * pi, -0.5 * pi, false);
  context.closePath();
  context.fillPath();
  EXPECT_TRUE(context.currentPath().empty()) << "a fill starts a new path";
  // The colour and blend mode change only after the first fill, so the first fill keeps Normal:
  // each fill takes the state in force when it is made.
  context.setFillColor(Color::whiteColor());
  context.setBlendMode(BlendMode::Clear);
  context.fillEllipseInRect({9, 9, 42, 42});

  ASSERT_EQ(context.fills().size(), 2u);
  const auto& track = context.fills()[0];
  EXPECT_EQ(track.path, (Path{PathElement::moveTo({30, 30}),
                              PathElement::arc({30, 30}, 30, 1.5 * pi, -0.5 * pi, false),
                              PathElement::close()}));
  EXPECT_EQ(track.color, Color::rgb(0, 0, 0, 0.7));
  EXPECT_EQ(track.blendMode, BlendMode::Normal);
  // NonZero is the rule fillPath uses when none is passed.
  EXPECT_EQ(track.rule, FillRule::NonZero);
  // An ellipse fill is kept as one ellipse element, not broken into curves.
  EXPECT_EQ(context.fills()[1].path, Path{PathElement::ellipse({9, 9, 42, 42})});
  EXPECT_EQ(context.fills()[1].blendMode, BlendMode::Clear);
}

// A bubble: a tail triangle, then a body with rounded corners of quadratic
// curves whose control points are the corners.
TEST(GraphicsContextTest, SubpathsSplitAtEachMoveAndBoundsFollowTheCurves) {
  GraphicsContext context({0, 0, 100, 40});
  context.moveTo({10, 15});
  context.addLineTo({0, 21});
  context.addLineTo({10, 27});
  context.closePath();
  context.moveTo({100, 37});
  context.addQuadCurveTo({100, 40}, {97, 40});
  context.addLineTo({13, 40});
  context.addQuadCurveTo({10, 40}, {10, 37});
  context.addLineTo({10, 3});
  context.addQuadCurveTo({10, 0}, {13, 0});
  context.addLineTo({97, 0});
  context.addQuadCurveTo({100, 0}, {100, 3});
  context.closePath();
  context.fillPath(FillRule::EvenOdd);

  // subpaths splits the path at each moveTo, giving the tail triangle and the rounded body.
  const auto parts = ui::subpaths(context.fills().at(0).path);
  ASSERT_EQ(parts.size(), 2u);
  // The triangle spans x 0 to 10 and y 15 to 27, hence a height of 12; the body's corner curves
  // stay inside 10..100 by 0..40.
  EXPECT_EQ(ui::pathBounds(parts[0]), Rect(0, 15, 10, 12));
  EXPECT_EQ(ui::pathBounds(parts[1]), Rect(10, 0, 90, 40));
  EXPECT_EQ(context.fills()[0].rule, FillRule::EvenOdd);

  // A curve bulging past its end points reaches its true extreme.
  Path bulge{PathElement::moveTo({0, 0}), PathElement::quadCurveTo({5, 10}, {10, 0})};
  // The control point's y of 10 is never reached: at t = 0.5 the curve's y is 2·0.5·0.5·10 = 5,
  // its true peak, so the bounds are 5 high.
  EXPECT_EQ(ui::pathBounds(bulge), Rect(0, 0, 10, 5));
}

TEST(GraphicsContextTest, AnArcsBoundsCoverTheQuartersItSweeps) {
  struct Case {
    const char* name;
    double start, end;
    bool clockwise;
    Rect bounds;
  };
  // Centre (30, 30), radius 30; y points down, so clockwise grows the angle.
  const Case cases[] = {
      {"top to bottom clockwise: the right half", -0.5 * pi, 0.5 * pi, true, {30, 0, 30, 60}},
      {"top to bottom the other way: the left half", -0.5 * pi, 0.5 * pi, false, {0, 0, 30, 60}},
      {"a full turn from the top", 1.5 * pi, -0.5 * pi, false, {0, 0, 60, 60}},
      {"a quarter to the right", -0.5 * pi, 0, true, {30, 0, 30, 30}},
  };
  // Bounds take the arc's end points plus each axis extreme the sweep passes. From -π/2 to π/2
  // clockwise the angle passes 0, adding (60, 30); the other way it passes π, adding (0, 30).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Path arc{PathElement::arc({30, 30}, 30, c.start, c.end, c.clockwise)};
    const Rect got = ui::pathBounds(arc);
    // The sine and cosine of multiples of π are not exact in doubles, hence the tolerance.
    EXPECT_NEAR(got.minX(), c.bounds.minX(), 1e-9);
    EXPECT_NEAR(got.minY(), c.bounds.minY(), 1e-9);
    EXPECT_NEAR(got.maxX(), c.bounds.maxX(), 1e-9);
    EXPECT_NEAR(got.maxY(), c.bounds.maxY(), 1e-9);
  }
}

TEST(GraphicsContextTest, AViewIsDrawnIntoAContextOfItsBounds) {
  struct Dot : ui::View {
    Rect drawn;
    void drawRect(GraphicsContext& context, const Rect& rect) override {
      drawn = rect;
      context.setFillColor(Color::red());
      context.fillEllipseInRect(rect);
    }
  };
  Dot dot;
  // The frame's origin at (100, 200) plays no part: drawRect receives, and the context covers, the
  // view's own bounds, (0, 0, 20, 10).
  dot.setFrame({100, 200, 20, 10});
  const GraphicsContext drawn = ui::drawnContents(dot);
  EXPECT_EQ(dot.drawn, Rect(0, 0, 20, 10));
  EXPECT_EQ(drawn.bounds(), Rect(0, 0, 20, 10));
  ASSERT_EQ(drawn.fills().size(), 1u);
  EXPECT_EQ(drawn.fills()[0].color, Color::red());
  // A View without a drawRect override records no fills.
  EXPECT_TRUE(ui::drawnContents(*std::make_shared<ui::View>()).fills().empty())
      << "a plain view draws nothing";
}

}  // namespace
