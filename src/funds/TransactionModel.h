#pragma once
// One row of the fund flow, filled from an answer row by key (other keys are
// ignored): the kind of movement, its time, amount and project.
#include <string>

#include "platform/foundation/Value.h"

namespace haldren {

struct TransactionModel {
  sys::Value orderType;    // kind, 1 to 13
  sys::Value orderTime;    // "yyyy-MM-dd HH:mm:ss"
  sys::Value amount;       // as sent
  sys::Value projectType;  // product line
  sys::Value projectId;

  void setValuesForKeysWithDictionary(const sys::Value& row);

  // The kind's label ("充值" ... "扣费"); "其他" for a kind outside 1 to 13.
  static std::string kindText(const sys::Value& orderType);
  // Whether a tap opens the row's project (every kind but 1, 2, 10, 11, 12).
  static bool opensProject(const sys::Value& orderType);
};

}  // namespace haldren
