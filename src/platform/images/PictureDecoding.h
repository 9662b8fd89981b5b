#pragma once
// Decoding PNG and JPEG bytes into pixels, bounded (DecodingBounds.h): the
// header's declared size read alone, a whole decoding for bytes the process
// made itself, and the fitted decoding every picture from outside goes
// through.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/images/DecodingBounds.h"
#include "platform/images/Pixels.h"

namespace images {

// The pixel size (width, height) a PNG or JPEG header declares, read without
// decoding the picture; absent for data that is neither.
std::optional<std::pair<std::uint64_t, std::uint64_t>> declaredPixelSize(const std::string& bytes);

// PNG or JPEG bytes decoded whole (JPEG EXIF orientation is not read); absent
// when the data is neither, or declares more than kMostDecodedPixels (checked
// before any pixel is decoded), or is a JPEG the fitted decoding refuses by
// its markers (arithmetic coding, too many scans, no end marker). Only for
// bytes the process made itself (its own encodings).
std::optional<Pixels> decodeWhole(const std::string& bytes);

struct Fitted {
  // Fitted into `side` pixels on its longer side (never enlarged); absent
  // when the data is refused.
  std::optional<Pixels> pixels;
  // The picture's own pixel size.
  int width = 0, height = 0;
  // Refused only because the decodings under way held the process's memory
  // budget (DecodingBudget::process()) for too long: the same data may pass
  // later.
  bool busy = false;
  // Refused only for the memory its decoding at this side would need (past
  // kMostDecodingBytes): the largest smaller side whose decoding the bound
  // admits, 0 when none does.
  bool overMemory = false;
  int admittedSide = 0;
};
// The pixels of PNG or JPEG bytes fitted into `side` pixels (nearest
// neighbour, as a whole picture scaled to that size; a JPEG's pixels come
// from its decoding at a fraction of its size). Refused: data that is
// neither, that ends early or is corrupt (a JPEG's data segment cut short or
// wrongly coded, any error of a PNG), a JPEG that declares more than
// kMostDecodedPixels or has more than kMostJpegScans scans, a PNG past
// kMostFittedPngPixels or kMostFittedPngBytes, and a decoding that would need
// more than kMostDecodingBytes or finds no room in DecodingBudget::process().
Fitted decodeFitted(const std::string& bytes, int side);

// Fitted decodings that got past the checks and began decoding data, in this
// process (tests count what a road decodes).
long fittedDecodingsStarted();

}  // namespace images
