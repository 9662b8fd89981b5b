// What the subsystems read from answers: fund-flow rows filled into their
// model with their kind label, and server texts unescaped for the moment and
// repayment cells. No input crashes; an unescaped text is always valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Utf8.h"
#include "funds/TransactionModel.h"
#include "platform/foundation/Value.h"
#include "shell/utilities/GetDeviceIPAdress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (fuzztext::wellFormed(text)) {
    auto unescaped = haldren::GetDeviceIPAdress::replaceUnicode(text);
    if (unescaped && !fuzztext::wellFormed(*unescaped)) std::abort();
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
