// The groups the IM server writes out for a group's change, in this process:
// each reader gets the text the wire has always carried, byte for byte, the
// group saying whether he belongs to it, whichever reader's text was made
// and kept first.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Bounds.h"
#include "SandboxProcess.h"
#include "im/ImCallParts.h"
#include "im/ImGroupViews.h"
#include "platform/imcore/ImService.h"
#include "platform/imwire/ImProfileChange.h"
#include "platform/imwire/ImWire.h"
#include "platform/store/Database.h"
#include "store/SandboxStore.h"

namespace {

using services::ImService;

// A group of ann's with ben and cat (ben with a nickname), from which ann
// then removes cat: ben reads the removal as a member, cat as one no longer
// in the group.
class ImGroupViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.setQueueGroupChanges(true);
    for (const char* name : {"ann", "ben", "cat"})
      ASSERT_FALSE(service.registerAccount(name, "secret1"));
    ASSERT_FALSE(service.updateProfile("ben", services::ImProfileChange::nickname("小本")));
    ASSERT_FALSE(service.createGroup("ann", "茶话会", "", {"ben", "cat"}, groupId));
    for (const char* name : {"ann", "ben", "cat"})
      service.acknowledge(name, std::numeric_limits<std::int64_t>::max());
    ASSERT_FALSE(service.removeMembers("ann", groupId, {"cat"}));
  }

  // The group as the wire carries it to a reader in it or not.
  std::string groupAsSeen(bool isMember) const {
    auto user = [](const std::string& name, const std::string& nickname) {
      return R"({"userName":")" + name + R"(","nickname":")" + nickname +
             R"(","gender":0,"region":"","signature":"","avatarURL":""})";
    };
    return R"({"groupId":")" + groupId + R"(","name":"茶话会","description":"","owner":"ann",)" +
           R"("members":[)" + user("ann", "") + "," + user("ben", "小本") + R"(],"isMember":)" +
           (isMember ? "true" : "false") + "}";
  }

  // What `reader` gets of the removal through `views`: the event, then the
  // group.
  std::vector<std::string> written(sandbox::ImGroupViews& views, const std::string& reader) {
    std::vector<std::string> texts;
    for (const auto& item : service.waitingRecordsAfter(reader, 0, 10)) {
      texts.emplace_back();
      views.appendChangeText(texts.back(), item);
    }
    return texts;
  }

  sandboxtest::SandboxProcess folder;  // a scratch folder
  const std::filesystem::path file = folder.folder() / "store.db";
  sandbox::SandboxStore store{file, sandboxtest::sourceDir() / "sandbox" / "seed.json", true};
  store::Database db{file};
  ImService service{db};
  std::string groupId;
};

TEST_F(ImGroupViewsTest, EachReaderGetsTheGroupAsHeSeesItWhoeverIsFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> readers;
  };
  const std::vector<Case> cases = {
      {"a member first", {"ben", "cat", "ben", "cat"}},
      {"one removed first", {"cat", "ben", "cat", "ben"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sandbox::ImGroupViews views(file);
    for (const auto& reader : c.readers) {
      SCOPED_TRACE(reader);
      const bool member = reader == "ben";
      const auto texts = written(views, reader);
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(texts[1], groupAsSeen(member));
      // The event carries the group where its own text has it, and is the
      // member's read of it written out.
      const auto read = service.waitingAfter(reader, 0, 10);
      ASSERT_EQ(read.size(), 2u);
      ASSERT_TRUE(read[0].message);
      EXPECT_EQ(texts[0], services::ImWire::text(services::ImWire::message(*read[0].message)));
      EXPECT_NE(texts[0].find(R"(,"group":)" + groupAsSeen(member) + ","), std::string::npos)
          << texts[0];
    }
  }
}

// A request's list of names (a group's members to make or add) is read
// only up to its bound, before the service sees it: past it, whatever the
// names, it is not read at all. Within it, the service answers a list longer
// than a group may hold with its own code.
TEST(ImCallPartsTest, ANameListPastItsBoundIsNotRead) {
  using sandbox::ImCallParts;
  using sandbox::bounds::kMostImNamesInRequest;
  auto names = [](std::size_t count) {
    sys::Value list = sys::Value::array();
    for (std::size_t i = 0; i < count; ++i) list.push_back("member" + std::to_string(i));
    return sys::Value{{"members", list}};
  };
  const auto most = ImCallParts::nameList(names(kMostImNamesInRequest), "members");
  ASSERT_TRUE(most);
  EXPECT_EQ(most->size(), kMostImNamesInRequest);
  EXPECT_EQ(most->back(), "member" + std::to_string(kMostImNamesInRequest - 1));
  EXPECT_FALSE(ImCallParts::nameList(names(kMostImNamesInRequest + 1), "members"));
  EXPECT_FALSE(ImCallParts::nameList(names(10 * kMostImNamesInRequest), "members"));
  EXPECT_EQ(ImCallParts::nameList(sys::Value::object(), "members"), std::vector<std::string>{})
      << "no list is an empty one";
}

}  // namespace
