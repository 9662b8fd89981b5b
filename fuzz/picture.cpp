// Pictures from outside through the bounded decodings: the thumbnail's
// (fittedFromData at a few sides) and the views' (shownFromData up to the
// viewer's bound), and the header reading the server checks first. Any bytes
// are refused or give a picture that fits its side, of the size fitting the
// picture's own pixel size gives; nothing crashes, leaks or outgrows its
// bounds (the sanitizers and the fuzzer's memory limit watch those).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/images/Image.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "picture: %s\n", what);
  std::abort();
}

// A fitted decoding's answer: refused, or the picture's own size fitted into
// `side` pixels as the decoder says it fits them.
void checkFitted(const ui::Image::Fitted& fitted, int side) {
  if (!fitted.picture) {
    require(fitted.width == 0 && fitted.height == 0, "a refused picture has a size");
    return;
  }
  require(!fitted.busy, "a picture given is busy");
  require(fitted.width > 0 && fitted.height > 0, "a picture given has no size");
  const int longer = std::max(fitted.width, fitted.height);
  const int w = fitted.picture->pixelWidth(), h = fitted.picture->pixelHeight();
  require(std::max(w, h) <= std::max(side, 1), "the picture is larger than its side");
  if (longer <= side) {
    require(w == fitted.width && h == fitted.height, "a small picture is not kept whole");
  } else {
    const double factor = static_cast<double>(side) / longer;
    const int fw = static_cast<int>(std::max(1.0, std::round(fitted.width * factor)));
    const int fh = static_cast<int>(std::max(1.0, std::round(fitted.height * factor)));
    require(w == fw && h == fh, "the fitted size is not the picture's own fitted");
  }
  require(fitted.picture->rgba().size() == static_cast<std::size_t>(w) * h * 4,
          "the pixels do not fill the picture");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the sides; the rest is the picture.
  const int sides[] = {1, 7, 64, 200, 1024};
  const int side = sides[data[0] % 5];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const auto declared = ui::Image::declaredPixelSize(bytes);
  const ui::Image::Fitted thumbnail = ui::Image::fittedFromData(bytes, side);
  checkFitted(thumbnail, side);
  if (thumbnail.picture) {
    require(declared && declared->first == static_cast<std::uint64_t>(thumbnail.width) &&
                declared->second == static_cast<std::uint64_t>(thumbnail.height),
            "the decoded size is not the declared one");
  }

  require(!thumbnail.overMemory || thumbnail.admittedSide < side,
          "a side refused for its memory is admitted");

  // The viewer's decoding keeps the whole picture's size in points: its
  // longer side exactly, the other within one of its pixels.
  if (const ui::ImagePtr shown = ui::Image::shownFromData(bytes, ui::Image::kMostShownSide, 2)) {
    require(std::max(shown->pixelWidth(), shown->pixelHeight()) <= ui::Image::kMostShownSide,
            "the viewer's picture is past its bound");
    require(declared.has_value(), "the viewer shows a picture of no declared size");
    const double width = static_cast<double>(declared->first) / 2;
    const double height = static_cast<double>(declared->second) / 2;
    const double pixel = 1 / shown->scale();
    const double longer = std::max(width, height);
    const ui::Size points = shown->size();
    require(std::abs(std::max(points.width, points.height) - longer) < 1e-6 * longer,
            "the viewer's picture has not the whole one's longer side in points");
    require(std::abs(points.width - width) <= pixel + 1e-9 &&
                std::abs(points.height - height) <= pixel + 1e-9,
            "the viewer's picture is not the whole one's size in points");
  }
  return 0;
}
