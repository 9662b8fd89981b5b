#pragma once
// Encoding pixels as PNG or JPEG.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/images/Pixels.h"

namespace images {

// PNG of `width` x `height` RGBA pixels; empty text when the encoder fails.
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);
// JPEG at a quality from 0 to 1 (at least 1 of 100), transparent pixels
// flattened over white; empty text when the encoder fails.
std::string encodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgba,
                       double quality);
inline std::string encodeJpeg(const Pixels& pixels, double quality) {
  return encodeJpeg(pixels.width, pixels.height, pixels.rgba, quality);
}

}  // namespace images
