#pragma once
// What the IM server makes of the pictures and voices members send: what a
// picture must be before any pixel is read, and which of a message's bytes
// count as its media.
#include <cstdint>
#include <string>

#include "shared/im/ChatRecords.h"

namespace sandbox::immedia {

// A PNG or JPEG by its first bytes.
bool isPicture(const std::string& bytes);
// A picture a receiver can decode: its header's size is read before any
// pixel, and the decoder is never asked for more than a phone camera makes
// (the decoding that makes its thumbnail holds it to tighter bounds).
bool isDecodablePicture(const std::string& bytes);
// A message's media bytes: its picture, the server's thumbnail of it and
// its voice. What a kept media weighs against the media bounds, and what an
// answer carrying the message holds of them.
std::int64_t mediaBytes(const services::ChatMessage& message);

}  // namespace sandbox::immedia
