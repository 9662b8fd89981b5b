/*
 * Turns RGBA pixels into PNG bytes through libpng's simplified write API, and into JPEG bytes
 * through libjpeg writing into a memory buffer. Either encoder returns an empty string when it
 * fails, so callers test for emptiness. On the JPEG path, libjpeg's error exit becomes a longjmp
 * back into encodeJpeg, which then destroys the compressor and frees the buffer before returning.
 */
#include "platform/images/PictureEncoding.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// jpeglib needs size_t and FILE declared first.
#include <jpeglib.h>

namespace images {

namespace {

// mgr must stay the first member: libjpeg hands back only info->err, and jpegWriteFailed casts
// that pointer to the whole struct to reach jump.
struct JpegWriteError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process; it must not return, so it
// jumps to the setjmp in encodeJpeg.
void jpegWriteFailed(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegWriteError*>(info->err);
  std::longjmp(err->jump, 1);
}

// Drops warnings and trace messages instead of letting libjpeg print them.
void jpegWriteSilent(j_common_ptr, int) {}

}  // namespace

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call, with a null buffer, only measures: libpng puts the needed byte count in size.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return {};
  // The second call sets size to the bytes actually written, which may be fewer than the measured
  // bound.
  out.resize(size);
  return out;
}

std::string encodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgba,
                       double quality) {
  jpeg_compress_struct info{};
  JpegWriteError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegWriteFailed;
  err.mgr.emit_message = jpegWriteSilent;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // Example: 0.85 gives 85, 1.7 clamps to 100, and 0 gives 0, which is raised to 1.
  int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
  jpeg_set_quality(&info, std::max(q, 1), TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    std::size_t y = info.next_scanline;
    for (int x = 0; x < width; ++x) {
      // The source steps 4 bytes per pixel and the row 3, because alpha is spent here. Example:
      // (255, 0, 0, 128) gives a ≈ 0.502, so red stays 255 and green and blue become 127.
      std::size_t o = (y * width + x) * 4;
      // Transparent pixels over white, as the platform flattens them.
      double a = rgba[o + 3] / 255.0;
      for (int c = 0; c < 3; ++c)
        row[x * 3 + c] = static_cast<std::uint8_t>(std::lround(rgba[o + c] * a + 255 * (1 - a)));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // The bytes are copied out before the compressor is destroyed, and the malloc'd buffer is then
  // released with free.
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

}  // namespace images
