#pragma once
// One investment in a project, as the investor records list it: a row of
// `projectInvestorsList`. Its own record (not the shared one) with six
// fields named as the server's keys; filling ignores the other keys, keeps
// values as they came, and leaves a field empty (null) when its key is
// missing.
#include "platform/foundation/Value.h"

namespace haldren {

class InvestRecordModel {
 public:
  void setValuesForKeysWithDictionary(const sys::Value& row);

  const sys::Value& amountType() const { return amountType_; }
  const sys::Value& investAmount() const { return investAmount_; }
  const sys::Value& investTime() const { return investTime_; }
  const sys::Value& userId() const { return userId_; }
  const sys::Value& userName() const { return userName_; }
  const sys::Value& isZombieAccount() const { return isZombieAccount_; }

 private:
  sys::Value amountType_, investAmount_, investTime_, userId_, userName_, isZombieAccount_;
};

}  // namespace haldren
