/*
 * Places a cropper with a square crop frame in a shown screen and gives it a picture whose four
 * quadrants differ in colour. The tests drive pinch, pan and rotation gestures through the test
 * driver, then read pixels of croppedImage to tell which part of the picture the frame cuts and
 * how it is turned. reset clears the gestures between steps. Image's scaling helpers are checked
 * at the end.
 */
#include "platform/ui/images/ImageCropperView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/ui/UI.h"
#include "support/ui/Driver.h"

namespace {

namespace t = ui::testing;

constexpr double kPi = 3.14159265358979323846;

// A picture whose four quadrants have four colours: red top left, green top
// right, blue bottom left, white bottom right.
ui::ImagePtr quadrants(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // w / 2 rounds down, so with an odd width the middle column belongs to the right half.
      const bool right = x >= w / 2, bottom = y >= h / 2;
      std::uint8_t r = 0, g = 0, b = 0;
      if (!right && !bottom) r = 255;
      if (right && !bottom) g = 255;
      if (!right && bottom) b = 255;
      if (right && bottom) r = g = b = 255;
      auto o = (static_cast<size_t>(y) * w + x) * 4;
      px[o] = r, px[o + 1] = g, px[o + 2] = b, px[o + 3] = 255;
    }
  return ui::Image::fromPixels(w, h, std::move(px));
}

// Reads one RGBA pixel at its row-major offset; x and y must lie inside the image.
std::array<int, 4> pixel(const ui::Image& image, int x, int y) {
  auto o = (static_cast<size_t>(y) * image.pixelWidth() + x) * 4;
  const auto& p = image.rgba();
  return {p[o], p[o + 1], p[o + 2], p[o + 3]};
}
const std::array<int, 4> kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255};

class ImageCropperViewTest : public t::ToolkitTest {
 protected:
  void SetUp() override {
    t::ToolkitTest::SetUp();
    auto screen = std::make_shared<ui::ViewController>();
    t::show(screen);
    editor_ = std::make_shared<ui::ImageCropperView>(ui::Rect(0, 64, 375, 603));
    editor_->setCropAspectRatio(1);
    editor_->setCropBorderColor(ui::Color::gray());
    editor_->setCropBorderWidth(1);
    screen->view()->addSubview(editor_);
  }
  std::shared_ptr<ui::ImageCropperView> editor_;
};

TEST_F(ImageCropperViewTest, TheSquareFrameSitsInTheMiddleAndThePictureFillsIt) {
  editor_->setImage(quadrants(800, 400));
  // The frame is inset 20 on each side, making it 375 - 40 = 335 wide. It is centred in the 563
  // points left of the height, so y = 20 + 114 = 134.
  EXPECT_EQ(editor_->cropRect(), ui::Rect(20, 20 + (603 - 40 - 335) / 2.0, 335, 335));
  EXPECT_EQ(editor_->cropFrameView()->frame(), editor_->cropRect());
  EXPECT_EQ(editor_->cropFrameView()->borderColor(), ui::Color::gray());
  EXPECT_EQ(editor_->cropFrameView()->borderWidth(), 1);
  // The frame covers the middle 400 x 400 pixels.
  auto out = editor_->croppedImage();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->pixelWidth(), 400);
  EXPECT_EQ(out->pixelHeight(), 400);
  EXPECT_EQ(pixel(*out, 10, 10), kRed);
  EXPECT_EQ(pixel(*out, 390, 390), kWhite);
}

TEST_F(ImageCropperViewTest, PinchPanAndRotationChangeWhatTheFrameCuts) {
  editor_->setImage(quadrants(400, 400));
  ASSERT_TRUE(t::pinch(editor_, 2));
  EXPECT_DOUBLE_EQ(editor_->zoomScale(), 2);
  auto zoomed = editor_->croppedImage();
  EXPECT_EQ(zoomed->pixelWidth(), 200);  // half the picture's pixels under the frame
  // Moving the picture right by a quarter of the frame shows more of its left half.
  ASSERT_TRUE(t::pan(editor_, {335.0 / 4, 0}));
  EXPECT_EQ(editor_->translation(), (ui::Point{335.0 / 4, 0}));
  auto moved = editor_->croppedImage();
  EXPECT_EQ(pixel(*moved, 120, 10), kRed);
  // A quarter turn clockwise brings the bottom-left quadrant to the top left.
  editor_->reset();
  ASSERT_TRUE(t::rotate(editor_, kPi / 2));
  EXPECT_DOUBLE_EQ(editor_->rotation(), kPi / 2);
  auto turned = editor_->croppedImage();
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->pixelWidth(), 400);
  EXPECT_EQ(turned->pixelHeight(), 400);
  EXPECT_EQ(pixel(*turned, 10, 10), kBlue);
  EXPECT_EQ(pixel(*turned, 390, 10), kRed);
  EXPECT_EQ(pixel(*turned, 390, 390), kGreen);
}

TEST_F(ImageCropperViewTest, GesturesAddUpAndOutsideThePictureIsTransparent) {
  editor_->setImage(quadrants(400, 400));
  ASSERT_TRUE(t::rotate(editor_, kPi / 4));
  ASSERT_TRUE(t::rotate(editor_, kPi / 4));
  EXPECT_DOUBLE_EQ(editor_->rotation(), kPi / 2);
  // Halving the zoom makes the frame cover 800 pixels of a 400-pixel picture, so the output's
  // corners lie beyond the picture and its middle lies on it.
  ASSERT_TRUE(t::pinch(editor_, 0.5));
  auto out = editor_->croppedImage();
  EXPECT_EQ(out->pixelWidth(), 800);
  EXPECT_EQ(pixel(*out, 5, 5)[3], 0);  // beyond the picture's edge
  EXPECT_EQ(pixel(*out, 399, 399)[3], 255);
}

TEST_F(ImageCropperViewTest, NoPictureGivesNoOutput) {
  EXPECT_EQ(editor_->croppedImage(), nullptr);
  editor_->setImage(ui::Image::named("avatar.png"));
  EXPECT_EQ(editor_->croppedImage(), nullptr);
}

TEST(ImageHelpersTest, RedrawnByAFactorOrToAWidthAtScaleOne) {
  // scaledByFactor and scaledToWidth work from the size in points, 1000 x 750, not the pixels, and
  // return scale 1: a factor of 0.3 gives 300 x 225, and a width of 720 gives a height of 750 ·
  // 0.72 = 540. Sizes round: 333 · 0.3 = 99.9 gives 100, and 3 · 0.72 = 2.16 gives 2.
  auto picture = ui::Image::filled({1000, 750}, 10, 20, 30, 255, 2);  // 2000 x 1500 pixels
  struct Case {
    ui::ImagePtr image;
    int w, h;
  } cases[] = {
      {picture->scaledByFactor(0.3), 300, 225},
      {picture->scaledToWidth(720), 720, 540},
      {ui::Image::filled({333, 101}, 0, 0, 0)->scaledByFactor(0.3), 100, 30},
      {ui::Image::filled({1000, 3}, 0, 0, 0)->scaledToWidth(720), 720, 2},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.image);
    EXPECT_EQ(c.image->pixelWidth(), c.w);
    EXPECT_EQ(c.image->pixelHeight(), c.h);
    EXPECT_EQ(c.image->scale(), 1);
  }
  EXPECT_EQ(pixel(*picture->scaledByFactor(0.3), 0, 0), (std::array<int, 4>{10, 20, 30, 255}));
  EXPECT_EQ(ui::Image::named("x.png")->scaledByFactor(0.3), nullptr);
  // JPEG at a quality decodes back to the same size.
  auto jpeg = ui::Image::fromData(picture->scaledByFactor(0.3)->jpegData(1.0));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->pixelWidth(), 300);
}

}  // namespace
