#pragma once
// The figures a show-off row shows for one of the member's projects, and the
// type number the moment is published with. The choice is made by the list
// the row came from (`markStr`: "6140" initiated, "6130" taken part in), the
// product line (`projectType`) and the state (`sts`, a character code).
//
// A missing value or a zero divisor shows "-", never "(null)", "inf%" or
// "nan%". The yearly yield is a percentage: `fixedProfit` × 365 ÷
// `actualAmount` × 100 (20 on 100000 reads "7.30%"). A row whose
// combination has no type gets no type and "-" in every figure and title.
#include <array>
#include <optional>
#include <string>

#include "shell/models/PZBaseModel.h"

namespace haldren {

class ShowOffFigures {
 public:
  static constexpr const char* kInitiated = "6140";
  static constexpr const char* kTakenPart = "6130";
  static constexpr const char* kNone = "-";

  // Three figures and their three titles (the moment's `value1` to `value3`
  // and `key1` to `key3`), types 1 to 18.
  struct Row {
    std::optional<int> type;
    std::array<std::string, 3> values{kNone, kNone, kNone};
    std::array<std::string, 3> keys{kNone, kNone, kNone};
  };
  static Row forProject(const PZBaseModel& project);

  // The smaller row: two figures and their titles, types 3, 7 to 12 and 15.
  struct SmallRow {
    std::optional<int> type;
    std::array<std::string, 2> values{kNone, kNone};
    std::array<std::string, 2> keys{kNone, kNone};
  };
  static SmallRow forProjectSmall(const PZBaseModel& project);

  // The figure formats, on the record's fields.
  static std::string nav(const PZBaseModel& p);     // curValue + "元"
  static std::string share(const PZBaseModel& p);   // curShare + "元"
  static std::string yield(const PZBaseModel& p);   // fixedProfit × 365 ÷ actualAmount, as %
  static std::string raised(const PZBaseModel& p);  // raised share of applyAmount, as %
  // Field × 100 (single precision), "%.2f%%", on every row.
  static std::string rate(const sys::Value& field);
  static std::string users(const PZBaseModel& p);          // "%d人"
  static std::string invest(const PZBaseModel& p);         // whole number, "%d元"
  static std::string investDecimal(const PZBaseModel& p);  // "%0.2f元"
  static std::string total(const PZBaseModel& p);          // totalFixedProfit + "元"

  // Whether a field carries a value (not null, not an empty text).
  static bool present(const sys::Value& field);
};

}  // namespace haldren
