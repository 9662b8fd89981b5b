/*
 * Encodes and strictly decodes standard Base64 through OpenSSL's block functions, working in
 * slices that keep each call's int length small. Encoding sizes the output once and appends slice
 * by slice. Decoding first checks length, padding and alphabet itself, then lets OpenSSL decode
 * and trims the bytes that the padding stood for.
 */
#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace crypto {
namespace {

bool isAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// EVP_EncodeBlock/EVP_DecodeBlock take int lengths; work in slices well below it.
constexpr std::size_t kSlice = 3 * 4 * 1024 * 1024;  // a multiple of 3 and of 4

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string text;
  base64Append(text, bytes);
  return text;
}

void base64Append(std::string& text, std::string_view bytes) {
  const std::size_t start = text.size();
  // Four characters for each started group of three bytes; for example, 5 bytes give 4 * (7 / 3) =
  // 8 characters.
  text.resize(start + 4 * ((bytes.size() + 2) / 3));
  std::size_t out = start;
  // Every slice except the last is a multiple of 3 bytes, so padding can only appear at the very
  // end of the text.
  for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
    const std::size_t length = std::min(kSlice, bytes.size() - at);
    out += static_cast<std::size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(text.data() + out),
        reinterpret_cast<const unsigned char*>(bytes.data() + at), static_cast<int>(length)));
  }
  text.resize(out);
}

std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    ++padding;
    if (text[text.size() - 2] == '=') ++padding;
  }
  // Every character before the final padding must be in the alphabet, so an "=" anywhere else is
  // rejected.
  for (std::size_t i = 0; i + padding < text.size(); ++i) {
    if (!isAlphabet(text[i])) return std::nullopt;
  }
  std::string bytes(3 * (text.size() / 4), '\0');
  std::size_t out = 0;
  for (std::size_t at = 0; at < text.size(); at += kSlice) {
    const std::size_t length = std::min(kSlice, text.size() - at);
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data() + out),
                                  reinterpret_cast<const unsigned char*>(text.data() + at),
                                  static_cast<int>(length));
    if (n < 0) return std::nullopt;
    out += static_cast<std::size_t>(n);
  }
  // EVP_DecodeBlock writes the zero bytes that the padding stands for.
  bytes.resize(out - padding);
  return bytes;
}

}  // namespace crypto
