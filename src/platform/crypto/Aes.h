#pragma once
// AES-128 in CBC mode with PKCS#7 padding (OpenSSL EVP). Stateless and
// callable from any thread.
#include <optional>
#include <string>
#include <string_view>

namespace crypto {

inline constexpr std::size_t kAes128KeySize = 16;
inline constexpr std::size_t kAesBlockSize = 16;

// Enciphers `plain`; the result is always a whole number of blocks, one to
// sixteen padding bytes longer than the input. Absent when the key or IV is
// not exactly 16 bytes or the cipher reports a failure.
std::optional<std::string> aes128CbcEncrypt(std::string_view plain, std::string_view key,
                                            std::string_view iv);

// Deciphers `cipher` and checks and strips its PKCS#7 padding. Absent for a
// length that is not a positive multiple of 16, bad padding, or a key or IV
// that is not exactly 16 bytes.
std::optional<std::string> aes128CbcDecrypt(std::string_view cipher, std::string_view key,
                                            std::string_view iv);

// The same, deciphering `data` where it stands (no second buffer): true when
// it now holds the plain bytes; false in the cases above, leaving `data`
// unspecified. Needs room for one block past the end; a string with that
// spare capacity is never moved.
bool aes128CbcDecryptInPlace(std::string& data, std::string_view key, std::string_view iv);

}  // namespace crypto
