#pragma once
// Bytes as lower-case hex digits, two per byte: the form digests, salts and
// hashes take in stored records and on the wire.
#include <cstddef>
#include <string>
#include <string_view>

namespace crypto {

std::string lowerHex(const unsigned char* bytes, std::size_t size);
inline std::string lowerHex(std::string_view bytes) {
  return lowerHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace crypto
