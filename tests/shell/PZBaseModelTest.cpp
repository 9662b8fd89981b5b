/*
 * Tests the generic server-record model. It has a fixed set of 81 case-sensitive field names, is
 * filled from a JSON object by setValuesForKeysWithDictionary, is read and written by name or
 * through typed accessors, and is echoed back by dictionary(). Values are kept as the sys::Value
 * they arrived as, with no conversion to a field's expected type. Keys outside the set are
 * dropped, null clears a field, and input that is not an object changes nothing. The subclasses
 * shown fill exactly as the base does.
 */
#include "shell/models/PZBaseModel.h"

#include <gtest/gtest.h>

#include <set>

#include "shell/models/CircleModel.h"
#include "shell/models/FriendsProjectModel.h"
#include "shell/models/MineModel.h"
#include "shell/models/SquareModel.h"

namespace {

using haldren::PZBaseModel;
using sys::Value;

TEST(PZBaseModelTest, HasTheServersEightyOneKeys) {
  auto names = PZBaseModel::fieldNames();
  EXPECT_EQ(names.size(), 81u);
  // Putting the names into a set checks for duplicates: 81 names and 81 distinct ones.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 81u);
  // A sample across the set; each must be found spelled exactly as listed.
  for (auto name : {"projectId", "curMaeketValue", "historyProjects", "markStr", "timeStamp",
                    "historyParticipateLoanProfit", "key3", "value3", "isAdviserCheck"}) {
    EXPECT_TRUE(PZBaseModel::hasField(name)) << name;
  }
  // Names are case-sensitive.
  EXPECT_FALSE(PZBaseModel::hasField("projectid"));
  EXPECT_FALSE(PZBaseModel::hasField("ProjectId"));
}

TEST(PZBaseModelTest, FillsMatchingKeysAndIgnoresTheRest) {
  PZBaseModel model;
  // Only projectId is in the set; noSuchKey is not, and ProjectName differs from projectName by
  // case. Both are dropped, so dictionary() holds one key.
  model.setValuesForKeysWithDictionary(
      Value::parse(R"({"projectId": 12, "noSuchKey": "x", "ProjectName": "wrong case"})"));
  EXPECT_EQ(model.projectId(), Value(12));
  EXPECT_TRUE(model.projectId().is_number_integer());
  EXPECT_EQ(model.dictionary(), Value::parse(R"({"projectId": 12})"));
  EXPECT_TRUE(model.projectName().is_null());
}

TEST(PZBaseModelTest, KeepsValuesAsTheyCame) {
  PZBaseModel model;
  model.setValuesForKeysWithDictionary(Value::parse(
      R"({"projectType": 1, "userId": "10001", "yearRate": 0.125,
          "title": {"nested": [1, 2]}, "isCheck": 49})"));
  // A number in a text field stays a number, and a text in a number field a text.
  EXPECT_TRUE(model.projectType().is_number_integer());
  EXPECT_EQ(model.projectType(), Value(1));
  EXPECT_EQ(model.userId(), Value("10001"));
  EXPECT_EQ(model.yearRate(), Value(0.125));
  EXPECT_EQ(model.title(), Value::parse(R"({"nested": [1, 2]})"));
  // 49 is kept as the integer it came as.
  EXPECT_EQ(model.isCheck(), Value(49));
}

TEST(PZBaseModelTest, NullClearsAndLaterRowsOnlyOverwriteTheirKeys) {
  PZBaseModel model;
  model.setValuesForKeysWithDictionary(
      Value::parse(R"({"realName": "王小明", "mobileNbr": "13800000001", "ownAmount": "1.00"})"));
  // The second call touches only the keys it names: realName goes to null and counts as unset,
  // ownAmount is replaced, frozenAmount is added, and mobileNbr keeps its first value.
  model.setValuesForKeysWithDictionary(
      Value::parse(R"({"realName": null, "ownAmount": "2.50", "frozenAmount": "0"})"));
  EXPECT_TRUE(model.realName().is_null());
  EXPECT_FALSE(model.isSet("realName"));
  EXPECT_EQ(model.mobileNbr(), Value("13800000001"));
  EXPECT_EQ(model.ownAmount(), Value("2.50"));
  EXPECT_EQ(model.frozenAmount(), Value("0"));
}

TEST(PZBaseModelTest, ReadAndSetByName) {
  PZBaseModel model;
  EXPECT_TRUE(model.setValueForKey("markStr", Value("6130")));
  // For a name outside the set, setValueForKey returns false and stores nothing, and valueForKey
  // gives null rather than failing.
  EXPECT_FALSE(model.setValueForKey("unknown", Value(1)));
  EXPECT_EQ(model.valueForKey("markStr"), Value("6130"));
  EXPECT_TRUE(model.valueForKey("unknown").is_null());
  // The typed setter writes the same slot that valueForKey reads by name.
  model.setTimeStamp(Value(1431000000));
  EXPECT_EQ(model.valueForKey("timeStamp"), Value(1431000000));
}

TEST(PZBaseModelTest, RowsThatAreNotObjectsChangeNothing) {
  PZBaseModel model;
  model.setProjectId(Value(7));
  // An array, a bare string, null and a number are each ignored whole, leaving the one field set
  // before them.
  for (const char* row : {"[1, 2]", "\"projectId\"", "null", "3"}) {
    model.setValuesForKeysWithDictionary(Value::parse(row));
  }
  EXPECT_EQ(model.dictionary(), Value::parse(R"({"projectId": 7})"));
}

TEST(PZBaseModelTest, SubclassesFillLikeTheBase) {
  // Of six keys, four end up in dictionary(); headImg is null, which per the earlier test leaves a
  // field unset.
  const Value row = Value::parse(
      R"({"userId": 10001, "ownAmount": "52300.00", "isSetDrawPswd": 1, "headImg": null,
          "content": "今天", "extra": true})");
  PZBaseModel base;
  haldren::MineModel mine;
  haldren::SquareModel square;
  haldren::CircleModel circle;
  haldren::FriendsProjectModel friends;
  // Filling through a base pointer applies the base's fill to each subclass, and their
  // dictionaries must then match the base's.
  for (PZBaseModel* model :
       std::initializer_list<PZBaseModel*>{&base, &mine, &square, &circle, &friends}) {
    model->setValuesForKeysWithDictionary(row);
  }
  EXPECT_EQ(mine.dictionary(), base.dictionary());
  EXPECT_EQ(square.dictionary(), base.dictionary());
  EXPECT_EQ(circle.dictionary(), base.dictionary());
  EXPECT_EQ(friends.dictionary(), base.dictionary());
  EXPECT_EQ(base.dictionary().size(), 4u);
}

}  // namespace
