// The answer path as the client takes it: Base64 (the client's own decoder),
// the AES-128-CBC decipher under the command key, the JSON reader. Compared
// with a second way: the client's Base64 decoder against a reference written
// from its rules, and every answer that decodes written back (JSON, cipher,
// standard Base64) and decoded again to the same value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "platform/foundation/JsonText.h"
#include "shell/Base64.h"
#include "shell/PZDataService.h"
#include "shell/StringEncryption.h"

namespace {

int alphabetValue(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The decoder's rules, read literally: any non-ASCII character gives no
// bytes; characters outside the alphabet are skipped; the first "=" ends the
// text, a group of three values giving two bytes and of two values one; an
// unfinished group at the end is dropped.
std::string referenceDecode(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return {};
  }
  std::string out;
  int values[4];
  int count = 0;
  auto flush = [&](int n) {
    const unsigned group = (static_cast<unsigned>(values[0]) << 18) |
                           (static_cast<unsigned>(n > 1 ? values[1] : 0) << 12) |
                           (static_cast<unsigned>(n > 2 ? values[2] : 0) << 6) |
                           static_cast<unsigned>(n > 3 ? values[3] : 0);
    if (n >= 2) out.push_back(static_cast<char>((group >> 16) & 0xFF));
    if (n >= 3) out.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (n >= 4) out.push_back(static_cast<char>(group & 0xFF));
  };
  for (unsigned char c : text) {
    if (c == '=') {
      flush(count);
      return out;
    }
    const int v = alphabetValue(c);
    if (v < 0) continue;
    values[count++] = v;
    if (count == 4) {
      flush(4);
      count = 0;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& settings = fuzz::settings();
  const auto body = fuzz::text(data, size);

  fuzz::expect(haldren::Base64::dataWithBase64EncodedString(body) == referenceDecode(body),
               "the answer decoder differs from its written rules");

  const auto answer = haldren::PZDataService::decodeAnswer(body);
  if (!answer) return 0;
  const auto json = sys::JsonText::writeCompact(*answer);
  fuzz::expect(json.has_value(), "a decoded answer cannot be written back");
  const auto cipher =
      haldren::StringEncryption().encrypt(*json, settings.commandKey, settings.commandIV);
  fuzz::expect(cipher.has_value(), "a decoded answer cannot be enciphered");
  const auto again =
      haldren::PZDataService::decodeAnswer(haldren::Base64::base64EncodedString(*cipher));
  fuzz::expect(again && *again == *answer, "an answer written back decodes differently");
  return 0;
}
