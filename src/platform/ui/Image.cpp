/*
 * Decodes PNG and JPEG bytes into RGBA pixel images, encodes them back, and derives new images by
 * reorienting, scaling, cropping or changing flags. Both decoders check the leading bytes first.
 * They reject headers whose width times height exceeds Image::kMostDecodedPixels before allocating
 * anything, then build the image through fromPixels, as filled, scaledTo and cropped also do.
 * Named images carry no pixels: their point size and scale come from a process-wide registry
 * guarded by a mutex. Encoding, scaling and cropping first call normalized(), so they always work
 * on upright pixels whatever orientation the image carries.
 */
#include "platform/ui/Image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

// jpeglib needs size_t and FILE declared first.
#include <jpeglib.h>

namespace ui {

namespace {

// Point size and scale recorded for a name by registerNamed.
struct NamedInfo {
  Size size;
  double scale;
};

// Both are created on first use; every access below holds registryMutex() while it touches the
// map.
std::map<std::string, NamedInfo>& registry() {
  static std::map<std::string, NamedInfo> r;
  return r;
}
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}

// Uses libpng's simplified API, where begin_read parses only the header, so width and height are
// known before any pixel buffer exists. A bad header, an oversized picture or a decode failure
// gives nullptr.
ImagePtr decodePng(const std::string& bytes, double scale) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return nullptr;
  // The header's size decides the buffer: a few kilobytes may declare
  // gigabytes of pixels.
  if (static_cast<std::uint64_t>(image.width) * image.height > Image::kMostDecodedPixels) {
    png_image_free(&image);
    return nullptr;
  }
  // Asking for RGBA makes libpng convert palette, grey and 16-bit sources to 4 bytes per pixel,
  // the layout fromPixels expects; PNG_IMAGE_SIZE then comes to width*height*4.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // Row stride 0 means tightly packed rows; no background colour or colormap is passed.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  return Image::fromPixels(static_cast<int>(image.width), static_cast<int>(image.height),
                           std::move(pixels), scale);
}

// jpeg_error_mgr must stay the first member: libjpeg hands back only the mgr pointer, and
// jpegErrorExit casts it to the whole struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a longjmp back to the
// caller's setjmp, where the codec is destroyed and the call fails.
void jpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(err->jump, 1);
}

// Discards libjpeg warnings and trace messages instead of printing them.
void jpegSilent(j_common_ptr, int) {}

// Decodes through libjpeg from memory, one scanline at a time, into RGBA with opaque alpha. A
// libjpeg error lands at the setjmp below and yields nullptr, as do an unreadable header and more
// than kMostDecodedPixels declared pixels.
ImagePtr decodeJpeg(const std::string& bytes, double scale) {
  jpeg_decompress_struct info{};
  JpegError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegSilent;
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
  // setjmp returns 0 on the first pass and 1 when jpegErrorExit jumps back, so it has to run
  // before any libjpeg call that can fail.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
      static_cast<std::uint64_t>(info.image_width) * info.image_height >
          Image::kMostDecodedPixels) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  // Requests 3-byte RGB output whatever the stored colour space. It is set between reading the
  // header and starting decompression, and output_width/height are only filled in by
  // jpeg_start_decompress.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  pixels.resize(static_cast<std::size_t>(width) * height * 4);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  // Each pass widens one scanline to RGBA. For example, RGB (10,20,30) at x=2 of row y=1 in a
  // 4-pixel-wide image goes to offset (1*4+2)*4 = 24 as (10,20,30,255).
  while (info.output_scanline < info.output_height) {
    unsigned y = info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < width; ++x) {
      std::size_t o = (static_cast<std::size_t>(y) * width + x) * 4;
      pixels[o] = row[x * 3];
      pixels[o + 1] = row[x * 3 + 1];
      pixels[o + 2] = row[x * 3 + 2];
      pixels[o + 3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return Image::fromPixels(width, height, std::move(pixels), scale);
}

// The size a JPEG header declares, without decoding the picture.
std::optional<std::pair<std::uint64_t, std::uint64_t>> jpegHeaderSize(const std::string& bytes) {
  // Uses the same error trapping as decodeJpeg. A header that fails or raises an error gives
  // nullopt, and no size limit is applied here.
  jpeg_decompress_struct info{};
  JpegError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegSilent;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  std::optional<std::pair<std::uint64_t, std::uint64_t>> size;
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) size = {info.image_width, info.image_height};
  jpeg_destroy_decompress(&info);
  return size;
}

// Matches the first four bytes of the 8-byte PNG signature; input shorter than 8 bytes is never
// taken as PNG.
bool isPngData(const std::string& bytes) {
  return bytes.size() >= 8 && static_cast<unsigned char>(bytes[0]) == 0x89 && bytes[1] == 'P' &&
         bytes[2] == 'N' && bytes[3] == 'G';
}

// Checks the JPEG start-of-image marker 0xFF 0xD8 and requires at least 3 bytes.
bool isJpegData(const std::string& bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

}  // namespace

// Reports the width and height a PNG or JPEG header claims, reading only the header, so a caller
// can judge a picture's size before decoding it. Other data, or a header that fails to parse,
// gives nullopt.
std::optional<std::pair<std::uint64_t, std::uint64_t>> Image::declaredPixelSize(
    const std::string& bytes) {
  if (isPngData(bytes)) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    std::pair<std::uint64_t, std::uint64_t> size{image.width, image.height};
    png_image_free(&image);
    return size;
  }
  if (isJpegData(bytes)) return jpegHeaderSize(bytes);
  return std::nullopt;
}

// Builds a pixel-less image that carries only a name. A registered name supplies its point size
// and scale; an unregistered one gets scale 2 and no registered size.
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

// Registering a name again replaces its entry; images already made by named() keep the values they
// read.
void Image::registerNamed(const std::string& name, Size size, double scale) {
  std::lock_guard lock(registryMutex());
  registry()[name] = {size, scale};
}

void Image::clearRegistry() {
  std::lock_guard lock(registryMutex());
  registry().clear();
}

// The decoder is picked from the leading bytes alone; data that is neither PNG nor JPEG gives
// nullptr.
ImagePtr Image::fromData(const std::string& bytes, double scale) {
  if (isPngData(bytes)) return decodePng(bytes, scale);
  if (isJpegData(bytes)) return decodeJpeg(bytes, scale);
  return nullptr;
}

ImagePtr Image::fromFile(const std::string& path, double scale) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream os;
  os << in.rdbuf();
  return fromData(os.str(), scale);
}

// Both sides must be positive, and rgba must hold exactly width*height*4 bytes (3x2 needs 24);
// otherwise the result is nullptr. A non-positive scale becomes 1, so size() never divides by zero
// or flips sign.
ImagePtr Image::fromPixels(int width, int height, std::vector<std::uint8_t> rgba, double scale,
                           ImageOrientation orientation) {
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

// size is in points, so the pixel count is size times scale, rounded: 10.4x5 points at scale 2
// gives 21x10 pixels.
ImagePtr Image::filled(Size size, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a,
                       double scale) {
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

// Named images report their registered size. Pixel images divide by scale, and the four sideways
// orientations swap the sides: 200x100 pixels at scale 2 oriented Left is 50x100 points.
Size Image::size() const {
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

// Encodes the upright pixels as RGBA PNG. libpng is called twice: first with no buffer to learn
// the byte count, then to write. The final resize trims to the size the second call reports. Named
// images and encoder failures give an empty string.
std::string Image::pngData() const {
  if (!hasPixels()) return {};
  ImagePtr up = normalized();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(up->pixelWidth_);
  image.height = static_cast<png_uint_32>(up->pixelHeight_);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, up->rgba_.data(), 0, nullptr))
    return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, up->rgba_.data(), 0, nullptr))
    return {};
  out.resize(size);
  return out;
}

// Encodes the upright pixels as RGB JPEG into a buffer libjpeg allocates through jpeg_mem_dest.
// The buffer is freed on both the success and the error path.
std::string Image::jpegData(double quality) const {
  if (!hasPixels()) return {};
  ImagePtr up = normalized();
  jpeg_compress_struct info{};
  JpegError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegSilent;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(up->pixelWidth_);
  info.image_height = static_cast<JDIMENSION>(up->pixelHeight_);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // quality in [0,1] maps to libjpeg's 1..100: 0.85 gives 85, and 0 or below gives 1 after the
  // max.
  int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
  jpeg_set_quality(&info, std::max(q, 1), TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(up->pixelWidth_) * 3);
  while (info.next_scanline < info.image_height) {
    std::size_t y = info.next_scanline;
    for (int x = 0; x < up->pixelWidth_; ++x) {
      std::size_t o = (y * up->pixelWidth_ + x) * 4;
      // Transparent pixels over white, as the platform flattens them.
      double a = up->rgba_[o + 3] / 255.0;
      // Each channel becomes c*a + 255*(1-a), so half-transparent red (255,0,0,128) becomes
      // (255,127,127).
      for (int c = 0; c < 3; ++c)
        row[x * 3 + c] =
            static_cast<std::uint8_t>(std::lround(up->rgba_[o + c] * a + 255 * (1 - a)));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // The bytes are copied out before buffer is freed below.
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

// withOrientation, withScale, resizable and withRenderingMode each return a changed copy and leave
// this image as it is. withScale applies the same non-positive-to-1 rule as fromPixels.
ImagePtr Image::withOrientation(ImageOrientation o) const {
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

// Returns an image whose pixels are stored upright, with orientation Up, rotating or mirroring as
// needed. Named images and images already Up only get their orientation reset. The output has the
// same byte count, since rotation only swaps width and height.
ImagePtr Image::normalized() const {
  auto copy = std::make_shared<Image>(*this);
  if (!hasPixels() || orientation_ == ImageOrientation::Up) {
    copy->orientation_ = ImageOrientation::Up;
    return copy;
  }
  const int w = pixelWidth_, h = pixelHeight_;
  bool swap = orientation_ == ImageOrientation::Left || orientation_ == ImageOrientation::Right ||
              orientation_ == ImageOrientation::LeftMirrored ||
              orientation_ == ImageOrientation::RightMirrored;
  int ow = swap ? h : w, oh = swap ? w : h;
  std::vector<std::uint8_t> out(rgba_.size());
  // For each output pixel, the source pixel it shows.
  for (int y = 0; y < oh; ++y) {
    for (int x = 0; x < ow; ++x) {
      // Each case maps an output pixel back to its source pixel. With Left and a 3x2 source, the
      // output is 2x3, and output (0,0) reads source (2,0), the top-right pixel.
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

// Resamples the upright pixels by nearest neighbour to size points at scale. Each output column
// takes source column x*srcWidth/w, so shrinking 4 columns to 2 takes columns 0 and 2. Named
// images only take the new size. A size rounding to zero pixels gives nullptr.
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
      int sx = std::min(up->pixelWidth_ - 1, static_cast<int>(x * up->pixelWidth_ / w));
      int sy = std::min(up->pixelHeight_ - 1, static_cast<int>(y * up->pixelHeight_ / h));
      std::size_t o = (static_cast<std::size_t>(y) * w + x) * 4;
      std::size_t s = (static_cast<std::size_t>(sy) * up->pixelWidth_ + sx) * 4;
      for (int c = 0; c < 4; ++c) out[o + c] = up->rgba_[s + c];
    }
  return fromPixels(w, h, std::move(out), scale);
}

ImagePtr Image::scaledByFactor(double factor) const {
  const Size points = size();
  if (!hasPixels() || factor <= 0) return nullptr;
  return scaledTo({std::max(1.0, std::round(points.width * factor)),
                   std::max(1.0, std::round(points.height * factor))},
                  1);
}

// Keeps the aspect ratio at scale 1: width 200 for a 100x50-point image gives 200x100. Named
// images, non-positive widths and zero-width images give nullptr.
ImagePtr Image::scaledToWidth(double width) const {
  const Size points = size();
  if (!hasPixels() || width <= 0 || points.width <= 0) return nullptr;
  return scaledTo(
      {std::round(width), std::max(1.0, std::round(width / points.width * points.height))}, 1);
}

// r is in pixels of the upright image. It is clipped to the image, floored, and keeps this image's
// scale. A rect wholly outside the image gives nullptr.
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

// Named images compare by name alone. Pixel images compare by dimensions, orientation and bytes,
// ignoring scale, insets and rendering mode.
bool Image::sameAs(const Image& other) const {
  if (!name_.empty() || !other.name_.empty()) return name_ == other.name_;
  return pixelWidth_ == other.pixelWidth_ && pixelHeight_ == other.pixelHeight_ &&
         orientation_ == other.orientation_ && rgba_ == other.rgba_;
}

// Gives short text for logs and dumps: the name if the image has one, else its pixel size.
std::string describe(const ImagePtr& image) {
  if (!image) return "nil";
  if (!image->name().empty()) return image->name();
  return "<" + std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight()) +
         " pixels>";
}

}  // namespace ui
