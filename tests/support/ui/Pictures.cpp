#include "support/ui/Pictures.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ui/images/Image.h"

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

std::string deflated(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
            Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

// A compressor of width x height pixels of `components` in `space`, on the
// library's defaults, writing to memory.
struct JpegWriter {
  JpegWriter(int width, int height, int components, J_COLOR_SPACE space) {
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
  }
  ~JpegWriter() {
    jpeg_destroy_compress(&info);
    std::free(buffer);
  }
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;
  std::string finish() {
    jpeg_finish_compress(&info);
    return std::string(reinterpret_cast<const char*>(buffer), size);
  }
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// A JPEG of width x height pixels of one colour (90, 140, 200), with `grain`
// levels of noise either way in each channel, encoded a row at a time after
// `configure` has set what it wants on the defaults.
template <typename Configure>
std::string encodedJpeg(int width, int height, int quality, int grain, Configure configure) {
  JpegWriter writer(width, height, 3, JCS_RGB);
  jpeg_compress_struct& info = writer.info;
  jpeg_set_quality(&info, quality, TRUE);
  configure(info);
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
  return writer.finish();
}

// `count` progressive scans of component `c`'s AC coefficients: bands of
// the 63, each a first pass at a reduced precision and its refinements,
// up to 63 bands of 11 scans.
void acScans(std::vector<jpeg_scan_info>& script, int c, int count) {
  count = std::clamp(count, 1, 63 * 11);
  const int bands = std::min(count, 63);
  const int refinements = count - bands;
  for (int band = 0; band < bands; ++band) {
    const int first = 1 + band * 63 / bands;
    const int last = (band + 1) * 63 / bands;
    const int mine = refinements / bands + (band < refinements % bands ? 1 : 0);
    jpeg_scan_info scan{};
    scan.comps_in_scan = 1;
    scan.component_index[0] = c;
    scan.Ss = first;
    scan.Se = last;
    scan.Ah = 0;
    scan.Al = mine;
    script.push_back(scan);
    for (int bit = mine; bit > 0; --bit) {
      scan.Ah = bit;
      scan.Al = bit - 1;
      script.push_back(scan);
    }
  }
}

// Rows of zero coefficient blocks, all one row, for a compressor that writes
// coefficients it is given.
struct ZeroBlocks {
  std::vector<JCOEF> row;  // DCTSIZE2 a block
  std::vector<JBLOCKROW> rows;
};

JBLOCKARRAY zeroBlockRows(j_common_ptr info, jvirt_barray_ptr, JDIMENSION, JDIMENSION count,
                          boolean) {
  auto* zeros = static_cast<ZeroBlocks*>(info->client_data);
  zeros->rows.assign(count, reinterpret_cast<JBLOCKROW>(zeros->row.data()));
  return zeros->rows.data();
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
  return encodedJpeg(width, height, quality, grain, [](jpeg_compress_struct&) {});
}

std::string pngWithTextChunkDeclaring(std::uint32_t declaredBytes) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBigEndian32(header, 1);
  putBigEndian32(header, 1);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
  pngChunk(png, "IHDR", header);
  // The chunk's length says `declaredBytes`; what follows is its start only:
  // the keyword, the compression method and the head of a deflate stream of
  // a long text.
  putBigEndian32(png, declaredBytes);
  png += "zTXt";
  png += std::string("Comment\0\0", 9);
  png += deflated(std::string(1 << 20, 'a')).substr(0, 16);
  return png;
}

std::string pngWithTextChunks(int count, std::size_t inflatedBytesEach) {
  const std::string whole = Image::filled({64, 64}, 90, 140, 200)->pngData();
  // After the signature and the header chunk (8 + 25 bytes) come the texts.
  constexpr std::size_t kAfterHeader = 33;
  std::string text = std::string("Comment\0\0", 9);
  // Compressed a megabyte at a time, never held whole.
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  const std::string piece(std::min<std::size_t>(inflatedBytesEach, 1 << 20), 'a');
  std::vector<Bytef> buffer(64 * 1024);
  for (std::size_t left = inflatedBytesEach;;) {
    const std::size_t now = std::min(left, piece.size());
    left -= now;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(now);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, flush);
      text.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
    if (left == 0) break;
  }
  deflateEnd(&stream);
  std::string out = whole.substr(0, kAfterHeader);
  for (int i = 0; i < count; ++i) pngChunk(out, "zTXt", text);
  return out + whole.substr(kAfterHeader);
}

std::string arithmeticJpeg(int width, int height, int scans, bool colour) {
  const int components = colour ? 3 : 1;
  std::vector<jpeg_scan_info> script;
  if (scans > 1) {
    // The DC of every component in one scan, then the AC scans shared out
    // among the components.
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int c = 0; c < components; ++c) dc.component_index[c] = c;
    script.push_back(dc);
    const int ac = std::max(scans - 1, components);
    for (int c = 0; c < components; ++c) {
      const int mine = ac / components + (c < ac % components ? 1 : 0);
      acScans(script, c, mine);
    }
  }
  JpegWriter writer(width, height, components, colour ? JCS_YCbCr : JCS_GRAYSCALE);
  jpeg_compress_struct& info = writer.info;
  info.arith_code = TRUE;
  if (!script.empty()) {
    info.scan_info = script.data();
    info.num_scans = static_cast<int>(script.size());
  }
  // The coefficients are written from one row of zero blocks, handed out for
  // every row of every component: mid-grey, no memory for the picture.
  ZeroBlocks zeros;
  zeros.row.resize((static_cast<std::size_t>(width) / 8 + 64) * DCTSIZE2);
  info.client_data = &zeros;
  info.mem->access_virt_barray = zeroBlockRows;
  std::vector<jvirt_barray_ptr> arrays(static_cast<std::size_t>(components),
                                       reinterpret_cast<jvirt_barray_ptr>(&zeros));
  jpeg_write_coefficients(&info, arrays.data());
  return writer.finish();
}

std::string jpegWithoutEndMarker(int width, int height, bool progressive) {
  std::string jpeg = encodedJpeg(width, height, 75, 8, [&](jpeg_compress_struct& info) {
    if (progressive) jpeg_simple_progression(&info);
  });
  jpeg.resize(jpeg.size() - 2);  // "\xff\xd9"
  return jpeg;
}

std::string jpegWithRestarts(int width, int height) {
  return encodedJpeg(width, height, 100, 100,
                     [](jpeg_compress_struct& info) { info.restart_in_rows = 1; });
}

}  // namespace ui::testing
