/*
 * Turns one project record into the figures and titles of a show-off row. Three classifiers read
 * the record: product line, originating list and state; an unknown value in any of them leaves the
 * row without a type. Otherwise the type is 6 × line + 3 × list + state, from 1 to 18, and a
 * switch picks which formatter fills each slot. The formatters fall back to "-" for an absent
 * field, a zero divisor or a non-finite result.
 */
#include "circle/ShowOffFigures.h"

#include <cmath>
#include <cstdio>

#include "shell/utilities/ShownValue.h"

namespace haldren {

namespace {

std::string format(const char* pattern, double value) {
  if (!std::isfinite(value)) return ShowOffFigures::kNone;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

std::string withYuan(const sys::Value& field) {
  // present() is checked first, so null or an empty text never reaches shownFigure.
  if (!ShowOffFigures::present(field)) return ShowOffFigures::kNone;
  return shownFigure(field, "", "元", ShowOffFigures::kNone);
}

// A quotient of two fields; absent when either is missing or the divisor is 0.
std::optional<double> quotient(const sys::Value& numerator, const sys::Value& divisor) {
  if (!ShowOffFigures::present(numerator) || !ShowOffFigures::present(divisor)) return std::nullopt;
  const double down = static_cast<double>(sys::floatValue(divisor));
  // A zero divisor gives no value rather than infinity; applyAmount 0 makes raised show "-".
  if (down == 0) return std::nullopt;
  return static_cast<double>(sys::floatValue(numerator)) / down;
}

// L: 0 for Corvix, 1 for Dalmero, 2 for Pellion.
std::optional<int> lineIndex(const PZBaseModel& p) {
  // Unlisted project types, such as 2 or 4, give no line and so no type.
  switch (sys::intValue(p.projectType())) {
    case 1:
      return 0;
    case 5:
    case 6:
      return 1;
    case 3:
      return 2;
    default:
      return std::nullopt;
  }
}

// M: 0 initiated, 1 taken part in.
std::optional<int> listIndex(const PZBaseModel& p) {
  if (!p.markStr().is_string()) return std::nullopt;
  const std::string mark = p.markStr().get<std::string>();
  if (mark == ShowOffFigures::kInitiated) return 0;
  if (mark == ShowOffFigures::kTakenPart) return 1;
  return std::nullopt;
}

// K: 1 running ('1'), 2 raising or under review ('2', '3'), 3 settled ('4').
std::optional<int> stateIndex(const PZBaseModel& p) {
  // sts holds a character code, so case '1' compares against 49; a value whose intValue is plain 1
  // matches nothing.
  switch (sys::intValue(p.sts())) {
    case '1':
      return 1;
    case '2':
    case '3':
      return 2;
    case '4':
      return 3;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool ShowOffFigures::present(const sys::Value& field) {
  if (field.is_null()) return false;
  // An empty text counts as absent like null; objects and arrays fall through to false.
  if (field.is_string()) return !field.get<std::string>().empty();
  return field.is_number() || field.is_boolean();
}

std::string ShowOffFigures::nav(const PZBaseModel& p) {
  return withYuan(p.curValue());
}

std::string ShowOffFigures::share(const PZBaseModel& p) {
  return withYuan(p.curShare());
}

std::string ShowOffFigures::total(const PZBaseModel& p) {
  return withYuan(p.totalFixedProfit());
}

std::string ShowOffFigures::yield(const PZBaseModel& p) {
  auto perDay = quotient(p.fixedProfit(), p.actualAmount());
  if (!perDay) return kNone;
  // Profit over the invested amount, scaled to a year and to percent: 30 on 100000 reads "10.95%".
  return format("%.2f%%", *perDay * 365 * 100);
}

std::string ShowOffFigures::raised(const PZBaseModel& p) {
  // Initiated projects measure what was actually raised, others the member's own investment, both
  // against applyAmount: 30000 of 50000 reads "60.00%". A record from neither list counts as taken
  // part.
  const bool initiated = listIndex(p) == 0;
  auto share = quotient(initiated ? p.actualAmount() : p.investAmount(), p.applyAmount());
  if (!share) return kNone;
  return format("%.2f%%", *share * 100);
}

std::string ShowOffFigures::rate(const sys::Value& field) {
  if (!present(field)) return kNone;
  // The product is taken in single precision before widening; 0.085 reads "8.50%".
  const float percent = sys::floatValue(field) * 100.0f;
  return format("%.2f%%", static_cast<double>(percent));
}

std::string ShowOffFigures::users(const PZBaseModel& p) {
  if (!present(p.projectParticipateUsers())) return kNone;
  return std::to_string(sys::intValue(p.projectParticipateUsers())) + "人";
}

std::string ShowOffFigures::invest(const PZBaseModel& p) {
  if (!present(p.investAmount())) return kNone;
  // The whole-number form from intValue; investDecimal keeps two places.
  return std::to_string(sys::intValue(p.investAmount())) + "元";
}

std::string ShowOffFigures::investDecimal(const PZBaseModel& p) {
  if (!present(p.investAmount())) return kNone;
  return format("%0.2f元", static_cast<double>(sys::floatValue(p.investAmount())));
}

ShowOffFigures::Row ShowOffFigures::forProject(const PZBaseModel& p) {
  Row row;
  const auto line = lineIndex(p);
  const auto list = listIndex(p);
  const auto state = stateIndex(p);
  if (!line || !list || !state) return row;
  const int type = 6 * *line + 3 * *list + *state;
  row.type = type;
  auto set = [&row](std::string v1, std::string v2, std::string v3, const char* k1, const char* k2,
                    const char* k3) {
    row.values = {std::move(v1), std::move(v2), std::move(v3)};
    row.keys = {k1, k2, k3};
  };
  switch (type) {
    case 1:
    case 13:
      set(nav(p), share(p), yield(p), "净值", "当前市值", "收益率");
      break;
    case 2:
      set(raised(p), rate(p.yearRate()), rate(p.shareRate()), "募集进度", "年化利率", "收益分红");
      break;
    case 3:
    case 15:
      set(nav(p), share(p), kNone, "结束时净值", "结束时市值", kNone);
      break;
    case 4:
      set(nav(p), yield(p), total(p), "净值", "收益率", "累计收益");
      break;
    case 5:
      set(raised(p), rate(p.yearRate()), invest(p), "募集进度", "年化利率", "投资金额");
      break;
    case 6:
      set(nav(p), invest(p), total(p), "净值", "投资金额", "累计收益");
      break;
    case 7:
    case 9:
      set(users(p), rate(p.yearRate()), kNone, "加入人数", "年化利率", kNone);
      break;
    case 8:
      set(raised(p), rate(p.yearRate()), kNone, "募集进度", "年化利率", kNone);
      break;
    case 10:
    case 12:
      set(invest(p), total(p), kNone, "投资金额", "累计收益", kNone);
      break;
    case 11:
      set(raised(p), invest(p), kNone, "募集进度", "投资金额", kNone);
      break;
    case 14:
      set(raised(p), rate(p.shareRate()), rate(p.shareReturnRate()), "募集进度", "收益分红",
          "止损比例");
      break;
    case 16:
      set(nav(p), yield(p), invest(p), "净值", "收益率", "投资金额");
      break;
    case 17:
      set(raised(p), rate(p.shareRate()), invest(p), "募集进度", "收益分红", "投资金额");
      break;
    case 18:
      set(nav(p), invest(p), total(p), "结束时净值", "投资金额", "累计收益");
      break;
    default:
      break;
  }
  return row;
}

ShowOffFigures::SmallRow ShowOffFigures::forProjectSmall(const PZBaseModel& p) {
  SmallRow row;
  const auto line = lineIndex(p);
  const auto list = listIndex(p);
  const auto state = stateIndex(p);
  if (!line || !list || !state) return row;
  const int type = 6 * *line + 3 * *list + *state;
  auto set = [&row, type](std::string v1, std::string v2, const char* k1, const char* k2) {
    // The type is set only by the handled cases, so types 1, 2, 4 to 6, 13, 14 and 16 to 18 leave
    // the small row without a type and its button hidden.
    row.type = type;
    row.values = {std::move(v1), std::move(v2)};
    row.keys = {k1, k2};
  };
  switch (type) {
    case 3:
    case 15:
      set(withYuan(p.curValue()), share(p), "结束时净值", "结束时市值");
      break;
    case 7:
    case 9:
      set(users(p), rate(p.yearRate()), "加入人数", "年化利率");
      break;
    case 8:
      set(raised(p), rate(p.yearRate()), "募集进度", "年化利率");
      break;
    case 10:
    case 12:
      // The amount as the server wrote it ("5000.50元"), not cut to yuan.
      set(withYuan(p.investAmount()), total(p), "投资金额", "累计收益");
      break;
    case 11:
      set(raised(p), investDecimal(p), "募集进度", "投资金额");
      break;
    default:
      break;  // no type: the row offers nothing to publish
  }
  return row;
}

}  // namespace haldren
