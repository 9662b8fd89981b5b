#pragma once
// MD5 (RFC 1321) through OpenSSL EVP. Stateless and callable from any thread.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace crypto {

std::array<std::uint8_t, 16> md5(std::string_view bytes);
// The digest as 32 lower-case hex digits.
std::string md5Hex(std::string_view bytes);

}  // namespace crypto
