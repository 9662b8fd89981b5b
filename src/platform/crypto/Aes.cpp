#include "platform/crypto/Aes.h"

#include <openssl/evp.h>

#include <memory>

namespace crypto {
namespace {

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Runs the cipher over `input` into `out`, which has room for the input and one
// more block; `out` may be `input.data()` itself (never a part-overlapping
// buffer). Returns the number of bytes written, or absent.
std::optional<std::size_t> run(std::string_view input, char* out, std::string_view key,
                               std::string_view iv, bool encrypt) {
  if (key.size() != kAes128KeySize || iv.size() != kAesBlockSize) return std::nullopt;
  // EVP takes int lengths.
  if (input.size() > static_cast<std::size_t>(INT32_MAX) - 2 * kAesBlockSize) return std::nullopt;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv),
                        encrypt ? 1 : 0) != 1) {
    return std::nullopt;
  }
  auto* to = reinterpret_cast<unsigned char*>(out);
  int written = 0;
  if (EVP_CipherUpdate(context.get(), to, &written, bytes(input), static_cast<int>(input.size())) !=
      1) {
    return std::nullopt;
  }
  int last = 0;
  if (EVP_CipherFinal_ex(context.get(), to + written, &last) != 1) return std::nullopt;
  return static_cast<std::size_t>(written) + static_cast<std::size_t>(last);
}

std::optional<std::string> runCopy(std::string_view input, std::string_view key,
                                   std::string_view iv, bool encrypt) {
  std::string output(input.size() + kAesBlockSize, '\0');
  const auto written = run(input, output.data(), key, iv, encrypt);
  if (!written) return std::nullopt;
  output.resize(*written);
  return output;
}

bool isWholeBlocks(std::string_view cipher) {
  return !cipher.empty() && cipher.size() % kAesBlockSize == 0;
}

}  // namespace

std::optional<std::string> aes128CbcEncrypt(std::string_view plain, std::string_view key,
                                            std::string_view iv) {
  return runCopy(plain, key, iv, true);
}

std::optional<std::string> aes128CbcDecrypt(std::string_view cipher, std::string_view key,
                                            std::string_view iv) {
  if (!isWholeBlocks(cipher)) return std::nullopt;
  return runCopy(cipher, key, iv, false);
}

bool aes128CbcDecryptInPlace(std::string& data, std::string_view key, std::string_view iv) {
  if (!isWholeBlocks(data)) return false;
  // The plain text is never longer than the cipher text; the block of room
  // that EVP asks for is only ever written past the input when encrypting.
  const std::size_t size = data.size();
  data.resize(size + kAesBlockSize);
  const auto written = run(std::string_view(data.data(), size), data.data(), key, iv, false);
  if (!written) {
    data.resize(size);
    return false;
  }
  data.resize(*written);
  return true;
}

}  // namespace crypto
