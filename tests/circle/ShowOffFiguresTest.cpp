// The figures, titles and type of a show-off row, for every list, product
// line and state.
#include "circle/ShowOffFigures.h"

#include <gtest/gtest.h>

namespace {

using haldren::PZBaseModel;
using haldren::ShowOffFigures;

// Builds a model from a dictionary by key-value filling, so a test can leave fields out or set
// them to null.
PZBaseModel project(const sys::Value& fields) {
  PZBaseModel model;
  model.setValuesForKeysWithDictionary(fields);
  return model;
}

// Every figure a type reads, with round values.
sys::Value fullRow(const char* mark, const sys::Value& projectType, int sts) {
  // The values make each expected figure traceable: 100000 of 200000 raised is 50.00%, an
  // investment of 5000 of 200000 is 2.50%, "0.085" is 8.50%, "0.08" is 8.00% and "0.9" is 90.00%.
  return {{"markStr", mark},
          {"projectType", projectType},
          {"sts", sts},
          {"curValue", "1.05"},
          {"curShare", "10500"},
          {"fixedProfit", 20},
          {"actualAmount", "100000"},
          {"applyAmount", "200000"},
          {"investAmount", 5000},
          {"yearRate", "0.085"},
          {"shareRate", "0.08"},
          {"shareReturnRate", "0.9"},
          {"projectParticipateUsers", 41},
          {"totalFixedProfit", "52.5"}};
}

// sts is an int, but the cases fill it with character literals, so '1' is stored as 49.
struct Case {
  const char* mark;
  sys::Value projectType;
  int sts;
  int type;
  std::array<std::string, 3> values;
  std::array<std::string, 3> keys;
};

TEST(ShowOffFiguresTest, EveryTypeShowsItsFiguresAndTitles) {
  const Case cases[] = {
      {"6140", "1", '1', 1, {"1.05元", "10500元", "7.30%"}, {"净值", "当前市值", "收益率"}},
      {"6140", 1, '2', 2, {"50.00%", "8.50%", "8.00%"}, {"募集进度", "年化利率", "收益分红"}},
      {"6140", "1", '3', 2, {"50.00%", "8.50%", "8.00%"}, {"募集进度", "年化利率", "收益分红"}},
      {"6140", "1", '4', 3, {"1.05元", "10500元", "-"}, {"结束时净值", "结束时市值", "-"}},
      {"6130", "1", '1', 4, {"1.05元", "7.30%", "52.5元"}, {"净值", "收益率", "累计收益"}},
      {"6130", "1", '2', 5, {"2.50%", "8.50%", "5000元"}, {"募集进度", "年化利率", "投资金额"}},
      {"6130", "1", '4', 6, {"1.05元", "5000元", "52.5元"}, {"净值", "投资金额", "累计收益"}},
      {"6140", "5", '1', 7, {"41人", "8.50%", "-"}, {"加入人数", "年化利率", "-"}},
      {"6140", "6", '3', 8, {"50.00%", "8.50%", "-"}, {"募集进度", "年化利率", "-"}},
      {"6140", "5", '4', 9, {"41人", "8.50%", "-"}, {"加入人数", "年化利率", "-"}},
      {"6130", "5", '1', 10, {"5000元", "52.5元", "-"}, {"投资金额", "累计收益", "-"}},
      {"6130", "6", '2', 11, {"2.50%", "5000元", "-"}, {"募集进度", "投资金额", "-"}},
      {"6130", "5", '4', 12, {"5000元", "52.5元", "-"}, {"投资金额", "累计收益", "-"}},
      {"6140", "3", '1', 13, {"1.05元", "10500元", "7.30%"}, {"净值", "当前市值", "收益率"}},
      {"6140", "3", '2', 14, {"50.00%", "8.00%", "90.00%"}, {"募集进度", "收益分红", "止损比例"}},
      {"6140", "3", '4', 15, {"1.05元", "10500元", "-"}, {"结束时净值", "结束时市值", "-"}},
      {"6130", "3", '1', 16, {"1.05元", "7.30%", "5000元"}, {"净值", "收益率", "投资金额"}},
      {"6130", "3", '3', 17, {"2.50%", "8.00%", "5000元"}, {"募集进度", "收益分红", "投资金额"}},
      {"6130",
       "3",
       '4',
       18,
       {"1.05元", "5000元", "52.5元"},
       {"结束时净值", "投资金额", "累计收益"}},
  };
  for (const auto& c : cases) {
    // The trace prints the state as its number, for example 49 for '1'.
    SCOPED_TRACE(std::string(c.mark) + " line " + c.projectType.dump() + " sts " +
                 std::to_string(c.sts));
    const auto row = ShowOffFigures::forProject(project(fullRow(c.mark, c.projectType, c.sts)));
    // ASSERT, because the next line dereferences the optional type.
    ASSERT_TRUE(row.type);
    EXPECT_EQ(*row.type, c.type);
    EXPECT_EQ(row.values, c.values);
    EXPECT_EQ(row.keys, c.keys);
  }
}

TEST(ShowOffFiguresTest, CombinationsWithoutATypeShowDashes) {
  const struct {
    const char* mark;
    const char* projectType;
    int sts;
  } cases[] = {{"6140", "2", '1'}, {"6130", "4", '2'}, {"6140", "1", '0'},
               {"6140", "1", '5'}, {"9999", "1", '1'}, {"6130", "7", '4'}};
  for (const auto& c : cases) {
    const auto row = ShowOffFigures::forProject(project(fullRow(c.mark, c.projectType, c.sts)));
    EXPECT_FALSE(row.type) << c.mark << " " << c.projectType << " " << c.sts;
    EXPECT_EQ(row.values, (std::array<std::string, 3>{"-", "-", "-"}));
    EXPECT_EQ(row.keys, (std::array<std::string, 3>{"-", "-", "-"}));
  }
}

// sts 49 is '1', so the row is type 1; with curValue null and actualAmount "0", every figure is a
// dash.
TEST(ShowOffFiguresTest, MissingValuesAndZeroDivisorsShowADash) {
  // The edge case of the initiated running Corvix row: the yield is a
  // percentage, and a missing net value reads "-".
  auto row = ShowOffFigures::forProject(project({{"markStr", "6140"},
                                                 {"projectType", "1"},
                                                 {"sts", 49},
                                                 {"curValue", nullptr},
                                                 {"fixedProfit", 20},
                                                 {"actualAmount", "0"}}));
  EXPECT_EQ(row.type, 1);
  EXPECT_EQ(row.values, (std::array<std::string, 3>{"-", "-", "-"}));

  // sts 50 is '2', and the model has no amounts or rates, so each helper falls back to a dash.
  const PZBaseModel empty = project({{"markStr", "6140"}, {"projectType", "5"}, {"sts", 50}});
  EXPECT_EQ(ShowOffFigures::raised(empty), "-");
  EXPECT_EQ(ShowOffFigures::rate(empty.yearRate()), "-");
  EXPECT_EQ(ShowOffFigures::users(empty), "-");
  EXPECT_EQ(ShowOffFigures::invest(empty), "-");
  EXPECT_EQ(ShowOffFigures::total(empty), "-");
  EXPECT_EQ(ShowOffFigures::nav(project({{"curValue", ""}})), "-");

  // Half raised reads 50.00%; a rate of 0 is a figure, not a missing one.
  EXPECT_EQ(ShowOffFigures::raised(
                project({{"markStr", "6140"}, {"actualAmount", 50000}, {"applyAmount", "100000"}})),
            "50.00%");
  // "0" formats as 0.00%, not as a dash.
  EXPECT_EQ(ShowOffFigures::rate(sys::Value("0")), "0.00%");
}

// Rates read with two decimals on every row, and the small row's invested
// amount is the server's text.
TEST(ShowOffFiguresTest, RatesHaveTwoDecimalsAndTheSmallRowKeepsTheAmountAsSent) {
  // For this case the second value is the shareRate, so 0.35 reads 35.00%.
  sys::Value pellion = fullRow("6130", "3", '2');
  pellion["shareRate"] = "0.35";
  EXPECT_EQ(ShowOffFigures::forProject(project(pellion)).values[1], "35.00%");
  // States '1' and '4' are the small row's types 10 and 12.
  for (int sts : {'1', '4'}) {
    SCOPED_TRACE(sts);
    sys::Value dalmero = fullRow("6130", "5", sts);
    dalmero["investAmount"] = "5000.50";
    // The small row shows "5000.50" as sent, followed by 元, without reformatting it.
    EXPECT_EQ(ShowOffFigures::forProjectSmall(project(dalmero)).values[0], "5000.50元");
  }
}

TEST(ShowOffFiguresTest, SmallRowCoversItsEightTypes) {
  struct SmallCase {
    const char* mark;
    const char* projectType;
    int sts;
    std::optional<int> type;
    std::array<std::string, 2> values;
    std::array<std::string, 2> keys;
  };
  // Type 11 expects "5000.00元" with two decimals, while types 10 and 12 expect "5000元" from the
  // same investAmount of 5000.
  const SmallCase cases[] = {
      {"6140", "1", '4', 3, {"1.05元", "10500元"}, {"结束时净值", "结束时市值"}},
      {"6140", "3", '4', 15, {"1.05元", "10500元"}, {"结束时净值", "结束时市值"}},
      {"6140", "5", '1', 7, {"41人", "8.50%"}, {"加入人数", "年化利率"}},
      {"6140", "6", '4', 9, {"41人", "8.50%"}, {"加入人数", "年化利率"}},
      {"6140", "5", '2', 8, {"50.00%", "8.50%"}, {"募集进度", "年化利率"}},
      {"6130", "5", '1', 10, {"5000元", "52.5元"}, {"投资金额", "累计收益"}},
      {"6130", "6", '3', 11, {"2.50%", "5000.00元"}, {"募集进度", "投资金额"}},
      {"6130", "5", '4', 12, {"5000元", "52.5元"}, {"投资金额", "累计收益"}},
      // Initiated Corvix or Pellion outside state '4', or taken part in
      // outside lines 5 and 6: no type.
      {"6140", "1", '1', std::nullopt, {"-", "-"}, {"-", "-"}},
      {"6130", "1", '4', std::nullopt, {"-", "-"}, {"-", "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mark) + " " + c.projectType + " " + std::to_string(c.sts));
    const auto row =
        ShowOffFigures::forProjectSmall(project(fullRow(c.mark, c.projectType, c.sts)));
    // row.type is optional, so the nullopt cases are checked with the same comparison.
    EXPECT_EQ(row.type, c.type);
    EXPECT_EQ(row.values, c.values);
    EXPECT_EQ(row.keys, c.keys);
  }
}

}  // namespace
