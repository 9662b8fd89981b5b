#pragma once
// Text helpers of the account forms, and the texts several of them show.
#include <cstddef>
#include <string>
#include <string_view>

namespace haldren {

// What a form shows when the SMS verification code is not the one sent
// (registration, the SMS steps, a new number, a forgotten password).
inline constexpr const char* kWrongCodeText = "验证码不正确";

// MD5 of the text as 32 upper-case hex digits, the digest most commands
// carry (the lower-case one is GetDeviceIPAdress::md5HexDigest).
std::string upperMd5(std::string_view text);

// The number of characters (code points) of UTF-8 text, as the forms count
// the length of a password.
std::size_t characterCount(std::string_view text);

// The one rule of payment passwords, wherever one is set, changed, reset or
// given: exactly six digits 0-9 (the pop-ups that take one accept nothing
// else, so a password set any other way could never be used).
bool isPayPassword(std::string_view text);

}  // namespace haldren
