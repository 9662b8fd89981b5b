// The project rows, the raising bar and ring, and the detail's summary circle.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ProjectTestSupport.h"
#include "platform/ui/views/Screen.h"
#include "projects/ProgressView.h"
#include "projects/ProjectCells.h"
#include "projects/RoundProgressView.h"
#include "projects/TopCircleView.h"
#include "shell/models/SquareModel.h"
#include "support/ClientFixture.h"
#include "support/WrongKinds.h"

namespace {

using haldren::FinancingCell;
using haldren::FollowCell;
using haldren::PZBaseModel;
using haldren::RoundProgressView;
using haldren::SquareCell;

// Starts from the full row of project 1 and lays `fields` over it, so every field a test leaves
// out keeps row 1's value and the cell always has a complete record.
std::shared_ptr<PZBaseModel> record(const sys::Value& fields) {
  auto model = std::make_shared<haldren::SquareModel>();
  model->setValuesForKeysWithDictionary(projecttest::projectRow(1));
  model->setValuesForKeysWithDictionary(fields);
  return model;
}

// Square cells take their record through `setSquareModel`, the friends cells through
// `setFriendsProjectModel`. The frame is set before layout, and the cell and then its bar are laid
// out, so the bar's frames are ready before a test reads them.
template <class Cell>
void show(Cell& cell, std::shared_ptr<PZBaseModel> model) {
  if constexpr (std::is_same_v<Cell, SquareCell>) {
    cell.setSquareModel(std::move(model));
  } else {
    cell.setFriendsProjectModel(std::move(model));
  }
  cell.setFrame({0, 0, 375, 213});
  cell.layoutSubviews();
  cell.progressView()->layoutSubviews();
}

// The fill's width over the track's width, so the share read back does not depend on the width the
// cell gives the bar.
double fillShare(const haldren::ProgressView& bar) {
  return bar.fillView()->frame().width() / bar.trackView()->frame().width();
}

class ProjectViewsTest : public support::ClientFixture {};

TEST_F(ProjectViewsTest, SquareCellShowsTheShareStillOpen) {
  struct Case {
    const char* apply;
    const char* actual;
    const char* percent;
    double bar;
  };
  // Each case is worked from apply and actual. For example, 300000 applied and 150000 raised
  // leaves 150000 open, shown as "剩余50.00%" with the bar half full. When the raised amount reaches
  // or passes the applied one, the label reads "全部完成" and the bar is full. An applied amount of
  // zero shows no label and an empty bar.
  const Case cases[] = {
      {"300000", "150000", "剩余50.00%", 0.5},
      {"300000", "300000", "全部完成", 1},
      {"300000", "450000", "全部完成", 1},  // raised beyond the amount: complete
      {"0", "1000", "", 0},                 // nothing applied for: no share
  };
  // One cell serves every case, as a table reuses it, so each row must overwrite everything the
  // row before it set.
  SquareCell cell(ui::TableViewCellStyle::Default, "SquareCell");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    show(cell, record({{"applyAmount", c.apply}, {"actualAmount", c.actual}}));
    EXPECT_EQ(cell.percentLabel()->text(), c.percent);
    EXPECT_DOUBLE_EQ(fillShare(*cell.progressView()), c.bar);
  }
}

TEST_F(ProjectViewsTest, SquareCellFiguresAndNameSize) {
  SquareCell cell(ui::TableViewCellStyle::Default, "SquareCell");
  // Before any record is given, the cell shows its placeholder name.
  EXPECT_EQ(cell.projectNameLabel()->text(), "什么什么项目一号");
  // The pledge figure is margin plus applied amount: 80000 + 125000 = 205000, shown as "20万". The
  // applied 125000 shows as "12万元", so ten-thousands are shown without the fraction. Rates show
  // with two decimals: 0.085 becomes "8.50%".
  show(cell, record({{"applyAmount", "125000"},
                     {"marginAmount", "80000"},
                     {"yearRate", "0.085"},
                     {"shareRate", "0.2"},
                     {"projectPeriod", 6},
                     {"projectType", "4"}}));
  EXPECT_EQ(cell.applyAmountLabel()->text(), "12万元");
  EXPECT_EQ(cell.pledgeLabel()->text(), "20万高端理财产品作质押");
  EXPECT_EQ(cell.yearRateLabel()->text(), "8.50%");
  EXPECT_EQ(cell.shareRateLabel()->text(), "20.00%");
  EXPECT_EQ(cell.projectPeriodLabel()->text(), "6个月");
  EXPECT_EQ(cell.projectTypeLabel()->text(), "Sarvok");

  struct Case {
    int characters;
    double size;
  };
  // The name's font shrinks as the name grows: 13 characters get size 16, 14 get 14, and 20 get
  // 10.
  for (const Case& c : {Case{20, 10}, Case{13, 16}, Case{14, 14}}) {
    std::string name;
    for (int i = 0; i < c.characters; ++i) name += "项";
    show(cell, record({{"projectName", name}}));
    EXPECT_EQ(cell.projectNameLabel()->font().size, c.size) << c.characters;
  }
  // A product line outside 1 to 6 leaves nothing of the row before.
  show(cell, record({{"projectType", "9"}}));
  EXPECT_EQ(cell.projectTypeLabel()->text(), "");
}

TEST_F(ProjectViewsTest, FriendsCellsSentenceAndRates) {
  FollowCell follow(ui::TableViewCellStyle::Default, "FollowCell");
  // The pledge is 30000 + 120000 = 150000, shown as "15万". What is left open is 120 of 120000,
  // shown as "剩余0.1%" with one decimal, unlike the square cell's two.
  show(follow, record({{"marginAmount", "30000"},
                       {"applyAmount", "120000"},
                       {"actualAmount", "119880"},
                       {"projectType", "5"}}));
  EXPECT_EQ(follow.pledgeLabel()->text(), "以15万高端理财产品作抵押，发起了Dalmero项目");
  const auto& sentence = *follow.pledgeLabel()->attributedText();
  // Colours are read by character index. Index 0 ("以") is black, indexes 1 through 12 (from the
  // amount to "抵押") are link blue, and the comma at 13 is black again.
  EXPECT_EQ(sentence.colorAt(0, ui::Color::black()), ui::Color::black());
  EXPECT_EQ(sentence.colorAt(1, ui::Color::black()), haldren::linkBlue());
  EXPECT_EQ(sentence.colorAt(12, ui::Color::black()), haldren::linkBlue()) << "抵押";
  EXPECT_EQ(sentence.colorAt(13, ui::Color::black()), ui::Color::black());
  EXPECT_EQ(follow.percentLabel()->text(), "剩余0.1%");
  EXPECT_EQ(follow.applyAmount()->text(), "12万元");
  EXPECT_EQ(follow.nickNameBtn()->titleLabel()->text(), "老张");
  // A transfer project is named as one.
  show(follow, record({{"projectType", "2"}, {"actualAmount", "150000"}}));
  EXPECT_NE(follow.pledgeLabel()->text().find("发起了转让项目"), std::string::npos);
  EXPECT_EQ(follow.percentLabel()->text(), "全部完成");

  FinancingCell cell(ui::TableViewCellStyle::Default, "FinancingCell");
  // The pledge is 300000 + 1000000 = 1300000, shown as "130万". The rates are whole percents, so
  // 0.035 shows as "3%". What is left open is 700000 of 1000000, shown as "剩余70.0%" with the bar
  // at 0.3.
  show(cell, record({{"marginAmount", "300000"},
                     {"applyAmount", "1000000"},
                     {"actualAmount", "300000"},
                     {"yearRate", "0.035"},
                     {"shareRate", "0.2"},
                     {"projectType", "1"}}));
  EXPECT_EQ(cell.pledgeLabel()->text(), "以130万高端理财产品作抵押，发起了Corvix项目");
  EXPECT_EQ(cell.applyAmount()->text(), "100万元");
  EXPECT_EQ(cell.yearRate()->text(), "3%");
  EXPECT_EQ(cell.shareRate()->text(), "20%");
  EXPECT_EQ(cell.label1()->text(), "年收益率");
  EXPECT_EQ(cell.percentLabel()->text(), "剩余70.0%");
  EXPECT_NEAR(fillShare(*cell.progressView()), 0.3, 1e-6);

  // For project type 3 the labels change to "收益分佣" and "止损比例". The first figure then shows
  // shareRate (30%) and the second shows shareReturnRate (90%).
  show(cell, record({{"projectType", "3"}, {"shareRate", "0.3"}, {"shareReturnRate", "0.9"}}));
  EXPECT_EQ(cell.label1()->text(), "收益分佣");
  EXPECT_EQ(cell.label2()->text(), "止损比例");
  EXPECT_EQ(cell.yearRate()->text(), "30%");
  EXPECT_EQ(cell.shareRate()->text(), "90%");
  // A row of another line on a reused cell keeps none of the rates before.
  show(cell, record({{"projectType", "5"}}));
  EXPECT_EQ(cell.yearRate()->text(), "");
  EXPECT_EQ(cell.label1()->text(), "");
  EXPECT_NE(cell.pledgeLabel()->text().find("Dalmero"), std::string::npos);
}

TEST_F(ProjectViewsTest, ProgressViewLaysOutOnlyOnAChangeAndStaysInItsTrack) {
  // A bar 11 high gets a track corner radius of 5.5, half its height.
  haldren::ProgressView bar({0, 0, 200, 11});
  EXPECT_EQ(bar.trackView()->cornerRadius(), 5.5);
  bar.setPercent(0.25);
  EXPECT_TRUE(bar.needsLayout());
  bar.layoutSubviews();
  EXPECT_DOUBLE_EQ(bar.fillView()->frame().width(), 50);
  // Setting the same share again after a layout must not ask for another one.
  bar.layoutIfNeeded();
  bar.setPercent(0.25);
  EXPECT_FALSE(bar.needsLayout());
  // Shares above 1, below 0 or not a number still keep the fill between 0 and the track's 200.
  for (double share : {1.5, -0.2, std::nan("")}) {
    bar.setPercent(share);
    bar.layoutSubviews();
    const double width = bar.fillView()->frame().width();
    EXPECT_TRUE(width >= 0 && width <= 200) << share;
  }
}

TEST_F(ProjectViewsTest, RoundProgressViewDrawsTheRaisedShare) {
  using Kind = RoundProgressView::Shape::Kind;
  // In a 100-wide ring, the last shape, white, has radius 45, which is half the width less the
  // default ring width of 5. Shares of 0 and of 1.2 draw only two shapes, with no raised part. A
  // share of 1 draws three, the middle one an orange disc. A share of 0.25 draws three, the middle
  // one a blue slice.
  RoundProgressView ring({0, 0, 100, 100});
  struct Case {
    float percent;
    std::size_t shapes;
  };
  for (const Case& c : {Case{0, 2}, Case{1.2f, 2}, Case{1, 3}, Case{0.25f, 3}}) {
    ring.setPercent(c.percent);
    const auto shapes = ring.draw();
    ASSERT_EQ(shapes.size(), c.shapes) << c.percent;
    EXPECT_EQ(shapes.front().color, ui::Color::lightGray());
    EXPECT_EQ(shapes.back().radius, 45) << "the ring is 5 wide while no width is set";
    EXPECT_EQ(shapes.back().color, ui::Color::whiteColor());
  }
  ring.setPercent(1);
  EXPECT_EQ(ring.draw()[1].color, ui::Color::orange());
  EXPECT_EQ(ring.draw()[1].kind, Kind::Disc);
  ring.setPercent(0.25f);
  // A width of 3 moves the inner radius to 50 - 3 = 47.
  ring.setWidth(3);
  const auto quarter = ring.draw()[1];
  EXPECT_EQ(quarter.kind, Kind::Slice);
  EXPECT_EQ(quarter.color, ui::Color::blue());
  EXPECT_NEAR(quarter.startAngle, -std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(quarter.endAngle, 0, 1e-6) << "from twelve o'clock to three";
  EXPECT_EQ(ring.draw().back().radius, 47);
  // Setting the same share again still counts one more display.
  const int displays = ring.displayCount();
  ring.setPercent(0.25f);
  EXPECT_EQ(ring.displayCount(), displays + 1) << "every share asks for a redraw";
}

TEST_F(ProjectViewsTest, SummaryCircleRoundsItsPercentages) {
  haldren::TopCircleView circle({0, 0, 250, 250});
  // Before any model is set, the circle shows its placeholder rates.
  EXPECT_EQ(circle.profitRateLabel()->text(), "28%+20%");
  PZBaseModel model;
  model.setValuesForKeysWithDictionary({{"yearRate", "0.12"},
                                        {"shareRate", "0.2"},
                                        {"applyAmount", "365000"},
                                        {"marginAmount", "0"},
                                        {"projectPeriod", 12}});
  // The daily interest is applied plus margin, times the year rate, over 365: 365000 × 0.12 / 365
  // = 120.00.
  circle.setBaseModel(model);
  EXPECT_EQ(circle.profitRateLabel()->text(), "12%+20%");
  EXPECT_FALSE(circle.shareRateLabel()->isHidden());
  EXPECT_EQ(circle.interestLabel()->text(), "每日预估付息：120.00元");
  EXPECT_EQ(circle.periodLabel()->text(), "期限：12个月");
  const auto& text = *circle.profitRateLabel()->attributedText();
  // In "12%+20%" the '+' at index 3 uses the system font at 18, while the leading figure is at 36.
  EXPECT_EQ(text.fontAt(3, circle.profitRateLabel()->font()), ui::Font::system(18));
  EXPECT_EQ(text.fontAt(0, circle.profitRateLabel()->font()).size, 36);

  // The same model is overlaid, so applyAmount and projectPeriod keep their earlier values. With a
  // share rate of 0, the share label hides and the year rate is centred.
  model.setValuesForKeysWithDictionary(
      {{"yearRate", "0.29"}, {"shareRate", "0"}, {"marginAmount", "0"}});
  circle.setBaseModel(model);
  EXPECT_EQ(circle.profitRateLabel()->text(), "29%");
  EXPECT_TRUE(circle.shareRateLabel()->isHidden());
  EXPECT_EQ(circle.yearRateLabel()->textAlignment(), ui::TextAlignment::Center);

  model.setValuesForKeysWithDictionary(
      {{"yearRate", "0.1"}, {"applyAmount", "300000"}, {"marginAmount", "65000"}});
  // (300000 + 65000) × 0.1 / 365 = 100.00.
  circle.setBaseModel(model);
  EXPECT_EQ(circle.interestLabel()->text(), "每日预估付息：100.00元") << "the margin counts too";
  // The circle's line is an eighth of its 250 width.
  EXPECT_EQ(circle.draw().lineWidth, 250.0 / 8);
}

// A period, a name or a participant count of another kind than the field's,
// or null, shows as missing in every project view: never "<null>个月".
TEST_F(ProjectViewsTest, FieldsOfAnotherKindShowAsMissing) {
  SquareCell square(ui::TableViewCellStyle::Default, "SquareCell");
  FollowCell follow(ui::TableViewCellStyle::Default, "FollowCell");
  FinancingCell financing(ui::TableViewCellStyle::Default, "FinancingCell");
  haldren::TopCircleView circle({0, 0, 250, 250});
  // Each kind of value the support list gives is tried in every view. The circle keeps its "期限："
  // prefix with nothing after it.
  for (const auto& bad : support::valuesThatAreNoFigure()) {
    SCOPED_TRACE(bad.dump());
    show(square, record({{"projectPeriod", bad}}));
    show(follow, record({{"projectPeriod", bad}}));
    show(financing, record({{"projectPeriod", bad}}));
    PZBaseModel model;
    model.setValuesForKeysWithDictionary({{"projectPeriod", bad}});
    circle.setBaseModel(model);
    EXPECT_EQ(square.projectPeriodLabel()->text(), "");
    EXPECT_EQ(follow.projectPeriod()->text(), "");
    EXPECT_EQ(financing.projectPeriod()->text(), "");
    EXPECT_EQ(circle.periodLabel()->text(), "期限：");
  }
  // Names, user names and begin times of a kind no view shows leave those labels empty.
  for (const auto& bad : support::valuesOfNoKindShown()) {
    SCOPED_TRACE(bad.dump());
    show(square, record({{"projectName", bad}}));
    show(follow, record({{"projectName", bad}, {"userName", bad}, {"projectBeginTime", bad}}));
    EXPECT_EQ(square.projectNameLabel()->text(), "");
    EXPECT_EQ(follow.projectName()->text(), "");
    EXPECT_EQ(follow.nickNameBtn()->titleLabel()->text(), "");
    EXPECT_EQ(follow.createTime()->text(), "");
  }
  // A period sent as a text of digits is a figure like any other.
  show(square, record({{"projectPeriod", "9"}}));
  EXPECT_EQ(square.projectPeriodLabel()->text(), "9个月");
}

}  // namespace
