#pragma once
// Passwords kept for checking only: a random salt and a slow salted digest
// (PBKDF2-HMAC-SHA256 through OpenSSL), both as lower-case hex, so a stored
// record never holds the password itself. Callable from any thread.
#include <string>
#include <string_view>

namespace crypto {

struct PasswordDigest {
  std::string salt;    // 32 hex digits
  std::string digest;  // 64 hex digits

  // A fresh salt and the digest of `password` under it.
  static PasswordDigest make(std::string_view password);
  // Whether `password` gives `digest` under `salt` (compared in constant time).
  bool matches(std::string_view password) const;
  // The digest of `password` under `salt` (its text's bytes), or "" when the
  // library fails.
  static std::string derive(std::string_view password, std::string_view salt);
};

}  // namespace crypto
