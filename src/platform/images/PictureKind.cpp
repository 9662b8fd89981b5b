/*
 * Classifies bytes by their leading signature in two ways: pictureKind for what a file declares
 * itself to be, and decodedKind for what the decoders accept.
 */
#include "platform/images/PictureKind.h"

namespace images {

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kJpegStart("\xff\xd8", 2);

}  // namespace

PictureKind pictureKind(std::string_view bytes) {
  if (bytes.starts_with(kPngSignature)) return PictureKind::Png;
  // Example: FF D8 FF E0 is a Jpeg, while FF D8 alone or FF D8 00 is None.
  if (bytes.starts_with(kJpegStart) && bytes.size() > 2 && bytes[2] == '\xff')
    return PictureKind::Jpeg;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return PictureKind::Gif;
  return PictureKind::None;
}

PictureKind decodedKind(std::string_view bytes) {
  if (bytes.starts_with(kPngSignature)) return PictureKind::Png;
  if (bytes.starts_with(kJpegStart) && bytes.size() >= 3) return PictureKind::Jpeg;
  return PictureKind::None;
}

}  // namespace images
