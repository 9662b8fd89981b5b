#pragma once
// Text helpers of the account forms.
//
// Free text a member types (nicknames, real names) travels in commands
// percent-escaped for UTF-8 in the manner of a URL string: every byte outside
// the characters a URL may hold as they are becomes "%XX" (upper-case hex).
// A local stand-in until the platform's percent-escape encoder is in place.
#include <cstddef>
#include <string>
#include <string_view>

namespace haldren {

std::string escapedText(std::string_view text);

// MD5 of the text as 32 upper-case hex digits, the digest most commands
// carry (the lower-case one is GetDeviceIPAdress::md5HexDigest).
std::string upperMd5(std::string_view text);

// The number of characters (code points) of UTF-8 text, as the forms count
// the length of a password.
std::size_t characterCount(std::string_view text);

}  // namespace haldren
