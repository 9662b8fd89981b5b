#pragma once
// The shared record of a server row: a project, a holding, an investment, a
// member's profile or fund figures, a moment. 81 fields named exactly as the
// server's keys. Filling from a row sets every field whose name is a key of
// the row and ignores the other keys; values are kept as they came (a number
// in a text field stays a number), a JSON null empties the field, and keys
// the row lacks leave their fields alone. Readers convert with sys::intValue
// and sys::describe.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// Every field: X(name, Name). The type in the comment is what readers expect;
// the record does not enforce it.
#define HALDREN_PZBASEMODEL_FIELDS(X)                                     \
  /* project and product */                                               \
  X(projectId, ProjectId)                             /* number */        \
  X(projectName, ProjectName)                         /* text */          \
  X(projectType, ProjectType)                         /* text */          \
  X(productId, ProductId)                             /* number */        \
  X(productType, ProductType)                         /* number */        \
  X(periodType, PeriodType)                           /* number */        \
  X(projectPeriod, ProjectPeriod)                     /* number */        \
  X(financingType, FinancingType)                     /* text */          \
  X(lever, Lever)                                     /* text */          \
  X(yearRate, YearRate)                               /* text */          \
  X(shareRate, ShareRate)                             /* text */          \
  X(shareType, ShareType)                             /* text */          \
  X(shareReturnRate, ShareReturnRate)                 /* text */          \
  X(applyAmount, ApplyAmount)                         /* text */          \
  X(actualAmount, ActualAmount)                       /* text */          \
  X(marginAmount, MarginAmount)                       /* text */          \
  X(leftAmount, LeftAmount)                           /* text */          \
  X(monthInterest, MonthInterest)                     /* text */          \
  X(projectBeginTime, ProjectBeginTime)               /* text */          \
  X(projectEndTime, ProjectEndTime)                   /* text */          \
  X(raiseBeginTime, RaiseBeginTime)                   /* text */          \
  X(raiseEndTime, RaiseEndTime)                       /* text */          \
  X(projectParticipateUsers, ProjectParticipateUsers) /* number */        \
  X(relateProjectId, RelateProjectId)                 /* number */        \
  X(isTerminate, IsTerminate)                         /* text */          \
  X(sts, Sts)                                         /* text */          \
  X(historyPayProfit, HistoryPayProfit)               /* text */          \
  X(profitDate, ProfitDate)                           /* text */          \
  /* holding and investment */                                            \
  X(investAmount, InvestAmount)         /* number */                      \
  X(investTime, InvestTime)             /* text */                        \
  X(totalFixedProfit, TotalFixedProfit) /* number */                      \
  X(fixedProfit, FixedProfit)           /* number */                      \
  X(floatProfit, FloatProfit)           /* number */                      \
  X(curMaeketValue, CurMaeketValue)     /* text */                        \
  X(curShare, CurShare)                 /* text */                        \
  X(curValue, CurValue)                 /* text */                        \
  /* member */                                                            \
  X(userId, UserId)                   /* number */                        \
  X(userName, UserName)               /* text */                          \
  X(realName, RealName)               /* text */                          \
  X(mobileNbr, MobileNbr)             /* text */                          \
  X(headImg, HeadImg)                 /* text */                          \
  X(registerTime, RegisterTime)       /* text */                          \
  X(isCheck, IsCheck)                 /* text */                          \
  X(idCard, IdCard)                   /* text */                          \
  X(address, Address)                 /* text */                          \
  X(marital, Marital)                 /* text */                          \
  X(educate, Educate)                 /* text */                          \
  X(industry, Industry)               /* text */                          \
  X(occupation, Occupation)           /* text */                          \
  X(income, Income)                   /* text */                          \
  X(subNum, SubNum)                   /* number */                        \
  X(subedNum, SubedNum)               /* number */                        \
  X(isSetDrawPswd, IsSetDrawPswd)     /* number */                        \
  X(isAdviserCheck, IsAdviserCheck)   /* number */                        \
  X(historyProject, HistoryProject)   /* number */                        \
  X(historyProjects, HistoryProjects) /* number */                        \
  /* funds */                                                             \
  X(ownAmount, OwnAmount)       /* text */                                \
  X(frozenAmount, FrozenAmount) /* text */                                \
  X(loanAmount, LoanAmount)     /* text */                                \
  X(totalDebt, TotalDebt)       /* text */                                \
  X(totalInvest, TotalInvest)   /* text */                                \
  X(totalMargin, TotalMargin)   /* text */                                \
  X(historyParticipateFinancingProfit, HistoryParticipateFinancingProfit) \
  X(historyParticipateCoopProfit, HistoryParticipateCoopProfit)           \
  X(historyParticipateLoanProfit, HistoryParticipateLoanProfit)           \
  X(historyInitFinancingProfit, HistoryInitFinancingProfit)               \
  X(historyInitCoopProfit, HistoryInitCoopProfit)                         \
  X(historyInitLoanProfit, HistoryInitLoanProfit)                         \
  /* moment */                                                            \
  X(momentId, MomentId)   /* number */                                    \
  X(type, Type)           /* number */                                    \
  X(title, Title)         /* text */                                      \
  X(content, Content)     /* text */                                      \
  X(key1, Key1)           /* text */                                      \
  X(key2, Key2)           /* text */                                      \
  X(key3, Key3)           /* text */                                      \
  X(value1, Value1)       /* text */                                      \
  X(value2, Value2)       /* text */                                      \
  X(value3, Value3)       /* text */                                      \
  X(shareTime, ShareTime) /* text */                                      \
  /* set by screens */                                                    \
  X(markStr, MarkStr)     /* text */                                      \
  X(timeStamp, TimeStamp) /* number */

namespace haldren {

class PZBaseModel {
 public:
  PZBaseModel() = default;
  virtual ~PZBaseModel() = default;

  // The 81 field names, in declaration order.
  static std::span<const std::string_view> fieldNames();
  static bool hasField(std::string_view name);

  // Fills from one answer row (an object; anything else changes nothing).
  void setValuesForKeysWithDictionary(const sys::Value& row);

  // A field by name: its value, or null when it is empty or no such field
  // exists.
  const sys::Value& valueForKey(std::string_view name) const;
  // Sets a field by name (null empties it); false when no such field exists.
  bool setValueForKey(std::string_view name, const sys::Value& value);
  // Whether the field holds a value.
  bool isSet(std::string_view name) const { return !valueForKey(name).is_null(); }

  // The filled fields as an object, in declaration order (logs and tests).
  sys::Value dictionary() const;

  // Typed access: `projectId()` reads the field (null when empty),
  // `setProjectId(v)` writes it as it is (null empties it).
#define HALDREN_PZBASEMODEL_ACCESSORS(name, Name) \
  const sys::Value& name() const {                \
    return values_[k_##name];                     \
  }                                               \
  void set##Name(const sys::Value& value) {       \
    values_[k_##name] = value;                    \
  }
  HALDREN_PZBASEMODEL_FIELDS(HALDREN_PZBASEMODEL_ACCESSORS)
#undef HALDREN_PZBASEMODEL_ACCESSORS

 private:
  enum FieldIndex {
#define HALDREN_PZBASEMODEL_INDEX(name, Name) k_##name,
    HALDREN_PZBASEMODEL_FIELDS(HALDREN_PZBASEMODEL_INDEX)
#undef HALDREN_PZBASEMODEL_INDEX
        kFieldCount
  };
  static std::optional<std::size_t> indexOf(std::string_view name);

  sys::Value values_[kFieldCount];
};

}  // namespace haldren
