// What the subsystems read from answers: fund-flow rows filled into their
// model with their kind label, and server texts unescaped for the moment and
// repayment cells. No input crashes; an unescaped text is always valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "funds/TransactionModel.h"
#include "platform/foundation/Value.h"
#include "shell/GetDeviceIPAdress.h"

namespace {

bool validUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (validUtf8(text)) {
    auto unescaped = haldren::GetDeviceIPAdress::replaceUnicode(text);
    if (unescaped && !validUtf8(*unescaped)) std::abort();
  }
  sys::Value answer = sys::Value::parse(text, nullptr, false);
  if (answer.is_discarded() || !answer.is_array()) return 0;
  for (const auto& row : answer) {
    if (!row.is_object()) continue;
    haldren::TransactionModel model;
    model.setValuesForKeysWithDictionary(row);
    const std::string kind = haldren::TransactionModel::kindText(model.orderType);
    if (kind.empty()) std::abort();
    (void)haldren::TransactionModel::opensProject(model.orderType);
  }
  return 0;
}
