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

std::optional<std::string> run(std::string_view input, std::string_view key, std::string_view iv,
                               bool encrypt) {
  if (key.size() != kAes128KeySize || iv.size() != kAesBlockSize) return std::nullopt;
  // EVP takes int lengths.
  if (input.size() > static_cast<std::size_t>(INT32_MAX) - 2 * kAesBlockSize) return std::nullopt;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return std::nullopt;
  if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv),
                        encrypt ? 1 : 0) != 1) {
    return std::nullopt;
  }
  std::string output(input.size() + kAesBlockSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(output.data());
  int written = 0;
  if (EVP_CipherUpdate(context.get(), out, &written, bytes(input),
                       static_cast<int>(input.size())) != 1) {
    return std::nullopt;
  }
  int last = 0;
  if (EVP_CipherFinal_ex(context.get(), out + written, &last) != 1) return std::nullopt;
  output.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
  return output;
}

}  // namespace

std::optional<std::string> aes128CbcEncrypt(std::string_view plain, std::string_view key,
                                            std::string_view iv) {
  return run(plain, key, iv, true);
}

std::optional<std::string> aes128CbcDecrypt(std::string_view cipher, std::string_view key,
                                            std::string_view iv) {
  if (cipher.empty() || cipher.size() % kAesBlockSize != 0) return std::nullopt;
  return run(cipher, key, iv, false);
}

}  // namespace crypto
