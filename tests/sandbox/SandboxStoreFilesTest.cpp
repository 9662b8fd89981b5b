// Where the sandbox keeps its store, and who else may touch it: the store is
// its user's alone to read, one sandbox at a time serves from it, and a
// temporary folder or store folder it cannot trust is refused with a word.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "SandboxProcess.h"
#include "platform/foundation/AppHome.h"
#include "platform/store/Database.h"
#include "serving/OwnFiles.h"
#include "support/AnotherUser.h"
#include "support/PrivateFiles.h"

namespace {

namespace fs = std::filesystem;
using sandboxtest::SandboxProcess;

// A second sandbox on a store one serves from would sweep, at its start,
// the media files the first has written and not yet named in a message (and
// --reset would rebuild the store under it): it is refused and touches
// nothing. The hold goes with the first one's process.
TEST(SandboxStoreTest, ASecondSandboxOnAStoreInUseIsRefusedAndTouchesNothing) {
  SandboxProcess first;
  ASSERT_TRUE(first.start()) << first.errors();
  const fs::path store = first.folder() / "sandbox.db";
  // A picture the first one is writing: its file is there, no row names it yet.
  const fs::path writing = first.folder() / "sandbox.db-media" / "00112233445566778899aabbccddeeff";
  ASSERT_TRUE(sys::writeFileAtomically(writing, "picture bytes"));

  SandboxProcess second;
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "with --reset" : "as it is");
    std::vector<std::string> flags = {"--db", store.string()};
    if (reset) flags.push_back("--reset");
    EXPECT_FALSE(second.start(flags));
    const std::string errors = second.errors();
    EXPECT_NE(errors.find("the store " + store.string() + " is in use by another haldren-sandbox"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("--db PATH"), std::string::npos) << errors;
    EXPECT_TRUE(fs::exists(writing));
    EXPECT_TRUE(first.login("13800000001", "abc123")) << "the first one no longer serves";
  }

  first.stop();
  ASSERT_TRUE(second.start({"--db", store.string()})) << second.errors();
  EXPECT_TRUE(second.login("13800000001", "abc123"));
  // What it held back from: the start's sweep of files no message names.
  EXPECT_FALSE(fs::exists(writing));
}

// The hold is the store file's, not its name's: a second name of a store in
// use (a hard link) is refused as the first name is. A symbolic link is no
// store at all: it is refused before it is opened.
TEST(SandboxStoreTest, AStoreInUseIsRefusedUnderAnotherNameOfIt) {
  SandboxProcess first;
  ASSERT_TRUE(first.start()) << first.errors();
  const fs::path store = first.folder() / "sandbox.db";
  struct Case {
    const char* what;
    bool hard;
    const char* said;
  };
  for (const Case& c :
       {Case{"a hard link", true, "is in use by another haldren-sandbox"},
        Case{"a symbolic link", false, "is not a plain file (a link, a folder or a device)"}}) {
    SCOPED_TRACE(c.what);
    SandboxProcess second;
    const fs::path name = second.folder() / "another-name.db";
    if (c.hard) {
      fs::create_hard_link(store, name);
    } else {
      fs::create_symlink(store, name);
    }
    EXPECT_FALSE(second.start({"--db", name.string()}));
    const std::string errors = second.errors();
    EXPECT_NE(errors.find(name.string() + " " + c.said), std::string::npos) << errors;
    EXPECT_TRUE(first.login("13800000001", "abc123")) << "the first one no longer serves";
  }
}

// The store keeps SMS codes in the clear: it, its write-ahead log and that
// log's index are readable by the user alone, a store of his from before
// included.
TEST(SandboxStoreTest, TheStoreAndItsWriteAheadLogAreTheUsersAlone) {
  SandboxProcess process;
  const fs::path store = process.folder() / "kept" / "sandbox.db";
  auto modes = [&] {
    std::string found;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const auto mode = support::modeOf(store.string() + suffix);
      found += std::string(suffix) + (mode ? " " + support::modeText(*mode) : " missing") + "; ";
    }
    return found;
  };
  const std::string alone = " 600; -wal 600; -shm 600; ";
  // The mask most users have, under which files are made readable by all.
  bool started = false;
  {
    const support::WithUmask usual(022);
    started = process.start({"--db", store.string()});
  }
  ASSERT_TRUE(started) << process.errors();
  ASSERT_TRUE(process.login("13800000001", "abc123"));
  EXPECT_EQ(modes(), alone) << "a store made afresh";

  process.stop();
  for (const char* suffix : {"", "-wal", "-shm"}) {
    ::chmod((store.string() + suffix).c_str(), 0644);
  }
  ASSERT_TRUE(process.start({"--db", store.string()})) << process.errors();
  ASSERT_TRUE(process.login("13800000001", "abc123"));
  EXPECT_EQ(modes(), alone) << "a store of his from before, made readable by others";
}

// A TMPDIR that names no folder is said; the store is not made elsewhere
// (such as below the current folder).
TEST(SandboxStoreTest, ATemporaryFolderThatIsNoFolderIsRefused) {
  struct Case {
    const char* what;
    bool file;
  };
  const fs::path below = fs::current_path() / "haldren-sandbox";
  const bool wasBelow = fs::exists(below);
  for (const Case& c : {Case{"not there", false}, Case{"a file", true}}) {
    SCOPED_TRACE(c.what);
    SandboxProcess process;
    const fs::path temporary = process.folder() / "temporary";
    if (c.file) {
      ASSERT_TRUE(sys::writeFileAtomically(temporary, "not a folder"));
    }
    process.setDefaultStoreUnder(temporary);
    EXPECT_FALSE(process.start());
    const std::string errors = process.errors();
    EXPECT_NE(errors.find("the temporary folder " + temporary.string() + " (TMPDIR)"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("--db PATH"), std::string::npos) << errors;
    EXPECT_EQ(fs::is_regular_file(temporary), c.file);
    if (!wasBelow) {
      EXPECT_FALSE(fs::exists(below));
    }
  }
}

// The default store folder made first by another user is refused, naming
// him; only a user who may give a folder away (root) can make one here.
TEST(SandboxStoreTest, TheDefaultStoreFolderOfAnotherOwnerIsRefused) {
  if (!support::mayGiveAway("a folder of another owner")) return;
  SandboxProcess process;
  const fs::path temporary = process.folder() / "temporary";
  const fs::path folder = temporary / "haldren-sandbox";
  fs::create_directories(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  ASSERT_TRUE(support::giveAway(folder));
  process.setDefaultStoreUnder(temporary);
  EXPECT_FALSE(process.start());
  const std::string errors = process.errors();
  EXPECT_NE(
      errors.find("the store folder " + folder.string() + " " + support::belongsToAnotherUser()),
      std::string::npos)
      << errors;
  EXPECT_TRUE(fs::is_empty(folder));
}

// A folder beside a store, made first as another user could leave it while
// the store's folder was open to him: his, open to all; this user's own,
// open to all; a link to such a folder elsewhere.
enum class Planted { owner, mode, link };
struct PlantedCase {
  const char* what;
  Planted kind;
  std::string said;
};
const PlantedCase kPlantedCases[] = {
    {"another user's, open to all", Planted::owner, support::belongsToAnotherUser()},
    {"his own, open to all", Planted::mode, "may be written by other users (mode 777)"},
    {"a link to a folder", Planted::link, "is not a folder (a link or a file)"},
};

// Plants `folder` as `kind` says (a link's folder at `elsewhere`) and gives
// back the folder that holds what is put in it. Giving it away takes root.
fs::path plantFolder(Planted kind, const fs::path& folder, const fs::path& elsewhere) {
  const fs::path planted = kind == Planted::link ? elsewhere : folder;
  fs::create_directories(planted);
  EXPECT_EQ(::chmod(planted.c_str(), 0777), 0);
  if (kind == Planted::link) fs::create_directory_symlink(planted, folder);
  if (kind == Planted::owner) {
    EXPECT_TRUE(support::giveAway(planted));
  }
  return planted;
}

// Whether a case can be tried by this user; the test is marked skipped
// where it cannot.
bool plantable(const PlantedCase& c) {
  return c.kind != Planted::owner || support::mayGiveAway(c.what);
}

// The folder of a store the user keeps (made his alone only after others
// could reach it, or left so by an earlier run).
fs::path keptFolder(const SandboxProcess& process) {
  const fs::path kept = process.folder() / "kept";
  fs::create_directories(kept);
  EXPECT_EQ(::chmod(kept.c_str(), 0700), 0);
  return kept;
}

// The uploads folder beside the store, files/, is checked as the store's
// folder is: one another user made first (before the store's folder was the
// user's alone), with a link in it to a file this user alone may read, would
// have GET /head_image serve that file. The sandbox does not start, saying
// why, and serves nothing.
TEST(SandboxStoreTest, AnUploadsFolderBesideTheStoreNotTheUsersAloneIsRefused) {
  for (const PlantedCase& c : kPlantedCases) {
    SCOPED_TRACE(c.what);
    if (!plantable(c)) continue;
    SandboxProcess process;
    const fs::path secret = process.folder() / "secret";
    ASSERT_TRUE(sys::writeFileAtomically(secret, "this user's alone"));
    const fs::path kept = keptFolder(process);
    const fs::path files = kept / "files";
    const fs::path planted = plantFolder(c.kind, files, process.folder() / "elsewhere");
    fs::create_symlink(secret, planted / "avatar.png");
    if (c.kind == Planted::owner) {
      ASSERT_TRUE(support::giveAway(planted / "avatar.png"));
    }
    const bool started = process.start({"--db", (kept / "sandbox.db").string()});
    EXPECT_FALSE(started);
    if (started) {
      EXPECT_NE(process.get("/head_image/avatar.png").body, "this user's alone");
    }
    const std::string errors = process.errors();
    EXPECT_NE(errors.find("the uploads folder " + files.string() + " " + c.said), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("--files PATH"), std::string::npos) << errors;
  }
}

// One made for him is his alone; a picture there is served, but never
// through a link, symbolic or hard, to a file the user alone may read.
TEST(SandboxStoreTest, TheUploadsFolderBesideTheStoreIsMadeForTheUserAndServesNoLink) {
  SandboxProcess process;
  const fs::path secret = process.folder() / "secret";
  ASSERT_TRUE(sys::writeFileAtomically(secret, "this user's alone"));
  const fs::path store = process.folder() / "kept" / "sandbox.db";
  {
    bool started = false;
    {
      const support::WithUmask usual(022);
      started = process.start({"--db", store.string()});
    }
    ASSERT_TRUE(started) << process.errors();
  }
  const fs::path files = store.parent_path() / "files";
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(files)));
  EXPECT_EQ(support::modeOf(files), 0700u);

  ASSERT_TRUE(sys::writeFileAtomically(files / "plain.png", "a picture"));
  fs::create_symlink(secret, files / "symbolic.png");
  fs::create_hard_link(secret, files / "hard.png");
  EXPECT_EQ(process.get("/head_image/plain.png").body, "a picture");
  for (const char* name : {"symbolic.png", "hard.png"}) {
    SCOPED_TRACE(name);
    const auto served = process.get(std::string("/head_image/") + name);
    EXPECT_EQ(served.status, 404);
    EXPECT_EQ(served.body.find("this user's alone"), std::string::npos);
  }
}

// The IM server keeps the pictures and voices it delivers in a folder beside
// the store (<store>-media): one another user made first, or one others may
// write, could hold links to files the server would read and deliver, or
// take what members sent. It is checked as the uploads folder is, and one
// made for the user is his alone whatever the umask.
TEST(SandboxStoreTest, TheMediaFolderBesideTheStoreIsTheUsersAlone) {
  std::vector<PlantedCase> cases(std::begin(kPlantedCases), std::end(kPlantedCases));
  cases.push_back({"none yet", Planted::mode, ""});
  for (const PlantedCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!plantable(c)) continue;
    SandboxProcess process;
    const fs::path kept = keptFolder(process);
    const fs::path media = kept / "sandbox.db-media";
    if (!c.said.empty()) plantFolder(c.kind, media, process.folder() / "elsewhere");
    bool started = false;
    {
      const support::WithUmask usual(022);
      started = process.start({"--db", (kept / "sandbox.db").string()});
    }
    const std::string errors = process.errors();
    if (c.said.empty()) {
      ASSERT_TRUE(started) << errors;
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(media)));
      EXPECT_EQ(support::modeOf(media), 0700u);
      continue;
    }
    EXPECT_FALSE(started);
    EXPECT_NE(errors.find("the IM media folder " + media.string() + " " + c.said),
              std::string::npos)
        << errors;
  }
}

// A store named with --db where other users may put files (a temporary
// folder every user shares): another could make the store, or a file SQLite
// takes as it finds it beside the store, before the sandbox does, and then
// read the codes it keeps and write his own over them. The folder the store
// is in is the user's alone, as the default store folder is, or the sandbox
// does not start, saying why, and makes nothing in it.
TEST(SandboxStoreTest, TheFolderOfANamedStoreIsTheUsersAlone) {
  struct Case {
    const char* what;
    bool made;
    mode_t mode;
    bool anothers;
    std::string said;  // empty: it serves
  };
  const Case cases[] = {
      {"absent: made for him alone", false, 0, false, ""},
      {"his own, which others may read", true, 0755, false, ""},
      {"shared as a temporary folder is, sticky", true, 01777, false,
       "may be written by other users (mode 1777)"},
      {"his group may write it", true, 0770, false, "may be written by other users (mode 770)"},
      {"another user's", true, 0755, true, support::belongsToAnotherUser()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.anothers && !support::mayGiveAway(c.what)) continue;
    SandboxProcess process;
    const fs::path folder = process.folder() / "stores";
    if (c.made) {
      fs::create_directories(folder);
      ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
      if (c.anothers) {
        ASSERT_TRUE(support::giveAway(folder));
      }
    }
    const fs::path store = folder / "sandbox.db";
    const bool started = process.start({"--db", store.string()});
    const std::string errors = process.errors();
    if (c.said.empty()) {
      ASSERT_TRUE(started) << errors;
      EXPECT_TRUE(process.login("13800000001", "abc123"));
      EXPECT_EQ(support::modeOf(folder), c.made ? unsigned{c.mode} : 0700u);
      continue;
    }
    EXPECT_FALSE(started);
    EXPECT_NE(errors.find("the store folder " + folder.string() + " " + c.said), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("--db PATH"), std::string::npos) << errors;
    EXPECT_TRUE(fs::is_empty(folder));
  }
}

// The store, and each file SQLite keeps beside it (its journal, write-ahead
// log and that log's index), found in the store's folder: one another user
// made, or one others may write, would be taken as it is (his store, or
// pages of his in its log), and a link would have them kept elsewhere. The
// sandbox does not start, naming the file and why, and leaves it as it was.
TEST(SandboxStoreTest, AStoreFileNotTheUsersAloneIsRefused) {
  enum class Plant { anothers, openToAll, link };
  struct Case {
    const char* what;
    const char* suffix;
    Plant plant;
    std::string said;
  };
  const Case cases[] = {
      {"the store, another user's", "", Plant::anothers, support::belongsToAnotherUser()},
      {"the store, open to all", "", Plant::openToAll, "may be written by other users (mode 666)"},
      {"the store, a link", "", Plant::link, "is not a plain file (a link, a folder or a device)"},
      {"its journal, another user's", "-journal", Plant::anothers, support::belongsToAnotherUser()},
      {"its write-ahead log, another user's", "-wal", Plant::anothers,
       support::belongsToAnotherUser()},
      {"its write-ahead log, open to all", "-wal", Plant::openToAll,
       "may be written by other users (mode 666)"},
      {"its write-ahead log, a link", "-wal", Plant::link,
       "is not a plain file (a link, a folder or a device)"},
      {"the log's index, another user's", "-shm", Plant::anothers, support::belongsToAnotherUser()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.plant == Plant::anothers && !support::mayGiveAway(c.what)) continue;
    SandboxProcess process;
    const fs::path kept = keptFolder(process);
    const fs::path store = kept / "sandbox.db";
    const fs::path planted = store.string() + c.suffix;
    const fs::path target = c.plant == Plant::link ? process.folder() / "elsewhere" : planted;
    if (*c.suffix) {
      ASSERT_TRUE(sys::writeFileAtomically(target, "what another user put there"));
    } else {
      // A store of his, which a sandbox would take up as it is.
      store::Database(target).exec("CREATE TABLE his (code TEXT); INSERT INTO his VALUES ('1')");
    }
    std::string his;
    ASSERT_TRUE(sys::readFile(target, his));
    ASSERT_EQ(::chmod(target.c_str(), c.plant == Plant::openToAll ? 0666 : 0600), 0);
    if (c.plant == Plant::anothers) {
      ASSERT_TRUE(support::giveAway(target));
    }
    if (c.plant == Plant::link) fs::create_symlink(target, planted);

    EXPECT_FALSE(process.start({"--db", store.string()}));
    const std::string errors = process.errors();
    EXPECT_NE(errors.find("the store file " + planted.string() + " " + c.said), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("--db PATH"), std::string::npos) << errors;
    std::string now;
    ASSERT_TRUE(sys::readFile(target, now));
    EXPECT_EQ(now, his);
    if (*c.suffix) {
      EXPECT_FALSE(fs::exists(store)) << "the store was made beside a file it refused";
    }
  }
}

// What is the user's own is told by its owner, never by its group: a file
// of his in another group is his, and another user's file in his group is
// not. (The files the tests give away change owner and group at once, so
// they cannot tell the two apart.)
TEST(OwnFilesTest, AFileIsTheUsersByItsOwnerNotItsGroup) {
  const uid_t me = ::geteuid(), someoneElse = me + 1;
  const gid_t myGroup = ::getegid(), anotherGroup = myGroup + 1;
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    bool refused;
  };
  const Case cases[] = {
      {"his, in his group", me, myGroup, false},
      {"his, in another group", me, anotherGroup, false},
      {"another user's, in his group", someoneElse, myGroup, true},
      {"another user's, in another group", someoneElse, anotherGroup, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat status {};
    status.st_mode = S_IFREG | 0600;
    status.st_uid = c.owner;
    status.st_gid = c.group;
    const auto refusal = sandbox::own::refusal(status, sandbox::own::Kind::file, "the store",
                                               "/tmp/sandbox.db", "read its codes");
    EXPECT_EQ(refusal.has_value(), c.refused) << refusal.value_or("");
    if (c.refused && refusal) {
      EXPECT_NE(refusal->find("belongs to another user (uid " + std::to_string(someoneElse) + ")"),
                std::string::npos)
          << *refusal;
    }
  }
}

}  // namespace
