#pragma once
// SHA-256 through OpenSSL EVP. Stateless and callable from any thread.
#include <string>
#include <string_view>

namespace crypto {

// The digest as 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);
// Whether `text` has that form (64 lower-case hex digits).
bool isSha256Hex(std::string_view text);

}  // namespace crypto
