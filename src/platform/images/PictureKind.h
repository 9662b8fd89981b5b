#pragma once
// What a picture file is by its first bytes, read before anything else of
// it: the one rule for "is this a picture" on the phone and on the server.
#include <string_view>

namespace images {

enum class PictureKind { None, Png, Jpeg, Gif };

// A file's kind by its signature: PNG's eight bytes, a JPEG's start-of-image
// marker followed by the next marker's 0xFF (FF D8 FF), GIF's six bytes
// ("GIF87a" or "GIF89a"). None for anything else.
PictureKind pictureKind(std::string_view bytes);

// The kind the decoders take bytes for: a PNG by its signature, a JPEG by its
// start-of-image marker alone (FF D8, and one byte more), as the JPEG library
// reads it (it passes over whatever comes before the next marker); None for
// anything else, a GIF included (no decoder here reads one).
PictureKind decodedKind(std::string_view bytes);

}  // namespace images
