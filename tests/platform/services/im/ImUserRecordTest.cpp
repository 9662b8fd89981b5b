// A chat user as each place writes him, byte for byte: the wire's answer
// (his avatar's bytes when it carries them), the chat history's row (the
// digest even when empty, never the bytes) and the IM core's kept profile
// (neither his name nor his avatar's address: the avatar's version, and its
// digest when he has one).
#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/Sha256.h"
#include "platform/foundation/AppHome.h"
#include "platform/imcore/ImService.h"
#include "platform/imwire/ImProfileChange.h"
#include "platform/imwire/ImWire.h"
#include "platform/services/im/ImHistory.h"
#include "platform/store/Database.h"

namespace {

using services::ChatUser;
using services::ImWire;

TEST(ImUserRecordTest, EachPlaceWritesAUserWithItsOwnKeys) {
  const std::string avatar = "\x01\x02";
  const std::string digest = crypto::sha256Hex(avatar);
  const ChatUser ann{"ann", "安\"宁", 2, "上海", "", avatar, "im-local://avatar/ann?v=1", digest};
  const ChatUser ben{"ben", "", 0, "", "", "", "", ""};

  EXPECT_EQ(ImWire::text(ImWire::user(ann)),
            R"({"userName":"ann","nickname":"安\"宁","gender":2,"region":"上海","signature":"",)"
            R"("avatarURL":"im-local://avatar/ann?v=1","avatarDigest":")" +
                digest + R"(","avatar":"AQI="})");
  EXPECT_EQ(ImWire::text(ImWire::user(ben)),
            R"({"userName":"ben","nickname":"","gender":0,"region":"","signature":"",)"
            R"("avatarURL":""})");

  const auto folder = sys::AppHome::setTemporary();
  const auto file = folder / "IM" / "history.db";
  {
    services::ImHistory history{file};
    history.storeUser("me", ann);
    history.storeUser("me", ben);
  }
  store::Database kept(file);
  auto historyRow = [&](const std::string& userName) {
    auto row = kept.query(
        "SELECT record FROM targets WHERE owner = 'me' AND json_extract(record, '$.userName') = ?",
        {userName});
    return row.step() ? row.text(0) : std::string();
  };
  // The history's text writer escapes a slash.
  EXPECT_EQ(historyRow("ann"),
            R"({"userName":"ann","nickname":"安\"宁","gender":2,"region":"上海","signature":"",)"
            R"("avatarURL":"im-local:\/\/avatar\/ann?v=1","avatarDigest":")" +
                digest + R"("})");
  EXPECT_EQ(historyRow("ben"),
            R"({"userName":"ben","nickname":"","gender":0,"region":"","signature":"",)"
            R"("avatarURL":"","avatarDigest":""})");

  store::Database db(":memory:");
  services::ImService service(db);
  for (const char* name : {"ann", "ben"}) ASSERT_FALSE(service.registerAccount(name, "pw1"));
  ASSERT_FALSE(service.updateProfile("ann", services::ImProfileChange::nickname("安\"宁")));
  ASSERT_FALSE(service.updateProfile("ann", services::ImProfileChange::avatar(avatar)));
  auto profile = [&](const std::string& userName) {
    auto row = db.query("SELECT profile FROM imAccounts WHERE userName = ?", {userName});
    return row.step() ? row.text(0) : std::string();
  };
  EXPECT_EQ(profile("ann"),
            R"({"nickname":"安\"宁","gender":0,"region":"","signature":"","avatarVersion":1,)"
            R"("avatarDigest":")" +
                digest + R"("})");
  EXPECT_EQ(profile("ben"),
            R"({"nickname":"","gender":0,"region":"","signature":"","avatarVersion":0})");
  EXPECT_EQ(service.user("ann")->avatarURL, "im-local://avatar/ann?v=1");
  EXPECT_EQ(service.user("ann")->avatarData, avatar);
}

}  // namespace
