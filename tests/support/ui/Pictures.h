#pragma once
// Pictures made for the decoders' bounds: what a stranger can send in a few
// bytes that declares far more than it carries, written byte by byte, and a
// camera's photo of a modern phone's size, small in bytes. Namespace
// ui::testing.
#include <cstdint>
#include <string>

namespace ui::testing {

// A baseline greyscale JPEG declaring width x height pixels, every block of
// one grey, whose file ends `scanBytes` bytes into its scan (no end marker),
// or, with `whole`, carries its whole scan and its end marker.
std::string greyJpeg(std::uint16_t width, std::uint16_t height, std::size_t scanBytes,
                     bool whole = false);

// A progressive greyscale JPEG of width x height pixels of one grey: its DC
// scan, then `scans` - 1 scans of all its AC coefficients, each a run of
// empty blocks (a few bytes a scan, a pass over every block each).
std::string progressiveJpeg(std::uint16_t width, std::uint16_t height, int scans);

// A PNG of width x height black pixels, compressed with zlib: of one bit
// each (grey), a few kilobytes for hundreds of millions of pixels, or of
// `bitDepth` bits a sample in the PNG colour type `colorType` (6: RGBA).
std::string blackPng(std::uint32_t width, std::uint32_t height, int bitDepth = 1,
                     int colorType = 0);

// A small picture (a PNG of 1 x 1, a JPEG of 8 x 8) whose header declares
// width x height (the PNG's checksum made to match): its pixels do not
// follow, so a decoder that trusts the header allocates before it finds out.
std::string pngDeclaring(std::uint32_t width, std::uint32_t height);
std::string jpegDeclaring(std::uint16_t width, std::uint16_t height);

// A camera's photo: width x height pixels of one colour (90, 140, 200), or
// with `grain` levels of noise either way in each channel, a baseline YCbCr
// JPEG (chroma halved both ways) at `quality` (1 to 100), encoded a row at a
// time.
std::string cameraJpeg(int width, int height, int quality = 10, int grain = 0);

}  // namespace ui::testing
