#include "support/ui/Pictures.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ui/Image.h"

// jpeglib needs size_t and FILE declared first.
#include <jpeglib.h>

namespace ui::testing {

namespace {

void putBigEndian16(std::string& out, std::size_t value) {
  out += static_cast<char>((value >> 8) & 0xff);
  out += static_cast<char>(value & 0xff);
}

void putBigEndian32(std::string& out, std::uint32_t value) {
  putBigEndian16(out, value >> 16);
  putBigEndian16(out, value & 0xffff);
}

void jpegSegment(std::string& out, unsigned char marker, const std::string& body) {
  out += '\xff';
  out += static_cast<char>(marker);
  putBigEndian16(out, body.size() + 2);
  out += body;
}

// The bits of an entropy-coded segment, the first one highest: a byte 0xFF
// is followed by 0x00, and the last byte is filled with ones.
class EntropyBits {
 public:
  void put(std::uint32_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit) {
      byte_ = (byte_ << 1) | ((value >> bit) & 1u);
      if (++filled_ == 8) flush();
    }
  }
  std::string done() {
    while (filled_ != 0) put(1, 1);
    return std::move(bytes_);
  }

 private:
  void flush() {
    bytes_ += static_cast<char>(byte_);
    if (byte_ == 0xff) bytes_ += '\0';
    byte_ = 0;
    filled_ = 0;
  }
  std::string bytes_;
  unsigned byte_ = 0;
  int filled_ = 0;
};

// A greyscale JPEG's head up to its first scan: one quantisation table, the
// frame (`frame`: 0xC0 baseline, 0xC2 progressive), a DC table whose only
// code, "0", says "no change", and an AC table of `acSymbols` coded in
// `acBits` bits each, in order.
std::string greyHead(unsigned char frame, std::uint16_t width, std::uint16_t height,
                     const std::string& acSymbols, int acBits) {
  std::string out = "\xff\xd8";
  jpegSegment(out, 0xdb, std::string(1, '\0') + std::string(64, '\1'));
  std::string sof = "\x08";
  putBigEndian16(sof, height);
  putBigEndian16(sof, width);
  sof += std::string("\x01\x01\x11\x00", 4);
  jpegSegment(out, frame, sof);
  std::string dc(17, '\0');
  dc[1] = 1;  // one code of one bit
  jpegSegment(out, 0xc4, dc + std::string(1, '\0'));
  std::string ac(17, '\0');
  ac[0] = 0x10;
  ac[static_cast<std::size_t>(acBits)] = static_cast<char>(acSymbols.size());
  jpegSegment(out, 0xc4, ac + acSymbols);
  return out;
}

// A scan of the one component over coefficients `first` to `last`.
std::string scanHead(int first, int last) {
  std::string out;
  jpegSegment(out, 0xda,
              std::string{'\x01', '\x01', '\x00', static_cast<char>(first), static_cast<char>(last),
                          '\x00'});
  return out;
}

std::size_t blocksOf(std::uint16_t width, std::uint16_t height) {
  return static_cast<std::size_t>((width + 7) / 8) * ((height + 7) / 8);
}

void pngChunk(std::string& out, const char* type, const std::string& data) {
  putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  putBigEndian32(out,
                 static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                  static_cast<uInt>(typed.size()))));
}

// Writes `value` over the `width` bytes at `at`, most significant first.
void overwriteBigEndian(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes[at + static_cast<std::size_t>(i)] =
        static_cast<char>((value >> (8 * (width - 1 - i))) & 0xff);
  }
}

}  // namespace

std::string pngDeclaring(std::uint32_t width, std::uint32_t height) {
  std::string png = Image::filled({1, 1}, 9, 9, 9)->pngData();
  // The header chunk: its type at 12, width at 16, height at 20, checksum
  // (of type and data) at 29.
  overwriteBigEndian(png, 16, width, 4);
  overwriteBigEndian(png, 20, height, 4);
  overwriteBigEndian(
      png, 29,
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)), 4);
  return png;
}

std::string jpegDeclaring(std::uint16_t width, std::uint16_t height) {
  std::string jpeg = Image::filled({8, 8}, 9, 9, 9)->jpegData(0.5);
  const auto frame = jpeg.find("\xff\xc0");
  if (frame == std::string::npos) return {};
  overwriteBigEndian(jpeg, frame + 5, height, 2);
  overwriteBigEndian(jpeg, frame + 7, width, 2);
  return jpeg;
}

std::string greyJpeg(std::uint16_t width, std::uint16_t height, std::size_t scanBytes, bool whole) {
  // The AC table's one code, "0", ends a block: every block is two bits.
  std::string out = greyHead(0xc0, width, height, std::string(1, '\0'), 1);
  out += scanHead(0, 63);
  if (!whole) return out + std::string(scanBytes, '\0');
  EntropyBits bits;
  for (std::size_t block = 0; block < blocksOf(width, height); ++block) bits.put(0, 2);
  return out + bits.done() + "\xff\xd9";
}

std::string progressiveJpeg(std::uint16_t width, std::uint16_t height, int scans) {
  // AC symbols r << 4 for r from 0 to 14: a run of 2^r plus r more bits of
  // empty blocks, coded r in four bits.
  std::string runs;
  for (int r = 0; r <= 14; ++r) runs += static_cast<char>(r << 4);
  std::string out = greyHead(0xc2, width, height, runs, 4);
  const std::size_t blocks = blocksOf(width, height);
  out += scanHead(0, 0);
  EntropyBits dc;
  for (std::size_t block = 0; block < blocks; ++block) dc.put(0, 1);
  out += dc.done();
  for (int scan = 1; scan < scans; ++scan) {
    out += scanHead(1, 63);
    EntropyBits ac;
    for (std::size_t left = blocks; left > 0;) {
      int r = 0;
      while (r < 14 && (std::size_t{2} << r) <= left) ++r;
      const std::size_t run = std::min(left, (std::size_t{2} << r) - 1);
      ac.put(static_cast<std::uint32_t>(r), 4);
      ac.put(static_cast<std::uint32_t>(run - (std::size_t{1} << r)), r);
      left -= run;
    }
    out += ac.done();
  }
  return out + "\xff\xd9";
}

std::string blackPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBigEndian32(header, width);
  putBigEndian32(header, height);
  header += static_cast<char>(bitDepth);
  header += static_cast<char>(colorType);
  header += std::string(3, '\0');  // deflate, adaptive filters, no interlace
  pngChunk(out, "IHDR", header);
  const int samples = colorType == 6 ? 4 : colorType == 4 ? 2 : colorType == 2 ? 3 : 1;
  // Each row: filter 0, then its samples, all 0: compressed a row at a time.
  std::vector<Bytef> row(1 + (static_cast<std::size_t>(width) * samples * bitDepth + 7) / 8, 0);
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  std::string data;
  std::vector<Bytef> buffer(64 * 1024);
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    stream.next_in = row.data();
    stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      data.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  pngChunk(out, "IDAT", data);
  pngChunk(out, "IEND", "");
  return out;
}

std::string cameraJpeg(int width, int height, int quality, int grain) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const int colour[3] = {90, 140, 200};
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
  std::uint32_t noise = 12345;
  while (info.next_scanline < info.image_height) {
    // A row without grain is the same every time: made once.
    for (std::size_t x = 0; x < row.size() && (grain > 0 || info.next_scanline == 0); ++x) {
      int value = colour[x % 3];
      if (grain > 0) {
        noise = noise * 1664525u + 1013904223u;
        value +=
            static_cast<int>((noise >> 16) % static_cast<std::uint32_t>(2 * grain + 1)) - grain;
      }
      row[x] = static_cast<JSAMPLE>(std::clamp(value, 0, 255));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace ui::testing
