#pragma once
// Decoded pixels: what the decoders make and the encoders take.
#include <cstdint>
#include <vector>

namespace images {

// width x height pixels, RGBA 8 bits each (alpha not premultiplied), row by
// row.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

}  // namespace images
