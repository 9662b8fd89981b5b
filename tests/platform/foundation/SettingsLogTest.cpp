/*
 * Tests loading settings and the logging helpers. Settings::load reads a JSON object from a path
 * and throws a SettingsError that names the file and the key for missing, mistyped or invalid
 * members. describeMasked must hide secret values. maskSecrets replaces values of secret keys at
 * any depth with "***", and Log keeps written lines in memory. completeSettings supplies the
 * shipped file as a base to alter, and loadError writes text to a temporary settings.json and
 * returns the error message.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

namespace {
namespace fs = std::filesystem;

sys::Value completeSettings() {
  std::string bytes;
  EXPECT_TRUE(sys::readFile(fs::path(HALDREN_SOURCE_DIR) / "config" / "haldren.json", bytes));
  return sys::Value::parse(bytes);
}

std::string loadError(const std::string& content) {
  auto path = sys::AppHome::setTemporary() / "settings.json";
  std::ofstream(path) << content;
  try {
    sys::Settings::load(path);
  } catch (const sys::SettingsError& e) {
    return e.what();
  }
  // An empty result means the load succeeded, so a caller's search for an error phrase then fails.
  return "";
}

TEST(Settings, TheShippedFileLoads) {
  auto s = sys::Settings::load(fs::path(HALDREN_SOURCE_DIR) / "config" / "haldren.json");
  EXPECT_EQ(s.commandKey.size(), 16u);
  EXPECT_EQ(s.commandIV.size(), 16u);
  EXPECT_EQ(s.clientMarker.size(), 5u);
  EXPECT_EQ(s.requestTimeout, 20);
  // The masked description must not contain the raw key.
  EXPECT_EQ(s.describeMasked().find(s.commandKey), std::string::npos);
  EXPECT_EQ(s.describeMasked().find(s.wechatAppSecret), std::string::npos);
}

TEST(Settings, ErrorsNameTheFileAndTheKey) {
  // Removing any one of these keys must give an error that quotes the key and names the file.
  for (const char* key : {"commandURL", "commandKey", "imPasswordSuffix", "requestTimeout"}) {
    auto v = completeSettings();
    v.erase(key);
    std::string err = loadError(v.dump());
    EXPECT_NE(err.find(std::string("\"") + key + "\""), std::string::npos) << err;
    EXPECT_NE(err.find("settings.json"), std::string::npos) << err;
  }
  // Both text that cannot be parsed and a JSON array are reported as "not a JSON object".
  EXPECT_NE(loadError("{not json").find("not a JSON object"), std::string::npos);
  EXPECT_NE(loadError("[]").find("not a JSON object"), std::string::npos);
  auto v = completeSettings();
  v["commandKey"] = 5;
  EXPECT_NE(loadError(v.dump()).find("\"commandKey\" must be a text"), std::string::npos);
  try {
    // A missing file must throw, with its path in the message. Reaching FAIL() means no exception
    // was thrown.
    sys::Settings::load("/nonexistent/haldren.json");
    FAIL();
  } catch (const sys::SettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/haldren.json"), std::string::npos);
  }
}

TEST(Settings, TimeZoneIsAKnownZoneAndMayBeLeftOut) {
  auto path = sys::AppHome::setTemporary() / "settings.json";
  auto v = completeSettings();
  // The shipped zone also serves as the default once the key is erased.
  EXPECT_EQ(v["timeZone"], "Asia/Shanghai");
  v["timeZone"] = "Europe/Berlin";
  std::ofstream(path) << v.dump();
  EXPECT_EQ(sys::Settings::load(path).timeZone, "Europe/Berlin");
  v.erase("timeZone");
  std::ofstream(path, std::ios::trunc) << v.dump();
  EXPECT_EQ(sys::Settings::load(path).timeZone, "Asia/Shanghai");
  // A zone name that is not known is rejected with the key quoted.
  v["timeZone"] = "Mars/Olympus";
  EXPECT_NE(loadError(v.dump()).find("\"timeZone\" names no time zone"), std::string::npos);
}

TEST(Log, MasksSecretValuesAtAnyDepth) {
  sys::Value request =
      sys::Value::array({{{"command", "login"}, {"alias", 6001}},
                         {{"mobileNbr", "13800000000"},
                          {"loginPswd", "ABC"},
                          {"token", "t"},
                          {"nested", {{"drawPswd", "x"}, {"Password2", "y"}, {"realName", "王"}}},
                          {"code", "1234"},
                          {"idCard", "1101"},
                          {"bankAccount", "6222"},
                          {"owner", "王小明"},
                          {"phoneVerifyCode", "9"},
                          {"realNameCode", "8"},
                          {"commandCode", "6001"}}});
  auto masked = sys::maskSecrets(request);
  const auto& p = masked[1];
  // The mobile number and commandCode stay, while code, phoneVerifyCode and realNameCode are
  // masked, so matching is not a simple suffix test.
  EXPECT_EQ(p["mobileNbr"], "13800000000");
  EXPECT_EQ(p["commandCode"], "6001");
  for (const char* k : {"loginPswd", "token", "code", "idCard", "bankAccount", "owner",
                        "phoneVerifyCode", "realNameCode"}) {
    EXPECT_EQ(p[k], "***") << k;
  }
  EXPECT_EQ(p["nested"]["drawPswd"], "***");
  EXPECT_EQ(p["nested"]["Password2"], "***");
  EXPECT_EQ(p["nested"]["realName"], "***");
  // The first element, the command header, passes through unchanged.
  EXPECT_EQ(masked[0], request[0]);
}

TEST(Log, KeepsLinesForTests) {
  // The log is cleared first, so the count of 1 counts only this line.
  sys::Log::clear();
  sys::Log::write("口令已过期");
  EXPECT_TRUE(sys::Log::contains("口令已过期"));
  EXPECT_EQ(sys::Log::lines().size(), 1u);
}

}  // namespace
