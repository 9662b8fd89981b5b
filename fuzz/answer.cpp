// The whole answer path with the real cipher: the input is a server's JSON
// text; it is enciphered and Base64-encoded as the server sends it, and the
// client's decoding must give exactly what the JSON reader gives for the
// plain text. Garbage bodies must come back absent, never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/crypto/Base64.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Settings.h"
#include "shared/command/StringEncryption.h"
#include "shell/command/PZDataService.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sys::Settings::setCurrent(sys::Settings::forTests());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto& settings = sys::Settings::current();
  auto cipher = haldren::StringEncryption().encrypt(text, settings.commandKey, settings.commandIV);
  if (!cipher) std::abort();
  auto answer = haldren::PZDataService::decodeAnswer(crypto::base64Encode(*cipher));
  auto expected = sys::JsonText::read(text);
  if (answer.has_value() != expected.has_value()) std::abort();
  if (answer && *answer != *expected) std::abort();
  // The raw input as a body (not a valid cipher text, mostly).
  (void)haldren::PZDataService::decodeAnswer(text);
  return 0;
}
