#pragma once
// What the IM server makes of the pictures and voices members send: what a
// picture must be before any pixel is read, whether it is taken, which of a
// message's bytes count as its media, which requests carry media, and where
// their files are kept.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/imwire/ChatRecords.h"

namespace sandbox {

class ImMedia {
 public:
  // A PNG or JPEG by its first bytes.
  static bool isPicture(const std::string& bytes);
  // A picture a receiver can decode: its header's size is read before any
  // pixel, and the decoder is never asked for more than a phone camera makes
  // (the decoding that makes its thumbnail holds it to tighter bounds).
  static bool isDecodablePicture(const std::string& bytes);
  // A message's media bytes: its picture, the server's thumbnail of it and
  // its voice. What a kept media weighs against the media bounds, and what
  // an answer carrying the message holds of them.
  static std::int64_t mediaBytes(const services::ChatMessage& message);
  // The folder of the pictures' and voices' files kept beside the store
  // `storeFile` ("<store>-media").
  static std::filesystem::path mediaFolderOf(const std::filesystem::path& storeFile);
  // Whether an IM call's body (`path`: its request's path) carries media (a
  // picture, a voice, an avatar), or its answer does (an avatar fetched):
  // read in the connection loop's thread to pick the request's lane, so a
  // scan of the bytes rather than a parse.
  static bool carriesMedia(std::string_view path, std::string_view body);
  // What the IM server makes of a picture from outside: taken when it is a
  // PNG or JPEG a phone could have sent that decodes, bounded, into a
  // thumbnail; busy when only the decodings under way stood in its way.
  enum class PictureVerdict { Taken, Refused, Busy };
  static PictureVerdict judgePicture(const std::string& bytes);
};

}  // namespace sandbox
