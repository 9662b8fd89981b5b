// Pictures from outside made to cost more than they carry: each is refused,
// or shown within its bound, by every decoding a client or the server uses
// (the thumbnail's, the views', the whole one kept for the client's own
// bytes, and the header reading the server checks first).
#include <gtest/gtest.h>

#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/images/Image.h"
#include "platform/ui/views/Screen.h"
#include "support/ui/Pictures.h"

namespace outsidepicturetest {
namespace {

using ui::Image;
namespace pictures = ui::testing;

// The picture every decoding gives, or refuses.
struct Decoded {
  Image::Fitted thumbnail;
  ui::ImagePtr shown;
  ui::ImagePtr whole;
};

Decoded decodeEveryWay(const std::string& bytes, int side) {
  return {Image::fittedFromData(bytes, side), Image::shownFromData(bytes, side),
          Image::fromData(bytes)};
}

// Pictures that cost more than they carry, or are not whole, are refused by
// every decoding; the ones whose text chunks announce gigabytes are refused
// at their header already, before any room is given.
TEST(OutsidePictureTest, CostlyOrUnfinishedPicturesAreRefusedByEveryDecoding) {
  struct Case {
    const char* what;
    std::string bytes;
    bool headerRead;  // declaredPixelSize still answers
  };
  const std::string camera = pictures::cameraJpeg(640, 480, 75, 8);
  const Case cases[] = {
      {"a zTXt chunk declaring 512 MB", pictures::pngWithTextChunkDeclaring(512u << 20), false},
      {"a zTXt chunk declaring 2 GiB", pictures::pngWithTextChunkDeclaring(0x7fffffffu), false},
      {"arithmetic, progressive, 6900 x 6900 in 32 scans",
       pictures::arithmeticJpeg(6900, 6900, 32, false), true},
      {"arithmetic, baseline, 14000 x 14000 grey", pictures::arithmeticJpeg(14000, 14000, 1, false),
       true},
      {"arithmetic, baseline, 14000 x 14000 YCbCr", pictures::arithmeticJpeg(14000, 14000, 1, true),
       true},
      {"arithmetic, small, progressive in colour", pictures::arithmeticJpeg(64, 48, 6, true), true},
      {"33 scans", pictures::progressiveJpeg(640, 480, Image::kMostJpegScans + 1), true},
      {"a baseline JPEG without its end marker", pictures::jpegWithoutEndMarker(640, 480), true},
      {"a progressive JPEG without its end marker", pictures::jpegWithoutEndMarker(640, 480, true),
       true},
      {"a JPEG cut inside its scan", camera.substr(0, camera.size() / 2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded decoded = decodeEveryWay(c.bytes, 400);
    EXPECT_FALSE(decoded.thumbnail.picture);
    EXPECT_FALSE(decoded.thumbnail.busy) << "refused for what it is, not for want of room";
    EXPECT_FALSE(decoded.shown);
    EXPECT_FALSE(decoded.whole);
    EXPECT_EQ(Image::declaredPixelSize(c.bytes).has_value(), c.headerRead);
  }
}

// What the markers walk must let through: the bound's own count of scans,
// restart markers and stuffed bytes inside scans, bytes after the end
// marker, and the pictures above with their end marker put back. Text chunks
// are passed over: forty that inflate to 8 MB each leave the pixels as they
// are without them.
TEST(OutsidePictureTest, WholePicturesOfHuffmanScansAndPngsWithTextsAreShown) {
  const std::string plainPng = Image::filled({64, 64}, 90, 140, 200)->pngData();
  const auto plain = Image::fromData(plainPng);
  ASSERT_TRUE(plain);
  struct Case {
    const char* what;
    std::string bytes;
    int width, height;
  };
  const Case cases[] = {
      {"32 scans", pictures::progressiveJpeg(640, 480, Image::kMostJpegScans), 640, 480},
      {"restart markers and stuffed bytes", pictures::jpegWithRestarts(200, 150), 200, 150},
      {"bytes after the end marker", pictures::cameraJpeg(320, 240) + std::string(100, '\xff'), 320,
       240},
      {"a baseline JPEG with its end marker", pictures::jpegWithoutEndMarker(640, 480) + "\xff\xd9",
       640, 480},
      {"a progressive JPEG with its end marker",
       pictures::jpegWithoutEndMarker(640, 480, true) + "\xff\xd9", 640, 480},
      {"forty zTXt chunks of 8 MB", pictures::pngWithTextChunks(40, 7'999'000), 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded decoded = decodeEveryWay(c.bytes, 400);
    ASSERT_TRUE(decoded.thumbnail.picture);
    EXPECT_EQ(decoded.thumbnail.width, c.width);
    EXPECT_EQ(decoded.thumbnail.height, c.height);
    ASSERT_TRUE(decoded.shown);
    ASSERT_TRUE(decoded.whole);
    EXPECT_EQ(decoded.whole->pixelWidth(), c.width);
  }
  const Decoded texts = decodeEveryWay(pictures::pngWithTextChunks(40, 7'999'000), 64);
  EXPECT_TRUE(texts.whole->sameAs(*plain));
  EXPECT_TRUE(texts.thumbnail.picture->rgba() == plain->rgba());
}

// Large pictures a stranger may send are shown at the side asked for, never
// whole: a camera's photo, a 14000 x 14000 baseline JPEG (of one grey here,
// and small); a 1-bit PNG of 14000 x 14000 is past the PNG's bound (it has
// no smaller decoding) and refused.
TEST(OutsidePictureTest, LargePicturesAreShownAtTheSideAskedFor) {
  struct Case {
    const char* what;
    std::string bytes;
    int side;
    int width, height;  // of the picture shown; 0 when refused
  };
  const std::string camera = pictures::cameraJpeg(8000, 6000);
  const Case cases[] = {
      {"an 8000 x 6000 camera photo in a cell", camera, 200, 200, 150},
      {"an 8000 x 6000 camera photo in the viewer", camera, Image::kMostShownSide, 4096, 3072},
      {"a viewer asking past the bound", camera, 20000, 4096, 3072},
      {"a 14000 x 14000 baseline JPEG", pictures::greyJpeg(14000, 14000, 0, true), 1334, 1334,
       1334},
      {"a 1-bit PNG of 14000 x 14000", pictures::blackPng(14000, 14000), 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ui::ImagePtr shown = Image::shownFromData(c.bytes, c.side, 2);
    if (c.width == 0) {
      EXPECT_FALSE(shown);
      continue;
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth(), c.width);
    EXPECT_EQ(shown->pixelHeight(), c.height);
    // Laid out as the whole picture at scale 2 would be.
    const auto whole = Image::declaredPixelSize(c.bytes);
    ASSERT_TRUE(whole);
    EXPECT_NEAR(shown->size().width, whole->first / 2.0, 1e-6);
    EXPECT_NEAR(shown->size().height, whole->second / 2.0, 0.5);
  }
  // A picture smaller than its side is kept whole, at the scale given.
  const ui::ImagePtr small = Image::shownFromData(pictures::cameraJpeg(120, 90), 400, 2);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->pixelWidth(), 120);
  EXPECT_EQ(small->scale(), 2);
}

// A decoding refused for the memory it would need is made again at the
// largest side the bound admits (one pixel more is refused for its memory),
// having decoded nothing the first time; one refused for what the data is,
// or for a bound no size helps, is not tried again.
TEST(OutsidePictureTest, OnlyMemoryRefusalsAreRetriedAtTheLargestSideTheBoundAdmits) {
  struct Case {
    const char* what;
    std::string bytes;
    bool shown;
    long decodings;  // decodings begun for the viewer's picture
  };
  const std::string camera = pictures::cameraJpeg(640, 480, 75, 8);
  const Case cases[] = {
      {"a progressive 6900 x 6900 in 32 scans", pictures::progressiveJpeg(6900, 6900, 32), true, 1},
      {"a progressive 6400 x 6400 in 2 scans", pictures::progressiveJpeg(6400, 6400, 2), true, 1},
      {"a JPEG cut inside its scan, its end marker after the cut",
       camera.substr(0, camera.size() / 2) + "\xff\xd9", false, 1},
      {"a 1-bit PNG of 14000 x 14000", pictures::blackPng(14000, 14000), false, 0},
      {"a progressive JPEG without its end marker", pictures::jpegWithoutEndMarker(640, 480, true),
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Image::Fitted atBound = Image::fittedFromData(c.bytes, Image::kMostShownSide);
    EXPECT_EQ(atBound.overMemory, c.shown);
    const long before = Image::fittedDecodingsStarted();
    const Image::Fitted shown = Image::shownFitted(c.bytes, Image::kMostShownSide, 2);
    EXPECT_EQ(Image::fittedDecodingsStarted() - before, c.decodings);
    EXPECT_FALSE(shown.busy);
    if (!c.shown) {
      EXPECT_FALSE(shown.picture);
      continue;
    }
    ASSERT_TRUE(shown.picture);
    const int side = std::max(shown.picture->pixelWidth(), shown.picture->pixelHeight());
    EXPECT_EQ(side, atBound.admittedSide);
    EXPECT_GT(side, 0);
    const Image::Fitted larger = Image::fittedFromData(c.bytes, side + 1);
    EXPECT_FALSE(larger.picture);
    EXPECT_TRUE(larger.overMemory);
    EXPECT_TRUE(Image::fittedFromData(c.bytes, side).picture);
    const auto whole = Image::declaredPixelSize(c.bytes);
    ASSERT_TRUE(whole);
    EXPECT_NEAR(shown.picture->size().width, whole->first / 2.0, 1e-6);
  }
}

// A fitted picture keeps the whole picture's size in points: exactly on its
// longer side, within one of its pixels on the other, however thin it is.
TEST(OutsidePictureTest, AFittedPicturesPointsFollowTheWholePicture) {
  struct Case {
    int width, height, side;
    double scale;
  };
  const Case cases[] = {
      {2, 260, 100, 2}, {260, 2, 100, 2}, {1000, 800, 80, 2}, {3, 4000, 64, 3}, {640, 480, 92, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string png =
        Image::filled({double(c.width), double(c.height)}, 40, 80, 120)->pngData();
    const ui::ImagePtr shown = Image::shownFromData(png, c.side, c.scale);
    ASSERT_TRUE(shown);
    ASSERT_EQ(std::max(shown->pixelWidth(), shown->pixelHeight()), c.side);
    const ui::Size whole{c.width / c.scale, c.height / c.scale};
    const double pixel = 1 / shown->scale();  // one fitted pixel, in points
    const bool wide = c.width >= c.height;
    EXPECT_NEAR(wide ? shown->size().width : shown->size().height,
                wide ? whole.width : whole.height, 1e-9);
    EXPECT_NEAR(shown->size().width, whole.width, pixel);
    EXPECT_NEAR(shown->size().height, whole.height, pixel);
  }
}

// The side a view shows: its longer side times the screen's scale, the
// screen's for a view not laid out yet, never past the viewer's bound.
TEST(OutsidePictureTest, AViewShowsItsLongerSideTimesTheScreensScale) {
  struct Case {
    ui::Size points;
    double scale;
    int side;
  };
  const Case cases[] = {
      {{50, 50}, 2, 100}, {{320, 180}, 3, 960}, {{0, 0}, 2, 1334},
      {{0, 0}, 3, 2001},  {{40.2, 10}, 2, 81},  {{5000, 10}, 2, Image::kMostShownSide},
      {{0.1, 0.1}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.points.width) + " x " + std::to_string(c.points.height));
    ui::Screen::main().setScale(c.scale);
    EXPECT_EQ(Image::shownSide(c.points), c.side);
  }
  ui::Screen::main().reset();
}

// The processor time this thread spends decoding `bytes` every way, the
// least of a few tries (the first one's page faults left out).
double cpuSecondsToDecode(const std::string& bytes) {
  double least = 1e9;
  for (int i = 0; i < 3; ++i) {
    timespec start{}, end{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    const Decoded decoded = decodeEveryWay(bytes, 64);
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    EXPECT_TRUE(decoded.thumbnail.picture && decoded.shown && decoded.whole);
    least = std::min(least, static_cast<double>(end.tv_sec - start.tv_sec) +
                                static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9);
  }
  return least;
}

// `png` with every chunk of type `from` turned into one of type `to` (its
// checksum made anew).
std::string retyped(const std::string& png, const char* from, const char* to) {
  std::string out = png.substr(0, 8);
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(png[at + i]); };
    const std::size_t length = (std::size_t{byte(0)} << 24) | (std::size_t{byte(1)} << 16) |
                               (std::size_t{byte(2)} << 8) | byte(3);
    std::string typed = png.substr(at + 4, 4 + length);
    if (typed.compare(0, 4, from) == 0) typed.replace(0, 4, to);
    out += png.substr(at, 4) + typed;
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(crc >> shift));
    at += 12 + length;
  }
  return out;
}

// Text chunks are passed over, never inflated: a picture of a thousand
// small ones that each inflate to just under a megabyte (under every limit
// a reader puts on one chunk, as the file is larger) costs what the same
// file costs with them as chunks nobody knows, which every reader passes
// over. Inflated, they cost a hundred times as much.
TEST(OutsidePictureTest, ManySmallTextChunksCostWhatChunksPassedOverCost) {
  const std::string texts = pictures::pngWithTextChunks(1000, 1'000'000 - 2'000);
  ASSERT_GT(texts.size(), 1'000'000u);
  const std::string unknown = retyped(texts, "zTXt", "zzXt");
  ASSERT_EQ(unknown.size(), texts.size());
  const double passedOver = cpuSecondsToDecode(unknown);
  const double withTexts = cpuSecondsToDecode(texts);
  EXPECT_LT(withTexts, 5 * passedOver + 0.02)
      << "with texts " << withTexts << " s, passed over " << passedOver << " s";
}

}  // namespace
}  // namespace outsidepicturetest
