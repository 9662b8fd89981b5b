#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/UserDefaults.h"
#include "support/PrivateFiles.h"

namespace {
namespace fs = std::filesystem;

class StoresTest : public ::testing::Test {
 protected:
  void SetUp() override { home = sys::AppHome::setTemporary(); }
  fs::path home;
};

TEST_F(StoresTest, DefaultsKeepTheirTypesAcrossARestart) {
  auto& d = sys::UserDefaults::standard();
  d.setInteger("userId", 1);
  d.setString("token", "1");
  d.setString("empty", "");
  d.setDouble("rate", 0.5);
  d.setBool("flag", true);
  d.setObject("list", sys::Value::array({1, "a"}));
  d.setObject("dict", sys::Value{{"k", 2}});

  sys::AppHome::set(home);  // a new process reads the same home
  auto& r = sys::UserDefaults::standard();
  EXPECT_NE(&r, &d);
  EXPECT_TRUE(r.objectForKey("userId")->is_number_integer());
  EXPECT_EQ(*r.objectForKey("userId"), 1);
  EXPECT_TRUE(r.objectForKey("token")->is_string());
  EXPECT_EQ(*r.stringForKey("token"), "1");
  EXPECT_EQ(*r.stringForKey("empty"), "");
  EXPECT_TRUE(r.objectForKey("rate")->is_number_float());
  EXPECT_TRUE(r.objectForKey("flag")->is_boolean());
  EXPECT_EQ(*r.arrayForKey("list"), sys::Value::array({1, "a"}));
  EXPECT_EQ((*r.dictionaryForKey("dict"))["k"], 2);
  EXPECT_EQ(support::modeOf(home / "Library" / "Preferences" / "defaults.json"), 0600u);
}

TEST_F(StoresTest, AbsentOrNullValueRemovesTheKey) {
  auto& d = sys::UserDefaults::standard();
  d.setString("token", "abc");
  d.setObject("token", std::nullopt);
  EXPECT_FALSE(d.contains("token"));
  d.setString("token", "abc");
  d.setObject("token", sys::Value());
  EXPECT_FALSE(d.objectForKey("token").has_value());
  EXPECT_FALSE(d.stringForKey("token").has_value());  // absent is not the empty text
  d.setString("token", "");
  EXPECT_EQ(d.stringForKey("token"), std::optional<std::string>(""));
}

TEST_F(StoresTest, TypedReadingsFollowTheNumberRules) {
  auto& d = sys::UserDefaults::standard();
  d.setString("userId", "42abc");
  d.setInteger("num", 7);
  EXPECT_EQ(d.integerForKey("userId"), 42);
  EXPECT_EQ(*d.stringForKey("num"), "7");
  EXPECT_EQ(d.integerForKey("missing"), 0);
  EXPECT_FALSE(d.arrayForKey("num").has_value());
}

TEST_F(StoresTest, KeychainIsItsOwnPrivateFile) {
  sys::Keychain::standard().setString("pwdKey:13800000000", "secret");
  sys::AppHome::set(home);
  EXPECT_EQ(sys::Keychain::standard().stringForKey("pwdKey:13800000000"), "secret");
  EXPECT_FALSE(sys::UserDefaults::standard().contains("pwdKey:13800000000"));
  EXPECT_EQ(support::modeOf(home / "Library" / "Keychain" / "keychain.json"), 0600u);
  sys::Keychain::standard().remove("pwdKey:13800000000");
  EXPECT_FALSE(sys::Keychain::standard().stringForKey("pwdKey:13800000000"));
}

TEST_F(StoresTest, PlistRoundTripsEveryKind) {
  sys::Value dict = {{"FirstRun1.2.0", true}, {"n", 3},        {"r", 1.5},
                     {"s", "a<b&c"},          {"a", {1, "x"}}, {"d", {{"k", false}}}};
  auto path = sys::AppHome::documents() / "isFirst.plist";
  ASSERT_TRUE(sys::Plist::writeDictionary(path, dict));
  EXPECT_EQ(sys::Plist::readDictionary(path), dict);
  std::string xml;
  sys::readFile(path, xml);
  EXPECT_NE(xml.find("<key>FirstRun1.2.0</key>\n\t<true/>"), std::string::npos);
  EXPECT_NE(xml.find("<plist version=\"1.0\">"), std::string::npos);
}

TEST_F(StoresTest, PlistMissingOrCorruptReadsEmpty) {
  auto path = sys::AppHome::documents() / "isFirst.plist";
  EXPECT_EQ(sys::Plist::readDictionary(path), sys::Value::object());
  for (const char* bad : {"", "garbage", "<plist version=\"1.0\"><dict><key>a</key></dict>",
                          "<plist version=\"1.0\"><array><true/></array></plist>",
                          "<plist version=\"1.0\"><dict><key>a</key><integer>1x</integer>"
                          "</dict></plist>"}) {
    std::ofstream(path) << bad;
    EXPECT_EQ(sys::Plist::readDictionary(path), sys::Value::object()) << bad;
  }
}

TEST_F(StoresTest, PlistWriteLeavesNoTemporaryFileAndReplacesWhole) {
  auto path = sys::AppHome::documents() / "isFirst.plist";
  ASSERT_TRUE(sys::Plist::writeDictionary(path, {{"a", 1}, {"b", 2}}));
  ASSERT_TRUE(sys::Plist::writeDictionary(path, {{"c", 3}}));
  EXPECT_EQ(sys::Plist::readDictionary(path), (sys::Value{{"c", 3}}));
  int files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(sys::AppHome::documents())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(ChildPath, StaysInsideItsFolder) {
  fs::path folder = "/data/Documents";
  EXPECT_EQ(sys::childPath(folder, "voice_12.amr"), folder / "voice_12.amr");
  for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd", "a\\b"}) {
    EXPECT_TRUE(sys::childPath(folder, bad).empty()) << bad;
  }
}

// --- after a crash ------------------------------------------------------------

namespace crash {

// The id of a process that has ended.
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(StoresTest, AStartRemovesTheSavesOfEndedProcessesOnly) {
  const fs::path defaults = home / "Library" / "Preferences" / "defaults.json";
  const fs::path stale =
      home / "Library" / "Keychain" / ("keychain.json.tmp-" + std::to_string(endedProcess()));
  const fs::path running = home / "Documents" / ("note.json.tmp-" + std::to_string(::getppid()));
  const fs::path notOurs = home / "Documents" / "photo.tmp-x";
  for (const auto& file : {stale, running, notOurs}) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "{";
  }
  sys::AppHome::set(home);  // the next start
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(running)) << "its writer may still rename it";
  EXPECT_TRUE(fs::exists(notOurs));
  EXPECT_FALSE(fs::exists(defaults.string() + ".tmp-" + std::to_string(::getpid())));
}

// Whatever the umask, what the stores and the file helpers make in the app
// home (the home itself, its folders however deep, the user defaults, the
// keychain, a property list such as the first-run marker, a saved file) is
// the member's alone.
TEST_F(StoresTest, WhatTheHomeHoldsIsItsMembersAloneWhateverTheUmask) {
  struct Case {
    const char* mask;
    mode_t bits;
  };
  for (const Case& c : {Case{"022", 022}, Case{"000", 000}}) {
    SCOPED_TRACE(std::string("umask ") + c.mask);
    support::WithUmask withUmask(c.bits);
    const fs::path fresh = home / (std::string("made-under-") + c.mask) / "home";
    sys::AppHome::set(fresh);
    sys::UserDefaults::standard().setString("username", "13800000001");
    sys::Keychain::standard().setString("secret", "kept");
    ASSERT_TRUE(sys::Plist::writeDictionary(fresh / "Documents" / "marker.plist",
                                            sys::Value{{"first", true}}));
    ASSERT_TRUE(sys::writeFileAtomically(fresh / "Library" / "Caches" / "images" / "a", "bytes"));
    ASSERT_TRUE(sys::makePrivateFolder(fresh / "IM" / "history.db.media" / "owner"));
    EXPECT_EQ(support::modeOf(fresh / "Documents" / "marker.plist"), 0600u);
    EXPECT_EQ(support::openToOthers(fresh), "");
    sys::AppHome::set(home);
  }
}

// A home an earlier run (or another program) left open to others is the
// member's alone again once it is set: every folder and file of his in it,
// however deep. What a link in it points to, outside the home, is not his
// home's and stays as it is.
TEST_F(StoresTest, SettingAHomeTakesFromOthersWhatAnEarlierRunLeftThemInIt) {
  const fs::path outside = home.parent_path() / (home.filename().string() + "-outside");
  ASSERT_TRUE(sys::writeFileAtomically(outside, "not the home's"));
  ASSERT_EQ(::chmod(outside.c_str(), 0644), 0);
  const fs::path history = home / "IM" / "history.db";
  for (const auto& file :
       {history, fs::path(history.string() + "-wal"),
        home / "IM" / "history.db.media" / "a" / "1.image",
        home / "Library" / "Preferences" / "defaults.json", home / "Documents" / "marker.plist"}) {
    ASSERT_TRUE(sys::writeFileAtomically(file, "{}"));
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  }
  fs::create_symlink(outside, home / "Documents" / "link");
  for (const auto& folder : {home, home / "IM", home / "IM" / "history.db.media",
                             home / "IM" / "history.db.media" / "a", home / "Documents"}) {
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  }
  ASSERT_NE(support::openToOthers(home), "");

  sys::AppHome::set(home);  // the next start
  EXPECT_EQ(support::openToOthers(home), "");
  EXPECT_EQ(support::modeOf(history), 0600u) << "the owner keeps his own rights";
  EXPECT_EQ(support::modeOf(home / "IM"), 0700u);
  EXPECT_EQ(support::modeOf(outside), 0644u);
  fs::remove(outside);
}

TEST_F(StoresTest, AnUnreadableStoreIsMovedAsideAndLogged) {
  for (const char* bytes : {"", "{\"token\": ", "[1, 2]"}) {
    SCOPED_TRACE(bytes);
    sys::Log::clear();
    const fs::path file = home / "Library" / "Preferences" / "defaults.json";
    fs::create_directories(file.parent_path());
    for (const auto& entry : fs::directory_iterator(file.parent_path())) fs::remove(entry.path());
    std::ofstream(file) << bytes;
    sys::AppHome::set(home);
    EXPECT_FALSE(sys::UserDefaults::standard().objectForKey("token"));
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
      if (entry.path().filename().string().rfind("defaults.json.unreadable-", 0) == 0) {
        aside.push_back(entry.path());
      }
    }
    ASSERT_EQ(aside.size(), 1u);
    std::string kept;
    ASSERT_TRUE(sys::readFile(aside[0], kept));
    EXPECT_EQ(kept, bytes) << "kept as it was";
    EXPECT_TRUE(sys::Log::contains("defaults.json could not be read: moved to"));
    // The next save starts afresh beside it.
    sys::UserDefaults::standard().setString("token", "t");
    EXPECT_TRUE(fs::exists(aside[0]));
  }
}

}  // namespace crash

// A store the disk refuses a write keeps every change for the run, says so
// in the log and writes them all with its next write, or when it is told to
// write what waits (as the client does when it ends); a text that is not
// UTF-8 is kept with U+FFFD in its place. Neither throws out of a setter.
TEST_F(StoresTest, AChangeTheDiskRefusesIsKeptForTheRunAndWrittenWithTheNextOrWhenSynchronized) {
  struct Store {
    const char* name;
    fs::path folder;
    std::function<void(const std::string&, const std::string&)> set;
    std::function<std::optional<std::string>(const std::string&)> get;
    std::function<bool()> synchronize;
  };
  const Store stores[] = {
      {"defaults", home / "Library" / "Preferences",
       [](const auto& key, const auto& value) {
         sys::UserDefaults::standard().setString(key, value);
       },
       [](const auto& key) { return sys::UserDefaults::standard().stringForKey(key); },
       [] { return sys::UserDefaults::standard().synchronize(); }},
      {"keychain", home / "Library" / "Keychain",
       [](const auto& key, const auto& value) { sys::Keychain::standard().setString(key, value); },
       [](const auto& key) { return sys::Keychain::standard().stringForKey(key); },
       [] { return sys::Keychain::standard().synchronize(); }},
  };
  for (const auto& store : stores) {
    SCOPED_TRACE(store.name);
    sys::Log::clear();
    store.set("before", "1");
    // The folder becomes a plain file: no write reaches it.
    fs::remove_all(store.folder);
    std::ofstream(store.folder) << "not a folder";
    ASSERT_NO_THROW(store.set("refused", "2"));
    EXPECT_EQ(store.get("refused"), "2") << "kept for the run";
    EXPECT_TRUE(sys::Log::contains("could not be written"));
    ASSERT_NO_THROW(store.set("name", "\xff\xfe张"));

    fs::remove(store.folder);
    store.set("after", "3");
    sys::AppHome::set(home);  // the next start reads what was written
    EXPECT_EQ(store.get("refused"), "2");
    EXPECT_EQ(store.get("after"), "3");
    EXPECT_EQ(store.get("name"), "\uFFFD\uFFFD张");
    EXPECT_EQ(store.get("before"), "1") << "written again with the rest";

    // Refused again, and no change after the disk has room: what waits is
    // written when asked for, and only then.
    EXPECT_TRUE(store.synchronize()) << "nothing waits";
    fs::remove_all(store.folder);
    std::ofstream(store.folder) << "not a folder";
    store.set("late", "4");
    EXPECT_FALSE(store.synchronize()) << "the disk still refuses it";
    fs::remove(store.folder);
    EXPECT_TRUE(store.synchronize());
    sys::AppHome::set(home);
    EXPECT_EQ(store.get("late"), "4");
    EXPECT_EQ(store.get("after"), "3");
  }
  // The keychain tells its caller.
  const fs::path keychain = home / "Library" / "Keychain";
  fs::remove_all(keychain);
  std::ofstream(keychain) << "not a folder";
  EXPECT_FALSE(sys::Keychain::standard().setString("password", "p"));
  fs::remove(keychain);
  EXPECT_TRUE(sys::Keychain::standard().setString("password", "p"));
}

}  // namespace
