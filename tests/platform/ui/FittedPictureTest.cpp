// A picture fitted into a small size (a thumbnail) from a decoding whose cost
// is bounded by what the picture carries, and the memory budget that the
// decodings running at once share.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "platform/ui/images/Image.h"
#include "support/ui/Pictures.h"

namespace fittedpicturetest {
namespace {

using ui::DecodingBudget;
using ui::Image;

// Pixels that differ from their neighbours in every channel, so that a pixel
// taken from the wrong row or column shows.
std::vector<std::uint8_t> noisyRgba(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    rgba[i] = static_cast<std::uint8_t>((i * 131 + i / 7) % 251);
  }
  return rgba;
}

// The picture written by the simplified writer in `format` (the channels it
// takes from RGBA pixels: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA; 16-bit
// samples when linear; a palette of its first 256 colours when colormapped).
std::string pngIn(png_uint_32 format, int width, int height) {
  const std::vector<std::uint8_t> rgba = noisyRgba(width, height);
  const int channels = static_cast<int>(PNG_IMAGE_SAMPLE_CHANNELS(format));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint16_t> samples;
  std::vector<std::uint8_t> colormap;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if ((format & PNG_FORMAT_FLAG_COLORMAP) != 0) {
    image.colormap_entries = 256;
    colormap.assign(rgba.begin(), rgba.begin() + 256 * 4);
    for (std::size_t i = 0; i < pixels; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  } else {
    for (std::size_t i = 0; i < pixels; ++i) {
      for (int c = 0; c < channels; ++c) {
        const std::uint8_t value = rgba[i * 4 + static_cast<std::size_t>(c)];
        bytes.push_back(value);
        samples.push_back(static_cast<std::uint16_t>(value * 257));
      }
    }
  }
  const void* buffer = (format & PNG_FORMAT_FLAG_LINEAR) != 0
                           ? static_cast<const void*>(samples.data())
                           : static_cast<const void*>(bytes.data());
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, buffer, 0, colormap.data());
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, buffer, 0, colormap.data())) {
    return {};
  }
  out.resize(size);
  return out;
}

void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// An RGBA picture written interlaced (Adam7): its pixels come in seven passes.
std::string interlacedPng(int width, int height) {
  std::vector<std::uint8_t> rgba = noisyRgba(width, height);
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendPngBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows;
  for (int y = 0; y < height; ++y)
    rows.push_back(rgba.data() + static_cast<std::size_t>(y) * width * 4);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Every kind of PNG is fitted a row at a time into the very pixels that
// decoding it whole and scaling it down gives, at the same size.
TEST(FittedPictureTest, APngIsFittedWithTheSamePixelsAsAWholeDecodingScaledDown) {
  struct Case {
    const char* what;
    std::string png;
  };
  const Case cases[] = {
      {"RGBA", pngIn(PNG_FORMAT_RGBA, 450, 301)},
      {"RGB", pngIn(PNG_FORMAT_RGB, 450, 301)},
      {"grey", pngIn(PNG_FORMAT_GRAY, 301, 450)},
      {"grey and alpha", pngIn(PNG_FORMAT_GA, 450, 301)},
      {"16-bit RGBA", pngIn(PNG_FORMAT_LINEAR_RGB_ALPHA, 450, 301)},
      {"a palette", pngIn(PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, 450, 301)},
      {"interlaced", interlacedPng(450, 301)},
      {"interlaced, narrower than a pass's step", interlacedPng(3, 700)},
      {"smaller than the fitted size", pngIn(PNG_FORMAT_RGBA, 120, 90)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.png.empty());
    const auto whole = Image::fromData(c.png);
    ASSERT_TRUE(whole);
    const Image::Fitted fitted = Image::fittedFromData(c.png, 200);
    ASSERT_TRUE(fitted.picture);
    EXPECT_EQ(fitted.width, whole->pixelWidth());
    EXPECT_EQ(fitted.height, whole->pixelHeight());
    const double factor =
        std::min(1.0, 200.0 / std::max(whole->pixelWidth(), whole->pixelHeight()));
    const auto scaled = whole->scaledTo({std::max(1.0, std::round(whole->pixelWidth() * factor)),
                                         std::max(1.0, std::round(whole->pixelHeight() * factor))});
    EXPECT_EQ(fitted.picture->pixelWidth(), scaled->pixelWidth());
    EXPECT_EQ(fitted.picture->pixelHeight(), scaled->pixelHeight());
    EXPECT_TRUE(fitted.picture->rgba() == scaled->rgba()) << "the pixels differ";
  }
}

// A JPEG is decoded at the eighth of its size that still fills the fitted
// size: the fitted size and the picture's own are those of a whole decoding.
TEST(FittedPictureTest, AJpegIsFittedFromADecodingAtAFractionOfItsSize) {
  struct Case {
    int width, height;
    int fittedWidth, fittedHeight;
  };
  const Case cases[] = {{4000, 3000, 200, 150},
                        {1700, 1275, 200, 150},
                        {300, 900, 67, 200},
                        {1601, 7, 200, 1},
                        {120, 80, 120, 80}};
  // The photos' one colour as a whole decoding gives it.
  const auto whole = Image::fromData(ui::testing::cameraJpeg(64, 64));
  ASSERT_TRUE(whole);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string jpeg = ui::testing::cameraJpeg(c.width, c.height);
    const Image::Fitted fitted = Image::fittedFromData(jpeg, 200);
    ASSERT_TRUE(fitted.picture);
    EXPECT_EQ(fitted.width, c.width);
    EXPECT_EQ(fitted.height, c.height);
    EXPECT_EQ(fitted.picture->pixelWidth(), c.fittedWidth);
    EXPECT_EQ(fitted.picture->pixelHeight(), c.fittedHeight);
    // Give or take the rounding of a smaller decoding.
    const auto& rgba = fitted.picture->rgba();
    for (std::size_t channel = 0; channel < 4; ++channel) {
      EXPECT_NEAR(rgba[channel], whole->rgba()[channel], 2) << "channel " << channel;
    }
  }
}

// What a picture costs to fit is bounded by what it carries: data that ends
// early or is corrupt, and pictures whose decoding would cost far more than
// their bytes, are refused; the same kinds within the bounds are fitted.
TEST(FittedPictureTest, PicturesThatEndEarlyOrCostMoreThanTheyCarryAreRefused) {
  using namespace ui::testing;
  std::string cutPng = blackPng(300, 200, 8, 6);
  cutPng.resize(cutPng.size() - 20);  // into its image data
  std::string badCrc = blackPng(300, 200, 8, 6);
  badCrc[badCrc.size() - 13] ^= 1;  // the image data's checksum
  struct Case {
    const char* what;
    std::string bytes;
    bool fitted;
  };
  const Case cases[] = {
      {"a grey JPEG of 1000 x 1000", greyJpeg(1000, 1000, 0, true), true},
      {"its header declaring 14000 x 14000, its scan cut after 10 bytes",
       greyJpeg(14000, 14000, 10), false},
      {"a 1000 x 1000 one cut in the middle of its scan", greyJpeg(1000, 1000, 1000), false},
      {"a JPEG header alone", greyJpeg(1000, 1000, 0), false},
      {"a progressive JPEG of 1000 x 1000 in 32 scans", progressiveJpeg(1000, 1000, 32), true},
      {"the same in 33 scans", progressiveJpeg(1000, 1000, 33), false},
      {"the same in 3000 scans", progressiveJpeg(1000, 1000, 3000), false},
      {"a progressive JPEG whose coefficients need 100 MB", progressiveJpeg(7200, 7200, 2), false},
      {"a 1-bit PNG of 4000 x 3000", blackPng(4000, 3000), true},
      {"a 1-bit PNG of 14000 x 14000", blackPng(14000, 14000), false},
      {"an 8-bit RGBA PNG of 2000 x 1500", blackPng(2000, 1500, 8, 6), true},
      {"a 16-bit RGBA PNG of 4100 x 4100 (its rows 134 MB)", blackPng(4100, 4100, 16, 6), false},
      {"a PNG cut short", cutPng, false},
      {"a PNG whose image data's checksum is wrong", badCrc, false},
      {"neither", "GIF89a", false},
  };
  for (const Case& c : cases) {
    const Image::Fitted fitted = Image::fittedFromData(c.bytes, 200);
    EXPECT_EQ(fitted.picture != nullptr, c.fitted) << c.what;
    EXPECT_FALSE(fitted.busy) << c.what;
  }
  EXPECT_EQ(DecodingBudget::process().held(), 0u) << "every decoding gave its share back";
}

TEST(FittedPictureTest, TheBudgetHoldsWhatIsTakenUntilItIsGivenBack) {
  DecodingBudget budget(100);
  auto first = budget.take(60, std::chrono::milliseconds(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(budget.held(), 60u);
  EXPECT_FALSE(budget.take(50, std::chrono::milliseconds(10))) << "no room, and none made";
  EXPECT_FALSE(budget.take(101, std::chrono::hours(1))) << "more than the whole budget";
  auto second = budget.take(40, std::chrono::milliseconds(0));
  EXPECT_TRUE(second);
  EXPECT_EQ(budget.held(), 100u);

  // A decoding that finds no room waits for it.
  auto waiting = std::async(std::launch::async, [&] {
    return static_cast<bool>(budget.take(50, std::chrono::minutes(1)));
  });
  first = DecodingBudget::Share();
  EXPECT_TRUE(waiting.get());
  EXPECT_EQ(budget.held(), 40u) << "the waiter's share ended with it";
}

}  // namespace
}  // namespace fittedpicturetest
