#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) through
// OpenSSL. The command answers use a decoder of the client's own with other
// edge rules; this strict decoder serves servers and tools.
#include <optional>
#include <string>
#include <string_view>

namespace crypto {

std::string base64Encode(std::string_view bytes);
// The same text appended to `out`, with no string of its own between.
void base64Append(std::string& out, std::string_view bytes);

// Strict decoding: the length must be a multiple of four, only the standard
// alphabet, "=" only as one or two final characters. Absent otherwise.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace crypto
