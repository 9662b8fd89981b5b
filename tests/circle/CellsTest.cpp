// The moment cell and the show-off rows bind every label for the record they
// were given last.
#include <gtest/gtest.h>

#include "circle/CircleCell.h"
#include "circle/OtherTypeCell.h"
#include "circle/PublishingCell.h"
#include "platform/foundation/UserDefaults.h"
#include "support/CleanRun.h"
#include "support/WrongKinds.h"
#include "support/ui/Driver.h"

namespace {

using haldren::CircleCell;
using haldren::CircleModel;
using haldren::OtherTypeCell;
using haldren::PublishingCell;
using haldren::PZBaseModel;

// Builds a model of any kind from a dictionary through key-value setting, so a test gives its
// fields in the same form as any other source of records.
template <class Model = CircleModel>
std::shared_ptr<Model> record(const sys::Value& fields) {
  auto model = std::make_shared<Model>();
  model->setValuesForKeysWithDictionary(fields);
  return model;
}

class CellsTest : public ui::testing::ToolkitTest {
 protected:
  void SetUp() override {
    ui::testing::ToolkitTest::SetUp();
    support::startCleanRun();
    // 10001 in the defaults is the logged-in member: only a moment whose userId matches it shows
    // the delete button.
    sys::UserDefaults::standard().setInteger("userId", 10001);
  }
  template <class Cell>
  static void bind(Cell& cell) {
    // Setting the frame first gives the 375 x 185 size that the frame checks assume;
    // layoutIfNeeded then binds and lays out the labels.
    cell.setFrame(ui::Rect(0, 0, 375, 185));
    cell.layoutIfNeeded();
  }
};

TEST_F(CellsTest, MomentCellDecodesItsTextsAndFillsMissingTitles) {
  CircleCell cell;
  cell.setCircleModel(record({{"userId", 10002},
                              {"userName", "Lily"},
                              {"shareTime", "2016-03-20 08:15:00"},
                              {"content", "\\u5f00\\u5fc3"},
                              {"title", "Pellion \\u5408\\u4f5c"},
                              {"key1", "\\u51c0\\u503c"},
                              {"key2", nullptr},
                              {"value1", "1.08\\u5143"},
                              {"projectType", "5"}}));
  bind(cell);
  EXPECT_EQ(cell.nickNameBtn()->currentTitle(), "Lily");
  EXPECT_EQ(cell.createLabel()->text(), "2016-03-20 08:15:00");
  EXPECT_EQ(cell.userSendLabel()->text(), "开心");
  EXPECT_EQ(cell.whatLabel()->text(), "Pellion 合作");
  EXPECT_EQ(cell.label(1)->text(), "1.08元");
  EXPECT_EQ(cell.label(2)->text(), "");  // value2 missing
  EXPECT_EQ(cell.label(4)->text(), "净值");
  EXPECT_EQ(cell.label(5)->text(), "-");  // key2 null
  EXPECT_EQ(cell.projectTypeLabel()->text(), "Dalmero");
  EXPECT_TRUE(cell.deleteBtn()->isHidden());

  // Reused for the member's own moment of another line: every label follows.
  cell.setCircleModel(record({{"userId", "10001"}, {"content", "x"}, {"projectType", 2}}));
  bind(cell);
  EXPECT_FALSE(cell.deleteBtn()->isHidden());
  EXPECT_EQ(cell.userSendLabel()->text(), "x");
  EXPECT_EQ(cell.whatLabel()->text(), "");
  EXPECT_EQ(cell.label(1)->text(), "");
  EXPECT_EQ(cell.label(4)->text(), "-");
  EXPECT_EQ(cell.projectTypeLabel()->text(), "转让项目");
  EXPECT_EQ(cell.nickNameBtn()->currentTitle(), "");
}

// Texts of another kind, or null, show empty (a figure's title "-"), never
// as their description.
TEST_F(CellsTest, MomentCellShowsFieldsOfAnotherKindAsMissing) {
  CircleCell cell;
  // Each value is of a kind the cell does not show as text; only the text fields change between
  // rounds, while key2 and value2 stay numbers.
  for (const auto& bad : support::valuesOfNoKindShown()) {
    SCOPED_TRACE(bad.dump());
    cell.setCircleModel(record({{"userId", 10002},
                                {"userName", bad},
                                {"shareTime", bad},
                                {"content", bad},
                                {"title", bad},
                                {"key1", bad},
                                {"value1", bad},
                                {"key2", 7},
                                {"value2", 1.5}}));
    bind(cell);
    EXPECT_EQ(cell.nickNameBtn()->currentTitle(), "");
    EXPECT_EQ(cell.createLabel()->text(), "");
    EXPECT_EQ(cell.userSendLabel()->text(), "");
    EXPECT_EQ(cell.whatLabel()->text(), "");
    EXPECT_EQ(cell.label(1)->text(), "");
    EXPECT_EQ(cell.label(4)->text(), "-");
    EXPECT_EQ(cell.label(2)->text(), "1.5") << "a number is shown as it came";
    EXPECT_EQ(cell.label(5)->text(), "7");
  }
}

TEST_F(CellsTest, ShowOffRowWithoutATypeOffersNothingToPublish) {
  OtherTypeCell cell;
  // markStr 6140, projectType 1 and sts 49 give type 1 and a visible publish button; the project
  // name's escapes are decoded.
  cell.setBaseModel(record<PZBaseModel>({{"markStr", "6140"},
                                         {"projectType", "1"},
                                         {"projectName", "Corvix \\u7a33\\u76c8"},
                                         {"sts", 49},
                                         {"curValue", "1.05"},
                                         {"curShare", "10500"},
                                         {"fixedProfit", 20},
                                         {"actualAmount", "100000"}}));
  bind(cell);
  EXPECT_EQ(cell.type(), 1);
  EXPECT_EQ(cell.whatLabel()->text(), "Corvix 稳盈");
  EXPECT_EQ(cell.projectTypeLabel()->text(), "Corvix");
  EXPECT_EQ(cell.label(1)->text(), "1.05元");
  EXPECT_EQ(cell.label(3)->text(), "7.30%");
  EXPECT_EQ(cell.label(6)->text(), "收益率");
  EXPECT_FALSE(cell.pubButton()->isHidden());
  // Frames after bind's 375-wide layout: the first figure is 81.75 wide at (24, 37), and the
  // publish button sits at x 330.
  EXPECT_EQ(cell.label(1)->frame(), ui::Rect(24, 37, 81.75, 21));
  EXPECT_EQ(cell.pubButton()->frame(), ui::Rect(330, 33, 30, 30));

  // A transfer project (line 2) has no type: nothing of the row before stays.
  cell.setBaseModel(record<PZBaseModel>({{"markStr", "6140"}, {"projectType", "7"}, {"sts", 49}}));
  bind(cell);
  EXPECT_FALSE(cell.type());
  EXPECT_EQ(cell.projectTypeLabel()->text(), "");
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(cell.label(i)->text(), "-") << i;
  EXPECT_TRUE(cell.pubButton()->isHidden());

  // A PublishingCell with markStr 6130 and sts 52 has no type and no publish button; with 6140,
  // projectType 6 and sts 49 it has type 7.
  PublishingCell small;
  small.setBaseModel(record<PZBaseModel>({{"markStr", "6130"}, {"projectType", "1"}, {"sts", 52}}));
  bind(small);
  EXPECT_FALSE(small.type());
  EXPECT_TRUE(small.pubButton()->isHidden());
  small.setBaseModel(record<PZBaseModel>({{"markStr", "6140"},
                                          {"projectType", "6"},
                                          {"sts", 49},
                                          {"projectParticipateUsers", 8},
                                          {"yearRate", "0.07"}}));
  bind(small);
  EXPECT_EQ(small.type(), 7);
  // The participant count shows with its unit, and yearRate 0.07 shows as 7.00%.
  EXPECT_EQ(small.label(1)->text(), "8人");
  EXPECT_EQ(small.label(2)->text(), "7.00%");
  EXPECT_FALSE(small.pubButton()->isHidden());
}

}  // namespace
