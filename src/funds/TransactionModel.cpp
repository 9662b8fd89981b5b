/*
 * A fund-flow row is copied from an answer object by key. Three static lookups turn its raw values
 * into the kind label, the state label, and whether a tap opens the row's project. A null value is
 * read as 0 in each lookup.
 */
#include "funds/TransactionModel.h"

namespace haldren {

void TransactionModel::setValuesForKeysWithDictionary(const sys::Value& row) {
  // A row that is not an object leaves every field as it was.
  if (!row.is_object()) return;
  for (auto [key, field] : {std::pair{"orderType", &orderType}, std::pair{"orderTime", &orderTime},
                            std::pair{"amount", &amount}, std::pair{"projectType", &projectType},
                            std::pair{"projectId", &projectId}, std::pair{"sts", &sts}}) {
    // Each pair links a key to the member it fills. A key missing from the row leaves that member
    // unchanged, so refilling a model does not clear it.
    if (const sys::Value* value = sys::find(row, key)) *field = *value;
  }
}

std::string TransactionModel::kindText(const sys::Value& orderType) {
  static const char* const kinds[] = {"充值",     "提现", "付息", "收息", "支付本金",
                                      "获得本金", "冻结", "解冻", "投资", "接收",
                                      "转出",     "转入", "扣费"};
  if (orderType.is_null()) return "其他";
  const int kind = sys::intValue(orderType);
  // Kinds are 1-based: 1 gives "充值" and 13 gives "扣费". Anything else, including 0, falls back to
  // "其他".
  return kind >= 1 && kind <= 13 ? kinds[kind - 1] : "其他";
}

std::string TransactionModel::stateText(const sys::Value& sts) {
  // The cases compare against the character codes 48 and 50. A null state reads as 0, which
  // matches neither, so it shows "成功".
  switch (sts.is_null() ? 0 : sys::intValue(sts)) {
    case '0':
      return "失败";
    case '2':
      return "处理中";
    default:
      return "成功";
  }
}

bool TransactionModel::opensProject(const sys::Value& orderType) {
  // A null kind reads as 0, which is not excluded, so such a row still opens a project.
  switch (orderType.is_null() ? 0 : sys::intValue(orderType)) {
    case 1:
    case 2:
    case 10:
    case 11:
    case 12:
      return false;
    default:
      return true;
  }
}

}  // namespace haldren
