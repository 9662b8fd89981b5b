#pragma once
// One row of the fund flow, filled from an answer row by key (other keys are
// ignored): the kind of movement, its time, amount, project and state.
#include <string>

#include "platform/foundation/Value.h"

namespace haldren {

struct TransactionModel {
  sys::Value orderType;    // kind, 1 to 13
  sys::Value orderTime;    // "yyyy-MM-dd HH:mm:ss"
  sys::Value amount;       // as sent
  sys::Value projectType;  // product line
  sys::Value projectId;
  sys::Value sts;  // '1' (49) done, '2' (50) in progress, '0' (48) failed

  void setValuesForKeysWithDictionary(const sys::Value& row);

  // The kind's label ("充值" ... "扣费"); "其他" for a kind outside 1 to 13.
  static std::string kindText(const sys::Value& orderType);
  // The state's label: "处理中" for a movement in progress (a withdrawal not
  // yet paid out), "失败" for a failed one, "成功" otherwise (a row without a
  // state is a settled movement).
  static std::string stateText(const sys::Value& sts);
  // Whether a tap opens the row's project (every kind but 1, 2, 10, 11, 12).
  static bool opensProject(const sys::Value& orderType);
};

}  // namespace haldren
