#include "platform/images/PictureDecoding.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/images/DecodingBudget.h"
#include "platform/images/PictureKind.h"

// jpeglib needs size_t and FILE declared first.
#include <jpeglib.h>
// After jpeglib: the codes of its warnings.
#include <jerror.h>

namespace images {

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(err->jump, 1);
}

void jpegSilent(j_common_ptr, int) {}

// What a JPEG's markers say, read before any of it is decoded: the markers
// are walked from the start to the end marker (EOI), passing over each
// segment by its length and each scan's coded data to the marker after it.
// Admitted: a picture coded with Huffman tables (cameras and phones write no
// other; arithmetic coding costs many times the work for the same bytes), of
// at most kMostJpegScans scans (refused at the one past the bound,
// before any is decoded), ending in its end marker (scans cut short at a
// marker, or a file cut after its last scan, are not a whole picture).
bool jpegMarkersAdmit(const std::string& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  // The byte after the 0xFF (and its fill bytes) found at or after `at`, or
  // the size when the data ends first.
  auto nextMarker = [&](std::size_t& at) {
    const void* found = at < size ? std::memchr(data + at, 0xff, size - at) : nullptr;
    if (found == nullptr) return false;
    at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data);
    while (at < size && data[at] == 0xff) ++at;
    return at < size;
  };
  auto standalone = [](unsigned char marker) {
    return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8);  // TEM, RSTn, SOI
  };
  int scans = 0;
  std::size_t at = 2;  // after the start marker
  while (nextMarker(at)) {
    const unsigned char marker = data[at++];
    if (marker == 0xd9) return scans > 0;
    if (marker == 0x00 || standalone(marker)) continue;
    if (size - at < 2) return false;
    const std::size_t length = (static_cast<std::size_t>(data[at]) << 8) | data[at + 1];
    if (length < 2 || size - at < length) return false;
    // SOF9 to SOF15 (arithmetic frames) and DAC (their conditioning, 0xCC).
    if (marker >= 0xc9 && marker <= 0xcf) return false;
    at += length;
    if (marker != 0xda) continue;
    if (++scans > kMostJpegScans) return false;
    // The scan's coded data: a 0xFF in it is followed by 0 (a stuffed byte)
    // or a restart marker; any other marker ends it.
    for (;;) {
      if (!nextMarker(at)) return false;
      if (data[at] != 0x00 && !(data[at] >= 0xd0 && data[at] <= 0xd7)) {
        --at;  // back on the 0xFF, for the loop's next marker
        break;
      }
      ++at;
    }
  }
  return false;  // no end marker
}

// The markers walked and the header read (after jpeg_mem_src): a JPEG whose
// coding, scans or declared size no decoding of ours takes is refused here,
// before any of its data is decoded.
bool jpegHeaderAdmitted(jpeg_decompress_struct& info, const std::string& bytes) {
  return jpegMarkersAdmit(bytes) && jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK &&
         !info.arith_code && info.image_width > 0 && info.image_height > 0 &&
         static_cast<std::uint64_t>(info.image_width) * info.image_height <= kMostDecodedPixels;
}

std::optional<Pixels> decodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct info{};
  JpegError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegSilent;
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (!jpegHeaderAdmitted(info, bytes)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  pixels.resize(static_cast<std::size_t>(width) * height * 4);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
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
  if (width <= 0 || height <= 0) return std::nullopt;
  return Pixels{width, height, std::move(pixels)};
}

// The size a JPEG header declares, without decoding the picture.
std::optional<std::pair<std::uint64_t, std::uint64_t>> jpegHeaderSize(const std::string& bytes) {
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

// --- fitted decoding -------------------------------------------------------

// The size a picture of width x height pixels is fitted into `side` pixels
// on its longer side (never enlarged; at least 1 either way).
std::pair<int, int> fittedSize(int width, int height, int side) {
  const double longer = std::max(width, height);
  if (longer <= side) return {width, height};
  const double factor = side / longer;
  return {static_cast<int>(std::max(1.0, std::round(width * factor))),
          static_cast<int>(std::max(1.0, std::round(height * factor)))};
}

// Which source row or column (of `source`) the fitted one at `at` (of
// `fitted`) shows: nearest neighbour, as scaledTo() picks them.
int sampledAt(int at, int fitted, int source) {
  return static_cast<int>(
      std::min<std::int64_t>(source - 1, static_cast<std::int64_t>(at) * source / fitted));
}

// The fitted picture as it is filled, a source row at a time: each source
// row that a fitted row shows is handed to take() once it is decoded.
struct FittedPixels {
  FittedPixels(int sourceWidth, int sourceHeight, int width, int height)
      : sourceWidth(sourceWidth),
        sourceHeight(sourceHeight),
        width(width),
        height(height),
        rgba(static_cast<std::size_t>(width) * height * 4) {
    columns.reserve(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) columns.push_back(sampledAt(x, width, sourceWidth));
  }
  // The fitted row that shows source row y, or -1 (the fitted rows' source
  // rows grow with them, a distinct one each).
  int fittedRowOf(int y) const {
    const int guess = static_cast<int>(static_cast<std::int64_t>(y) * height / sourceHeight);
    for (int row = std::max(0, guess - 1); row <= std::min(height - 1, guess + 1); ++row) {
      if (sampledAt(row, height, sourceHeight) == y) return row;
    }
    return -1;
  }
  // Copies the fitted row's pixels out of a source row of `channels` bytes
  // a pixel (RGB or RGBA), those whose column `wanted` says.
  template <typename Wanted>
  void take(int row, const std::uint8_t* source, int channels, Wanted wanted) {
    std::uint8_t* out = rgba.data() + static_cast<std::size_t>(row) * width * 4;
    for (int x = 0; x < width; ++x, out += 4) {
      const int column = columns[static_cast<std::size_t>(x)];
      if (!wanted(column)) continue;
      const std::uint8_t* in = source + static_cast<std::size_t>(column) * channels;
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = channels == 4 ? in[3] : 255;
    }
  }

  int sourceWidth, sourceHeight, width, height;
  std::vector<int> columns;
  std::vector<std::uint8_t> rgba;
};

// What every decoding holds besides its rows and coefficients: the
// libraries' tables, pools and stream state.
constexpr std::size_t kDecodingOverhead = 4u << 20;

// One fitted decoding's state, outside the function that may jump out of
// the library (a longjmp skips no destructor and leaves these values as
// they were last written).
struct FitState {
  std::optional<FittedPixels> pixels;
  std::vector<std::uint8_t> row;
  DecodingBudget::Share share;
  int width = 0, height = 0;
  bool busy = false;
  bool overMemory = false;
  int admittedSide = 0;
};

// The largest side below `side` whose decoding needs at most
// kMostDecodingBytes (`bytesAt` grows with the side), or 0.
template <typename BytesAt>
[[gnu::noinline]] int largestAdmittedSide(int side, BytesAt bytesAt) {
  int admitted = 0, over = side;
  while (over - admitted > 1) {
    const int middle = admitted + (over - admitted) / 2;
    if (bytesAt(middle) <= kMostDecodingBytes)
      admitted = middle;
    else
      over = middle;
  }
  return admitted;
}

std::atomic<long> decodingsStarted{0};

// The budget's share for a decoding at `side` that needs `bytes`
// (`bytesAt(side)`); false when refused: `overMemory`, with the largest side
// the bound admits, when the decoding alone would need more than
// kMostDecodingBytes, `busy` when only the budget stood in the way.
template <typename BytesAt>
bool takeShare(FitState& state, std::size_t bytes, int side, BytesAt bytesAt) {
  if (bytes > kMostDecodingBytes) {
    state.overMemory = true;
    state.admittedSide = largestAdmittedSide(side, bytesAt);
    return false;
  }
  state.share = DecodingBudget::process().take(bytes, DecodingBudget::kMostWait);
  state.busy = !state.share;
  if (!state.busy) ++decodingsStarted;
  return !state.busy;
}

// PNG: read with the transformations the simplified reader applies for
// 8-bit RGBA (fromData's), so the pixels are the ones a whole decoding
// gives, but a row at a time.
struct PngSource {
  const std::string& bytes;
  std::size_t at = 0;
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->bytes.size() - source->at < length) png_error(png, "the data ends early");
  std::memcpy(out, source->bytes.data() + source->at, length);
  source->at += length;
}

[[noreturn]] void pngFail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void pngQuiet(png_structp, png_const_charp) {}

// The chunks a picture's pixels need are the critical ones and those of its
// transparency and colour (tRNS, gAMA, sRGB, cHRM, sBIT): every other one,
// texts (tEXt, zTXt, iTXt) and a colour profile (iCCP) included, is passed
// over unread, never inflated nor given the room its length asks for. No
// chunk may ask for more room than the file has bytes.
void skipUnneededChunks(png_structp png, std::size_t fileBytes) {
  static const png_byte kSkipped[] =
      "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0hIST\0pCAL\0sCAL\0tIME\0oFFs\0pHYs\0bKGD";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped,
                              static_cast<int>(sizeof kSkipped / 5));
  png_set_chunk_cache_max(png, 32);
  png_set_chunk_malloc_max(png, std::max<png_alloc_size_t>(fileBytes, 1));
}

struct PngReader {
  explicit PngReader(const std::string& bytes) : source{bytes} {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (png) info = png_create_info_struct(png);
    if (info) skipUnneededChunks(png, bytes.size());
  }
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  PngSource source;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

// `side` 0: the whole picture (fromData's, for the client's own bytes),
// bounded by kMostDecodedPixels alone and outside the budget.
bool readFittedPng(PngReader& reader, FitState& state, int side) {
  png_structp png = reader.png;
  png_infop info = reader.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &reader.source, pngRead);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const bool whole = side == 0;
  if (width == 0 || height == 0 ||
      (whole && static_cast<std::uint64_t>(width) * height > kMostDecodedPixels) ||
      (!whole &&
       (static_cast<std::uint64_t>(width) * height > kMostFittedPngPixels ||
        static_cast<std::uint64_t>(png_get_rowbytes(png, info)) * height > kMostFittedPngBytes))) {
    return false;
  }
  const int fitInto = whole ? static_cast<int>(std::max(width, height)) : side;
  const int colorType = png_get_color_type(png, info);
  const bool sixteen = png_get_bit_depth(png, info) == 16;
  const bool alpha =
      (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  // A 16-bit file without a gamma of its own is taken as linear, an 8-bit
  // one as sRGB; the pixels come out 8-bit sRGB, alpha not premultiplied.
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, sixteen ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
  if (sixteen) png_set_scale_16(png);
  if (!alpha) png_set_add_alpha(png, 255, PNG_FILLER_AFTER);
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) return false;

  const auto [fittedWidth, fittedHeight] =
      fittedSize(static_cast<int>(width), static_cast<int>(height), fitInto);
  // The library's rows (the file's own, the one before and the transformed
  // one, at most 8 bytes a pixel each), this one and the fitted picture.
  auto bytesAt = [&](int fittedSide) {
    const auto [w, h] = fittedSize(static_cast<int>(width), static_cast<int>(height), fittedSide);
    return static_cast<std::size_t>(width) * 32 + static_cast<std::size_t>(w) * h * 4 +
           kDecodingOverhead;
  };
  if (!whole && !takeShare(state, bytesAt(side), side, bytesAt)) return false;
  state.width = static_cast<int>(width);
  state.height = static_cast<int>(height);
  state.pixels.emplace(state.width, state.height, fittedWidth, fittedHeight);
  state.row.resize(static_cast<std::size_t>(width) * 4);
  // An interlaced picture comes in seven passes, each filling its own pixels
  // of some rows: a fitted pixel is taken in the pass that holds it.
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < state.height; ++y) {
      png_read_row(png, state.row.data(), nullptr);
      const int row = state.pixels->fittedRowOf(y);
      if (row < 0) continue;
      if (passes == 1) {
        state.pixels->take(row, state.row.data(), 4, [](int) { return true; });
      } else if (PNG_ROW_IN_INTERLACE_PASS(y, pass)) {
        state.pixels->take(row, state.row.data(), 4,
                           [pass](int x) { return PNG_COL_IN_INTERLACE_PASS(x, pass) != 0; });
      }
    }
  }
  return true;
}

// JPEG: decoded at the smallest of the library's scales (an eighth to the
// whole, in eighths) that still fills the fitted size. Warnings that the
// data is cut short or wrongly coded refuse the picture (the library would
// go on with grey), as does a scan past kMostJpegScans.
void jpegRefuseCorruption(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
      (*info->err->error_exit)(info);
      break;
    default:
      break;
  }
}

void jpegScanLimit(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->input_scan_number > kMostJpegScans) (*common->err->error_exit)(common);
}

struct JpegReader {
  JpegReader() {
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegRefuseCorruption;
    progress.progress_monitor = jpegScanLimit;
  }
  ~JpegReader() { jpeg_destroy_decompress(&info); }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
  jpeg_decompress_struct info{};
  JpegError err{};
  jpeg_progress_mgr progress{};
};

bool readFittedJpeg(JpegReader& reader, FitState& state, const std::string& bytes, int side) {
  jpeg_decompress_struct& info = reader.info;
  if (setjmp(reader.err.jump)) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (!jpegHeaderAdmitted(info, bytes)) return false;
  const int width = static_cast<int>(info.image_width);
  const int height = static_cast<int>(info.image_height);
  info.out_color_space = JCS_RGB;
  // A picture of several scans keeps all its coefficients (a block of 64
  // two-byte ones for every 8 x 8 samples), whatever the size decoded.
  std::size_t coefficients = 0;
  if (jpeg_has_multiple_scans(&info)) {
    for (int c = 0; c < info.num_components; ++c) {
      const jpeg_component_info& component = info.comp_info[c];
      const std::size_t across = (component.width_in_blocks + component.h_samp_factor - 1) /
                                 component.h_samp_factor * component.h_samp_factor;
      const std::size_t down = (component.height_in_blocks + component.v_samp_factor - 1) /
                               component.v_samp_factor * component.v_samp_factor;
      coefficients += across * down * sizeof(JBLOCK);
    }
  }
  // The library's scale set for a fitted side, and what its decoding needs:
  // rows at the decoded size, the fitted picture and the coefficients.
  auto bytesAt = [&](int fittedSide) {
    const auto [w, h] = fittedSize(width, height, fittedSide);
    info.scale_denom = 8;
    for (unsigned eighths = 1; eighths <= 8; ++eighths) {
      info.scale_num = eighths;
      jpeg_calc_output_dimensions(&info);
      if (info.output_width >= static_cast<JDIMENSION>(w) &&
          info.output_height >= static_cast<JDIMENSION>(h)) {
        break;
      }
    }
    return static_cast<std::size_t>(info.output_width) * 256 + static_cast<std::size_t>(w) * h * 4 +
           kDecodingOverhead + coefficients;
  };
  const auto [fittedWidth, fittedHeight] = fittedSize(width, height, side);
  // Sets the library's scale for `side` too (a refused decoding's search
  // changes it, but nothing is decoded then).
  const std::size_t bytesNeeded = bytesAt(side);
  if (!takeShare(state, bytesNeeded, side, bytesAt)) return false;
  // The library's own pools may not grow past the share.
  info.mem->max_memory_to_use = static_cast<long>(bytesNeeded);
  info.progress = &reader.progress;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) return false;
  state.width = width;
  state.height = height;
  state.pixels.emplace(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                       fittedWidth, fittedHeight);
  state.row.resize(static_cast<std::size_t>(info.output_width) * 3);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {state.row.data()};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) return false;
    const int row = state.pixels->fittedRowOf(y);
    if (row >= 0) state.pixels->take(row, state.row.data(), 3, [](int) { return true; });
  }
  jpeg_finish_decompress(&info);
  return true;
}

// The size a PNG's header declares, once the chunks before its pixels have
// been read (or passed over) without error.
std::optional<std::pair<std::uint64_t, std::uint64_t>> pngHeaderSize(PngReader& reader) {
  if (setjmp(png_jmpbuf(reader.png))) return std::nullopt;
  png_set_read_fn(reader.png, &reader.source, pngRead);
  png_read_info(reader.png, reader.info);
  return std::pair<std::uint64_t, std::uint64_t>{png_get_image_width(reader.png, reader.info),
                                                 png_get_image_height(reader.png, reader.info)};
}

}  // namespace

std::optional<std::pair<std::uint64_t, std::uint64_t>> declaredPixelSize(const std::string& bytes) {
  switch (decodedKind(bytes)) {
    case PictureKind::Png: {
      PngReader reader(bytes);
      return reader.info ? pngHeaderSize(reader) : std::nullopt;
    }
    case PictureKind::Jpeg:
      return jpegHeaderSize(bytes);
    default:
      return std::nullopt;
  }
}

std::optional<Pixels> decodeWhole(const std::string& bytes) {
  switch (decodedKind(bytes)) {
    case PictureKind::Png: {
      PngReader reader(bytes);
      FitState state;
      if (!reader.info || !readFittedPng(reader, state, 0) || !state.pixels) return std::nullopt;
      return Pixels{state.pixels->width, state.pixels->height, std::move(state.pixels->rgba)};
    }
    case PictureKind::Jpeg:
      return decodeJpeg(bytes);
    default:
      return std::nullopt;
  }
}

Fitted decodeFitted(const std::string& bytes, int side) {
  FitState state;
  bool read = false;
  if (side > 0) {
    switch (decodedKind(bytes)) {
      case PictureKind::Png: {
        PngReader reader(bytes);
        read = reader.info && readFittedPng(reader, state, side);
        break;
      }
      case PictureKind::Jpeg: {
        JpegReader reader;
        read = readFittedJpeg(reader, state, bytes, side);
        break;
      }
      default:
        break;
    }
  }
  Fitted fitted;
  fitted.busy = state.busy;
  fitted.overMemory = state.overMemory;
  fitted.admittedSide = state.admittedSide;
  if (!read || !state.pixels) return fitted;
  fitted.pixels = Pixels{state.pixels->width, state.pixels->height, std::move(state.pixels->rgba)};
  fitted.width = state.width;
  fitted.height = state.height;
  return fitted;
}

long fittedDecodingsStarted() {
  return decodingsStarted.load();
}

}  // namespace images
