#pragma once
// What decoding a picture may cost at most, whatever its header declares:
// the bounds every decoding of outside bytes keeps, on the phone and on the
// server alike.
#include <cstddef>
#include <cstdint>

namespace images {

// The most pixels a picture may declare to be decoded: room for any phone
// camera (200 megapixels), far below the gigabytes a header of a few bytes
// may ask for.
inline constexpr std::uint64_t kMostDecodedPixels = 200'000'000;

// What a fitted decoding costs at most. A JPEG is decoded at the fraction of
// its size (an eighth at least) that still fills the fitted size, a PNG a row
// at a time; neither is ever held at full size.
//
// A PNG has no smaller decoding: every row is inflated and turned into RGBA.
// Its pixels (a screen's picture has a few million) and the bytes of its rows
// as it stores them (a 16-bit pixel takes twice the room, and the time) are
// bounded.
inline constexpr std::uint64_t kMostFittedPngPixels = 32'000'000;
inline constexpr std::uint64_t kMostFittedPngBytes = 128u << 20;
// The scans a progressive JPEG may have: encoders write ten or so, and each
// one is a pass over as much as the whole picture.
inline constexpr int kMostJpegScans = 32;
// The memory one decoding may need: a progressive JPEG keeps every
// coefficient, 2 bytes a sample, until its last scan (room for a 24
// megapixel picture with its colour halved both ways; a camera's picture is
// not progressive and needs a few megabytes). Fresh memory costs time too:
// filling this much is a large part of a second, so the bound stays near what
// such a picture needs.
inline constexpr std::size_t kMostDecodingBytes = 96u << 20;

}  // namespace images
