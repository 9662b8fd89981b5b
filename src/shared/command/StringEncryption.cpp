/*
 * Passes command bodies through AES-128-CBC from the platform crypto library, one library call per
 * method, keeping nothing between calls.
 */
#include "shared/command/StringEncryption.h"

#include "platform/crypto/Aes.h"

namespace haldren {

std::optional<std::string> StringEncryption::encrypt(std::string_view data, std::string_view key,
                                                     std::string_view iv) const {
  return crypto::aes128CbcEncrypt(data, key, iv);
}

std::optional<std::string> StringEncryption::decrypt(std::string_view data, std::string_view key,
                                                     std::string_view iv) const {
  return crypto::aes128CbcDecrypt(data, key, iv);
}

std::optional<std::string> StringEncryption::decryptInPlace(std::string data, std::string_view key,
                                                            std::string_view iv) const {
  // The function receives its own copy of the string, deciphers it in place and hands it back on
  // success. On failure nothing of it is returned.
  if (!decryptBuffer(data, key, iv)) return std::nullopt;
  return data;
}

bool StringEncryption::decryptBuffer(std::string& buffer, std::string_view key,
                                     std::string_view iv) const {
  return crypto::aes128CbcDecryptInPlace(buffer, key, iv);
}

}  // namespace haldren
