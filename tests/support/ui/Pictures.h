#pragma once
// Pictures made for the decoders' bounds: what a stranger can send in a few
// bytes that declares far more than it carries, written byte by byte, and a
// camera's photo of a modern phone's size, small in bytes. Namespace
// ui::testing.
#include <cstddef>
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

// A PNG of 1 x 1 whose zTXt chunk, before its pixels, says it holds
// `declaredBytes` (up to 2^31 - 1): a keyword and the start of a compressed
// text follow, then the file ends (66 bytes in all). A reader that takes the
// chunk's length at its word allocates it before it finds out.
std::string pngWithTextChunkDeclaring(std::uint32_t declaredBytes);

// A PNG of 64 x 64 pixels of one colour with `count` zTXt chunks before its
// pixels, each a compressed text that inflates to `inflatedBytesEach` bytes
// (about a thousandth of that in the file: forty of 8 MB make some 312 KB).
// The reader's default limit refuses a text over 8,000,000 bytes, so the
// costliest is one just under it.
std::string pngWithTextChunks(int count, std::size_t inflatedBytesEach);

// An arithmetic-coded JPEG of width x height mid-grey pixels, YCbCr
// (`colour`, chroma halved both ways) or greyscale: progressive in `scans`
// scans when `scans` is more than 1 (one DC scan, then bands of AC
// coefficients and their refinements; a colour picture has at least 4),
// baseline when 1. Its coefficients are written from one row of zero blocks,
// so no memory holds the picture, but the coder still passes over every
// block of every scan (a second or so for 6900 x 6900 in 32 scans, which
// makes some 700 bytes; a baseline of 14000 x 14000 is some 200 bytes). A
// small picture with its frame's size patched would not do: its coded data
// runs out, and the decoder gives up on each scan at once.
std::string arithmeticJpeg(int width, int height, int scans, bool colour);

// A camera's JPEG of width x height (cameraJpeg's colour), progressive or
// baseline, whose scans are all there but whose end marker is cut off.
std::string jpegWithoutEndMarker(int width, int height, bool progressive = false);

}  // namespace ui::testing
