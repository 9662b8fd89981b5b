// What a picture is by its first bytes: the strict kind every check of
// outside bytes asks, and the looser one the decoders take a JPEG by.
#include "platform/images/PictureKind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using images::PictureKind;

struct KindCase {
  const char* what;
  std::string bytes;
  PictureKind kind;
  PictureKind decoded;
};

TEST(PictureKind, BySignature) {
  const std::string png("\x89PNG\r\n\x1a\n", 8);
  const KindCase cases[] = {
      {"a PNG signature", png + "IHDR", PictureKind::Png, PictureKind::Png},
      {"a PNG signature alone", png, PictureKind::Png, PictureKind::Png},
      {"a PNG signature cut short", png.substr(0, 7), PictureKind::None, PictureKind::None},
      {"a PNG's first four bytes, then others", std::string("\x89PNG\r\n\x1a\x00", 8),
       PictureKind::None, PictureKind::None},
      {"a JPEG's start and its next marker", std::string("\xff\xd8\xff\xe0", 4), PictureKind::Jpeg,
       PictureKind::Jpeg},
      // The JPEG library passes over bytes before the next marker: the
      // decoders take these, a check of outside bytes does not.
      {"a JPEG's start, then no marker", std::string("\xff\xd8\x00\xff", 4), PictureKind::None,
       PictureKind::Jpeg},
      {"a JPEG's start alone", std::string("\xff\xd8", 2), PictureKind::None, PictureKind::None},
      {"GIF87a", "GIF87a...", PictureKind::Gif, PictureKind::None},
      {"GIF89a", "GIF89a", PictureKind::Gif, PictureKind::None},
      {"another GIF version", "GIF88a", PictureKind::None, PictureKind::None},
      {"text", "hello, world", PictureKind::None, PictureKind::None},
      {"nothing", "", PictureKind::None, PictureKind::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(images::pictureKind(c.bytes), c.kind) << c.what;
    EXPECT_EQ(images::decodedKind(c.bytes), c.decoded) << c.what;
  }
}

}  // namespace
