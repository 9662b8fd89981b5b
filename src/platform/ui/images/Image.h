#pragma once
// Pictures. A picture is either a resource referred to by name (the artwork
// is not part of the client; its size is whatever was registered for the
// name, or zero) or pixels decoded from PNG or JPEG data. Pictures are
// immutable and shared: ui::ImagePtr.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/images/DecodingBounds.h"
#include "platform/images/DecodingBudget.h"
#include "platform/ui/views/Geometry.h"

namespace ui {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

enum class ImageOrientation {
  Up,
  Down,
  Left,
  Right,
  UpMirrored,
  DownMirrored,
  LeftMirrored,
  RightMirrored
};
enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

class Image {
 public:
  // A picture of the app's resources by name ("新手.png"). Never null: the
  // name is kept even when no size was registered for it.
  static ImagePtr named(const std::string& name);
  // Tests and the front end may give a resource a size in points and a scale.
  static void registerNamed(const std::string& name, Size size, double scale = 2);
  static void clearRegistry();

  // The most pixels a picture may declare to be decoded (the decoding
  // library's bound, images::kMostDecodedPixels).
  static constexpr std::uint64_t kMostDecodedPixels = images::kMostDecodedPixels;
  // The pixel size (width, height) a PNG or JPEG header declares, read
  // without decoding the picture; absent for data that is neither.
  static std::optional<std::pair<std::uint64_t, std::uint64_t>> declaredPixelSize(
      const std::string& bytes);
  // Decodes PNG or JPEG bytes whole (JPEG EXIF orientation is not read:
  // Up); nullptr when the data is neither, or declares more than
  // kMostDecodedPixels (checked before any pixel is decoded), or is a JPEG
  // the fitted decoding refuses by its markers (arithmetic coding, too many
  // scans, no end marker). Only for bytes the client made itself (its own
  // encodings): a picture from outside, the phone's album's included, goes
  // through shownFromData() or fittedFromData().
  static ImagePtr fromData(const std::string& bytes, double scale = 1);

  // What a fitted decoding (below) costs at most, whatever a picture's header
  // declares: the decoding library's bounds (platform/images/DecodingBounds.h
  // says why each is what it is).
  static constexpr std::uint64_t kMostFittedPngPixels = images::kMostFittedPngPixels;
  static constexpr std::uint64_t kMostFittedPngBytes = images::kMostFittedPngBytes;
  static constexpr int kMostJpegScans = images::kMostJpegScans;
  static constexpr std::size_t kMostDecodingBytes = images::kMostDecodingBytes;

  struct Fitted {
    // Fitted into `side` pixels on its longer side (never enlarged), at
    // scale 1; null when the data is refused.
    ImagePtr picture;
    // The picture's own pixel size.
    int width = 0, height = 0;
    // Refused only because the decodings under way held the process's
    // memory budget for too long: the same data may pass later.
    bool busy = false;
    // Refused only for the memory its decoding at this side would need
    // (past kMostDecodingBytes): the largest smaller side whose decoding the
    // bound admits, 0 when none does.
    bool overMemory = false;
    int admittedSide = 0;
  };
  // The picture of PNG or JPEG bytes fitted into `side` pixels, as
  // scaledTo() would make it of the whole picture (nearest neighbour; a JPEG's
  // pixels come from its decoding at a fraction of its size). Refused: data
  // that is neither, that ends early or is corrupt (a JPEG's data segment cut
  // short or wrongly coded, any error of a PNG), a JPEG that declares more
  // than kMostDecodedPixels or has more than kMostJpegScans scans, a PNG past
  // kMostFittedPngPixels or kMostFittedPngBytes, and a decoding that would
  // need more than kMostDecodingBytes or finds no room in
  // DecodingBudget::process().
  static Fitted fittedFromData(const std::string& bytes, int side);

  // The longest side, in pixels, that any view keeps a picture from outside
  // at: the viewer's room for its zoom (64 MB of pixels at most).
  static constexpr int kMostShownSide = 4096;
  // A picture from outside (the network, another member, an upload) as a
  // view shows it: the fitted decoding into `side` pixels (at most
  // kMostShownSide), or into the largest side the memory bound admits when
  // a decoding at `side` would need more (a progressive picture of many
  // megapixels keeps all its coefficients besides); its scale chosen so
  // that its size in points is the whole picture's at `scale` (a view lays
  // it out as it would the whole one): exactly on its longer side, within
  // one fitted pixel on the other. nullptr when fittedFromData() refuses
  // the data at every size tried.
  static ImagePtr shownFromData(const std::string& bytes, int side, double scale = 1);
  // The same with why it was refused (busy, or for what it is).
  static Fitted shownFitted(const std::string& bytes, int side, double scale = 1);
  // Fitted decodings that got past the checks and began decoding data, in
  // this process (tests count what a road decodes).
  static long fittedDecodingsStarted();
  // The pixels a view `points` big shows on its longer side on the main
  // screen (times the screen's scale), at most kMostShownSide; a view not
  // laid out yet (empty) is taken as big as the screen.
  static int shownSide(Size points);

  static ImagePtr fromFile(const std::string& path, double scale = 1);
  // width x height pixels, RGBA 8 bits each, row by row.
  static ImagePtr fromPixels(int width, int height, std::vector<std::uint8_t> rgba,
                             double scale = 1, ImageOrientation orientation = ImageOrientation::Up);
  // A picture of one colour, `size` points at `scale`.
  static ImagePtr filled(Size size, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                         std::uint8_t a = 255, double scale = 1);

  const std::string& name() const { return name_; }  // empty for decoded pictures
  bool hasPixels() const { return pixelWidth_ > 0 && pixelHeight_ > 0; }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  double scale() const { return scale_; }
  ImageOrientation orientation() const { return orientation_; }
  // In points: pixels divided by scale, width and height swapped for the
  // Left and Right orientations.
  Size size() const;

  // Encodings: PNG of the pixels; JPEG at a quality from 0 to 1. Empty text
  // for a picture without pixels.
  std::string pngData() const;
  std::string jpegData(double quality) const;

  // Copies with a changed look.
  ImagePtr withOrientation(ImageOrientation o) const;
  ImagePtr withScale(double scale) const;
  ImagePtr resizable(EdgeInsets capInsets) const;
  ImagePtr withRenderingMode(ImageRenderingMode mode) const;
  // Pixels turned upright (orientation Up).
  ImagePtr normalized() const;
  // Pixels scaled (nearest neighbour) to `size` points at `scale`.
  ImagePtr scaledTo(Size size, double scale = 1) const;
  // Redrawn at `factor` times its width and height in points, at scale 1
  // (pixel sizes rounded, at least 1): a picture made smaller before upload.
  ImagePtr scaledByFactor(double factor) const;
  // Redrawn `width` points wide at scale 1, the height following the aspect
  // ratio (rounded, at least 1).
  ImagePtr scaledToWidth(double width) const;
  // The part `rect` (in pixels of the upright picture).
  ImagePtr cropped(Rect pixelRect) const;

  const EdgeInsets& capInsets() const { return capInsets_; }
  ImageRenderingMode renderingMode() const { return renderingMode_; }

  // Same name, or for decoded pictures the same pixels and orientation.
  bool sameAs(const Image& other) const;

  Image() = default;

 private:
  // fittedFromData(), its picture at scale 1, or with `wholeScale` at the
  // scale that gives it the whole picture's size in points.
  static Fitted decodeFitted(const std::string& bytes, int side, double wholeScale);

  std::string name_;
  Size namedSize_;
  int pixelWidth_ = 0, pixelHeight_ = 0;
  std::vector<std::uint8_t> rgba_;
  double scale_ = 1;
  ImageOrientation orientation_ = ImageOrientation::Up;
  EdgeInsets capInsets_;
  ImageRenderingMode renderingMode_ = ImageRenderingMode::Automatic;
};

std::string describe(const ImagePtr& image);  // name, or "<w x h pixels>", or "nil"

// Memory that the decodings running at once may hold together (the decoding
// library's, which every fitted decoding takes its share of).
using DecodingBudget = images::DecodingBudget;

}  // namespace ui
