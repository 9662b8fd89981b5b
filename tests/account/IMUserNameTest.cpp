// The IM user name rule in each of its readings: the account of a member,
// the member a name carries, and how a text holding the prefix is shown.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "account/IMUserName.h"

namespace {

using haldren::IMUserName;

TEST(IMUserNameTest, AMembersAccountIsThePrefixAndHisId) {
  EXPECT_EQ(IMUserName::forMember("10002"), "HDQ10002");
}

TEST(IMUserNameTest, OnlyThePrefixAndDigitsNameAMember) {
  const struct {
    const char* text;
    bool isName;
    std::optional<std::int64_t> memberId;
  } cases[] = {
      {"HDQ10002", true, 10002},
      {"HDQ4294967297", true, 4294967297},  // kept whole
      {"HDQ0", true, std::nullopt},         // names nobody
      {"HDQ", false, std::nullopt},
      {"HDQ12a", false, std::nullopt},
      {"HDQ-5", false, std::nullopt},
      {"hdq12", false, std::nullopt},
      {"XYZ12", false, std::nullopt},
      {"小HDQ12", false, std::nullopt},
      {"HDQ99999999999999999999", true, std::nullopt},  // past 64 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IMUserName::isUserName(c.text), c.isName);
    EXPECT_EQ(IMUserName::memberIdOf(c.text), c.memberId);
  }
}

TEST(IMUserNameTest, EveryPrefixInATextIsHiddenOrShownAsAnId) {
  const struct {
    const char* text;
    bool appears;
    const char* shown;
  } cases[] = {
      {"HDQ10002", true, "Haldrenid:10002"},
      {"小HDQ", true, "小Haldrenid:"},
      {"HDQ1和HDQ2", true, "Haldrenid:1和Haldrenid:2"},
      {"HDHDQQ", true, "HDHaldrenid:Q"},
      {"hdq1", false, "hdq1"},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IMUserName::appearsIn(c.text), c.appears);
    EXPECT_EQ(IMUserName::shown(c.text), c.shown);
  }
}

}  // namespace
