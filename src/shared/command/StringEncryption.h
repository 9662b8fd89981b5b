#pragma once
// The command body cipher: AES-128-CBC with PKCS#7 padding under the command
// key and IV (both 16-character texts taken as their UTF-8 bytes). Holds no
// state; the command client makes a fresh one for every request and answer.
#include <optional>
#include <string>
#include <string_view>

namespace haldren {

class StringEncryption {
 public:
  // The enciphered bytes, or absent when the cipher fails (a key or IV that
  // is not 16 bytes included).
  std::optional<std::string> encrypt(std::string_view data, std::string_view key,
                                     std::string_view iv) const;
  // The plain bytes, or absent when `data` is not a whole number of blocks or
  // its padding is not valid under this key and IV.
  std::optional<std::string> decrypt(std::string_view data, std::string_view key,
                                     std::string_view iv) const;
  // The same, deciphering the bytes where they stand and handing them back
  // (no second buffer).
  std::optional<std::string> decryptInPlace(std::string data, std::string_view key,
                                            std::string_view iv) const;
  // The same on a buffer that the caller keeps and reuses: true with the plain
  // bytes in `buffer`, or false (its bytes then unspecified).
  bool decryptBuffer(std::string& buffer, std::string_view key, std::string_view iv) const;
};

}  // namespace haldren
