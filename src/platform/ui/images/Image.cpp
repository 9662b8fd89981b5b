/*
 * Implements pictures of two kinds: named resources, whose point size and scale come from a
 * process-wide registry guarded by one mutex, and decoded pictures, kept as RGBA rows with a scale
 * and an orientation. Bytes from outside go through decodeFitted(), which turns the decoding
 * library's result into a Fitted with its refusal flags. shownFitted() caps the side and retries
 * once at a smaller side after a memory refusal. Pixel work (encoding, scaling, cropping) first
 * calls normalized(), so its loops read upright rows. The with* copies duplicate the whole Image,
 * pixel vector included, and change one field.
 */
#include "platform/ui/images/Image.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/images/PictureDecoding.h"
#include "platform/images/PictureEncoding.h"
#include "platform/ui/views/Screen.h"

namespace ui {

namespace {

// What registerNamed() stored for a name: its size in points and its scale.
struct NamedInfo {
  Size size;
  double scale;
};

// Function-local statics, built on first use; every read or write of the map holds
// registryMutex().
std::map<std::string, NamedInfo>& registry() {
  static std::map<std::string, NamedInfo> r;
  return r;
}
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::optional<std::pair<std::uint64_t, std::uint64_t>> Image::declaredPixelSize(
    const std::string& bytes) {
  return images::declaredPixelSize(bytes);
}

// Unregistered names still yield a picture: it keeps the name, a default-constructed Size and
// scale 2.
ImagePtr Image::named(const std::string& name) {
  auto img = std::make_shared<Image>();
  img->name_ = name;
  std::lock_guard lock(registryMutex());
  auto it = registry().find(name);
  if (it != registry().end()) {
    img->namedSize_ = it->second.size;
    img->scale_ = it->second.scale;
  } else {
    img->scale_ = 2;
  }
  return img;
}

void Image::registerNamed(const std::string& name, Size size, double scale) {
  std::lock_guard lock(registryMutex());
  // A later registration of the same name replaces the earlier one; pictures already made keep the
  // size and scale they copied.
  registry()[name] = {size, scale};
}

void Image::clearRegistry() {
  std::lock_guard lock(registryMutex());
  registry().clear();
}

// Also null when fromPixels() rejects the decoded buffer, for instance a zero width or a byte
// count other than width × height × 4.
ImagePtr Image::fromData(const std::string& bytes, double scale) {
  auto pixels = images::decodeWhole(bytes);
  if (!pixels) return nullptr;
  return fromPixels(pixels->width, pixels->height, std::move(pixels->rgba), scale);
}

Image::Fitted Image::fittedFromData(const std::string& bytes, int side) {
  return decodeFitted(bytes, side, 0);
}

Image::Fitted Image::decodeFitted(const std::string& bytes, int side, double wholeScale) {
  images::Fitted decoded = images::decodeFitted(bytes, side);
  Fitted fitted;
  fitted.busy = decoded.busy;
  fitted.overMemory = decoded.overMemory;
  fitted.admittedSide = decoded.admittedSide;
  // The refusal flags are copied before this check so that a caller with a null picture can still
  // tell busy from overMemory.
  if (!decoded.pixels) return fitted;
  images::Pixels& pixels = *decoded.pixels;
  // At `wholeScale`, the points of the whole picture: its pixels are fewer.
  // Taken on the longer side, whose rounding is the smallest part of it (a
  // picture 2 x 260 fitted into 100 is 1 x 100 pixels: by its width it
  // would be half as tall in points).
  const double scale = wholeScale > 0 ? wholeScale * std::max(pixels.width, pixels.height) /
                                            std::max(std::max(decoded.width, decoded.height), 1)
                                      : 1;
  // For example, a 4000 × 3000 picture fitted into 1000 at wholeScale 2 gives scale 2 × 1000 /
  // 4000 = 0.5, so size() is 2000 × 1500 points, the whole picture's size at 2. With wholeScale 0
  // (fittedFromData) the scale is 1.
  fitted.picture = fromPixels(pixels.width, pixels.height, std::move(pixels.rgba), scale);
  fitted.width = decoded.width;
  fitted.height = decoded.height;
  return fitted;
}

ImagePtr Image::shownFromData(const std::string& bytes, int side, double scale) {
  return shownFitted(bytes, side, scale).picture;
}

long Image::fittedDecodingsStarted() {
  return images::fittedDecodingsStarted();
}

Image::Fitted Image::shownFitted(const std::string& bytes, int side, double scale) {
  const double wholeScale = scale > 0 ? scale : 1;
  // A scale of zero or less counts as 1. The side is capped at kMostShownSide before anything is
  // decoded.
  Fitted fitted = decodeFitted(bytes, std::min(side, kMostShownSide), wholeScale);
  // Refused before any of it was decoded, for its memory alone: as large as
  // the bound lets it be. Data refused for what it is is not tried again.
  if (!fitted.picture && fitted.overMemory && fitted.admittedSide > 0)
    fitted = decodeFitted(bytes, fitted.admittedSide, wholeScale);
  // There are at most two decodings: when the retry at admittedSide is refused too, its own Fitted
  // and flags are returned.
  return fitted;
}

// For example, a view of 300 × 200 points on a screen of scale 3 gives ceil(300 × 3) = 900 pixels.
// A screen scale below 1 counts as 1.
int Image::shownSide(Size points) {
  const Screen& screen = Screen::main();
  double longer = std::max(points.width, points.height);
  // The negated test also catches NaN, not just zero and negative sizes.
  if (!(longer > 0)) longer = std::max(screen.bounds().width(), screen.bounds().height());
  const double pixels = std::ceil(longer * std::max(screen.scale(), 1.0));
  return static_cast<int>(std::clamp(pixels, 1.0, static_cast<double>(kMostShownSide)));
}

// The whole file is read into memory before decoding; a path that cannot be opened gives nullptr.
ImagePtr Image::fromFile(const std::string& path, double scale) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream os;
  os << in.rdbuf();
  return fromData(os.str(), scale);
}

ImagePtr Image::fromPixels(int width, int height, std::vector<std::uint8_t> rgba, double scale,
                           ImageOrientation orientation) {
  // The buffer must hold exactly 4 bytes per pixel, row by row; anything else is refused rather
  // than read past.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return nullptr;
  auto img = std::make_shared<Image>();
  img->pixelWidth_ = width;
  img->pixelHeight_ = height;
  img->rgba_ = std::move(rgba);
  img->scale_ = scale > 0 ? scale : 1;
  img->orientation_ = orientation;
  return img;
}

ImagePtr Image::filled(Size size, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a,
                       double scale) {
  // For example, 10 × 5 points at scale 2 rounds to 20 × 10 pixels, an 800-byte buffer filled one
  // RGBA pixel at a time.
  int w = static_cast<int>(std::lround(size.width * scale));
  int h = static_cast<int>(std::lround(size.height * scale));
  if (w <= 0 || h <= 0) return nullptr;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = a;
  }
  return fromPixels(w, h, std::move(px), scale);
}

Size Image::size() const {
  // A named picture reports its registered size whatever its scale; a decoded one divides its
  // pixels by scale_.
  if (!hasPixels()) return namedSize_;
  double w = pixelWidth_ / scale_, h = pixelHeight_ / scale_;
  switch (orientation_) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
      return {h, w};
    default:
      return {w, h};
  }
}

// Pixels are turned upright first because the encoders take the rows as stored, with no
// orientation.
std::string Image::pngData() const {
  if (!hasPixels()) return {};
  ImagePtr up = normalized();
  return images::encodePng(up->pixelWidth_, up->pixelHeight_, up->rgba_);
}

std::string Image::jpegData(double quality) const {
  if (!hasPixels()) return {};
  ImagePtr up = normalized();
  return images::encodeJpeg(up->pixelWidth_, up->pixelHeight_, up->rgba_, quality);
}

ImagePtr Image::withOrientation(ImageOrientation o) const {
  // Each of these copies duplicates rgba_, so on a large picture every change of look costs a full
  // pixel copy.
  auto img = std::make_shared<Image>(*this);
  img->orientation_ = o;
  return img;
}

ImagePtr Image::withScale(double scale) const {
  auto img = std::make_shared<Image>(*this);
  img->scale_ = scale > 0 ? scale : 1;
  return img;
}

ImagePtr Image::resizable(EdgeInsets capInsets) const {
  auto img = std::make_shared<Image>(*this);
  img->capInsets_ = capInsets;
  return img;
}

ImagePtr Image::withRenderingMode(ImageRenderingMode mode) const {
  auto img = std::make_shared<Image>(*this);
  img->renderingMode_ = mode;
  return img;
}

ImagePtr Image::normalized() const {
  auto copy = std::make_shared<Image>(*this);
  // Without pixels, or when already upright, this is a plain copy marked Up.
  if (!hasPixels() || orientation_ == ImageOrientation::Up) {
    copy->orientation_ = ImageOrientation::Up;
    return copy;
  }
  const int w = pixelWidth_, h = pixelHeight_;
  bool swap = orientation_ == ImageOrientation::Left || orientation_ == ImageOrientation::Right ||
              orientation_ == ImageOrientation::LeftMirrored ||
              orientation_ == ImageOrientation::RightMirrored;
  // A quarter turn swaps the sides: a 4 × 2 Left picture becomes 2 × 4, and output (0, 0) reads
  // source (3, 0), the top-right pixel. The byte count stays the same.
  int ow = swap ? h : w, oh = swap ? w : h;
  std::vector<std::uint8_t> out(rgba_.size());
  // For each output pixel, the source pixel it shows.
  for (int y = 0; y < oh; ++y) {
    for (int x = 0; x < ow; ++x) {
      int sx = x, sy = y;
      switch (orientation_) {
        case ImageOrientation::Down:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case ImageOrientation::Left:
          sx = w - 1 - y;
          sy = x;
          break;  // stored rotated 90° ccw
        case ImageOrientation::Right:
          sx = y;
          sy = h - 1 - x;
          break;  // stored rotated 90° cw
        case ImageOrientation::UpMirrored:
          sx = w - 1 - x;
          break;
        case ImageOrientation::DownMirrored:
          sy = h - 1 - y;
          break;
        case ImageOrientation::LeftMirrored:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case ImageOrientation::RightMirrored:
          sx = y;
          sy = x;
          break;
        case ImageOrientation::Up:
          break;
      }
      std::size_t o = (static_cast<std::size_t>(y) * ow + x) * 4;
      std::size_t s = (static_cast<std::size_t>(sy) * w + sx) * 4;
      for (int c = 0; c < 4; ++c) out[o + c] = rgba_[s + c];
    }
  }
  copy->pixelWidth_ = ow;
  copy->pixelHeight_ = oh;
  copy->rgba_ = std::move(out);
  copy->orientation_ = ImageOrientation::Up;
  return copy;
}

// A named picture only takes the new point size; `scale` is ignored for it.
ImagePtr Image::scaledTo(Size size, double scale) const {
  if (!hasPixels()) {
    auto copy = std::make_shared<Image>(*this);
    copy->namedSize_ = size;
    return copy;
  }
  ImagePtr up = normalized();
  int w = static_cast<int>(std::lround(size.width * scale));
  int h = static_cast<int>(std::lround(size.height * scale));
  if (w <= 0 || h <= 0) return nullptr;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Nearest neighbour by integer division: shrinking 100 pixels to 40, x = 39 reads 39 × 100 /
      // 40 = 97. The min keeps the index inside the row.
      int sx = std::min(up->pixelWidth_ - 1, static_cast<int>(x * up->pixelWidth_ / w));
      int sy = std::min(up->pixelHeight_ - 1, static_cast<int>(y * up->pixelHeight_ / h));
      std::size_t o = (static_cast<std::size_t>(y) * w + x) * 4;
      std::size_t s = (static_cast<std::size_t>(sy) * up->pixelWidth_ + sx) * 4;
      for (int c = 0; c < 4; ++c) out[o + c] = up->rgba_[s + c];
    }
  return fromPixels(w, h, std::move(out), scale);
}

// size() is read before the hasPixels() check; named pictures give nullptr here. For example, 750
// × 500 points at 0.5 becomes 375 × 250 pixels at scale 1.
ImagePtr Image::scaledByFactor(double factor) const {
  const Size points = size();
  if (!hasPixels() || factor <= 0) return nullptr;
  return scaledTo({std::max(1.0, std::round(points.width * factor)),
                   std::max(1.0, std::round(points.height * factor))},
                  1);
}

// For example, 400 × 300 points scaled to width 200 gets height round(200 / 400 × 300) = 150. A
// width under 0.5 rounds to 0, and scaledTo() then returns nullptr.
ImagePtr Image::scaledToWidth(double width) const {
  const Size points = size();
  if (!hasPixels() || width <= 0 || points.width <= 0) return nullptr;
  return scaledTo(
      {std::round(width), std::max(1.0, std::round(width / points.width * points.height))}, 1);
}

// The rectangle is clipped to the upright picture's pixels, and its origin and size are floored.
// The result keeps this picture's scale.
ImagePtr Image::cropped(Rect r) const {
  if (!hasPixels()) return nullptr;
  ImagePtr up = normalized();
  Rect area = r.intersection(Rect(0, 0, up->pixelWidth_, up->pixelHeight_));
  int x0 = static_cast<int>(std::floor(area.x())), y0 = static_cast<int>(std::floor(area.y()));
  int w = static_cast<int>(std::floor(area.width())),
      h = static_cast<int>(std::floor(area.height()));
  if (w <= 0 || h <= 0) return nullptr;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::size_t o = (static_cast<std::size_t>(y) * w + x) * 4;
      std::size_t s = (static_cast<std::size_t>(y + y0) * up->pixelWidth_ + x + x0) * 4;
      for (int c = 0; c < 4; ++c) out[o + c] = up->rgba_[s + c];
    }
  return fromPixels(w, h, std::move(out), scale_);
}

bool Image::sameAs(const Image& other) const {
  // When either picture has a name, only the names are compared. Scale, cap insets and rendering
  // mode are never part of the comparison.
  if (!name_.empty() || !other.name_.empty()) return name_ == other.name_;
  return pixelWidth_ == other.pixelWidth_ && pixelHeight_ == other.pixelHeight_ &&
         orientation_ == other.orientation_ && rgba_ == other.rgba_;
}

// Text for messages and logs: "nil", the name, or the pixel size.
std::string describe(const ImagePtr& image) {
  if (!image) return "nil";
  if (!image->name().empty()) return image->name();
  return "<" + std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight()) +
         " pixels>";
}

}  // namespace ui
