/*
 * Fills an investment record from one server row, copying each of the six known keys that is
 * present and leaving the other fields untouched.
 */
#include "projects/InvestRecordModel.h"

namespace haldren {

void InvestRecordModel::setValuesForKeysWithDictionary(const sys::Value& row) {
  if (!row.is_object()) return;
  const std::pair<const char*, sys::Value*> fields[] = {
      {"amountType", &amountType_}, {"investAmount", &investAmount_},
      {"investTime", &investTime_}, {"userId", &userId_},
      {"userName", &userName_},     {"isZombieAccount", &isZombieAccount_}};
  for (const auto& [key, field] : fields) {
    auto it = row.find(key);
    if (it != row.end()) *field = *it;
  }
}

}  // namespace haldren
