// What /center/uploadFile keeps: uploads within a bound of their own, an
// unnamed upload gone after a while, a named one or a picture put in the
// folder by hand kept for good, and nothing stored unchecked.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SandboxProcess.h"
#include "SandboxServer.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/JsonText.h"
#include "platform/ui/images/Image.h"
#include "serving/Uploads.h"
#include "store/SandboxStore.h"

namespace {

using sandbox::Uploads;
namespace fs = std::filesystem;

// The names of the files in `folder`.
std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.insert(it->path().filename().string());
  return names;
}

// `path` made to look written `age` ago.
void age(const fs::path& path, std::chrono::seconds age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

class UploadsTest : public ::testing::Test {
 protected:
  sandboxtest::SandboxProcess scratch;  // a fresh folder
  const fs::path folder = scratch.folder() / "files";
  std::set<std::string> named;
  Uploads uploads{folder, Uploads::Limits{1000, 3, 3600}, [this] { return named; }};

  std::string stored(std::size_t bytes) {
    const auto result = uploads.store(std::string(bytes, 'p'));
    EXPECT_EQ(result.outcome, Uploads::Outcome::Stored);
    return result.name;
  }
};

// A picture is read only from a plain file of the folder's own: never
// through a link, symbolic or hard, to a file its user alone may read, nor
// from a pipe (which would hold the reader).
TEST_F(UploadsTest, APictureIsReadOnlyFromAPlainFileOfTheFolder) {
  const fs::path secret = scratch.folder() / "secret";
  ASSERT_TRUE(sys::writeFileAtomically(secret, "his own"));
  fs::create_directories(folder);
  ASSERT_TRUE(sys::writeFileAtomically(folder / "plain.png", "picture"));
  fs::create_symlink(secret, folder / "symbolic.png");
  fs::create_hard_link(secret, folder / "hard.png");
  ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
  EXPECT_EQ(uploads.read("plain.png"), std::optional<std::string>("picture"));
  for (const char* name : {"symbolic.png", "hard.png", "pipe.png", "missing.png", "../secret"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(uploads.read(name), std::nullopt);
  }
}

TEST_F(UploadsTest, UploadsPastTheirBytesOrCountAreRefusedAndNothingIsStored) {
  struct Case {
    const char* what;
    std::vector<std::size_t> before;  // stored first
    std::size_t next;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"up to the bytes", {400, 400}, 200, true},
      {"a byte past them", {400, 400}, 201, false},
      {"the third file", {10, 10}, 10, true},
      {"a fourth file", {10, 10, 10}, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    for (std::size_t bytes : c.before) stored(bytes);
    const auto before = filesIn(folder);
    const auto result = uploads.store(std::string(c.next, 'p'));
    EXPECT_EQ(result.outcome, c.fits ? Uploads::Outcome::Stored : Uploads::Outcome::Full);
    EXPECT_EQ(filesIn(folder).size(), before.size() + (c.fits ? 1 : 0));
  }
}

// Only an upload no member names and an hour old goes; it makes room for
// the next one. A picture put in the folder by hand is neither counted nor
// removed.
TEST_F(UploadsTest, AnUnnamedUploadGoesAfterAnHourAndMakesRoom) {
  fs::create_directories(folder);
  ASSERT_TRUE(sys::writeFileAtomically(folder / "10001.png", std::string(5000, 's')));
  age(folder / "10001.png", std::chrono::hours(48));
  const std::string oldUnnamed = stored(300);
  const std::string oldNamed = stored(300);
  const std::string young = stored(300);
  named = {oldNamed, "10001.png"};
  age(folder / oldUnnamed, std::chrono::seconds(3601));
  age(folder / oldNamed, std::chrono::hours(48));
  age(folder / young, std::chrono::seconds(3500));

  const auto result = uploads.store(std::string(300, 'n'));
  ASSERT_EQ(result.outcome, Uploads::Outcome::Stored);
  EXPECT_EQ(filesIn(folder), (std::set<std::string>{"10001.png", oldNamed, young, result.name}));
  // Full again by count, and nothing is old enough to go.
  EXPECT_EQ(uploads.store("x").outcome, Uploads::Outcome::Full);
  EXPECT_EQ(uploads.held().files, 3u);
}

// The sandbox's own route, in process: a picture is stored only once the
// bounded check passed (503 while the decodings' budget is full), within
// the uploads' bound (503 past it), and the unnamed uploads an earlier run
// left go at start.
class UploadRouteTest : public ::testing::Test {
 protected:
  void start(Uploads::Limits limits) {
    store = std::make_unique<sandbox::SandboxStore>(
        scratch.folder() / "store.db", sandboxtest::sourceDir() / "sandbox" / "seed.json", false);
    sandbox::ServerOptions options{scratch.settings(), files, {}};
    options.uploads = limits;
    server = std::make_unique<sandbox::SandboxServer>(*store, options);
    port = server->bind(0);
    ASSERT_GT(port, 0);
    serving = std::thread([this] { server->serve(); });
  }
  void TearDown() override {
    if (server) server->stop();
    if (serving.joinable()) serving.join();
  }
  httplib::Result upload(const std::string& png) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    return client.Post("/center/uploadFile",
                       httplib::MultipartFormDataItems{{"fileName", png, "a.png", "image/png"}});
  }

  sandboxtest::SandboxProcess scratch;
  const fs::path files = scratch.folder() / "files";
  std::unique_ptr<sandbox::SandboxStore> store;
  std::unique_ptr<sandbox::SandboxServer> server;
  int port = 0;
  std::thread serving;
  const std::string png = ui::Image::filled({40, 40}, 10, 120, 200)->pngData();
};

TEST_F(UploadRouteTest, APictureIsNotStoredWhileTheDecodingsBudgetIsFull) {
  start({});
  {
    auto everything = ui::DecodingBudget::process().take(ui::DecodingBudget::kProcessBytes,
                                                         std::chrono::milliseconds(0));
    ASSERT_TRUE(everything);
    const auto busy = upload(png);
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 503);
    EXPECT_EQ(sys::JsonText::read(busy->body), sys::Value::parse(R"([{"returnCode":-1}])"));
    EXPECT_TRUE(filesIn(files).empty());
  }
  const auto taken = upload(png);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200);
  EXPECT_EQ(filesIn(files).size(), 1u);
}

TEST_F(UploadRouteTest, PastTheUploadsBoundAnUploadFailsAsTheClientShowsAndOldUnnamedOnesGo) {
  // Left by an earlier run: an old upload nobody names, and one a member
  // names as his avatar.
  fs::create_directories(files);
  const std::string left = "00112233445566778899aabb.png";
  const std::string avatar = "ffeeddccbbaa998877665544.png";
  for (const auto& name : {left, avatar}) {
    ASSERT_TRUE(sys::writeFileAtomically(files / name, png));
    age(files / name, std::chrono::hours(2));
  }
  {
    sandbox::SandboxStore seeded(scratch.folder() / "store.db",
                                 sandboxtest::sourceDir() / "sandbox" / "seed.json", true);
    seeded.updateMemberProfile(10001, {{"headImg", avatar}});
  }
  start({png.size() * 3, 100, 3600});
  EXPECT_EQ(filesIn(files), (std::set<std::string>{avatar})) << "swept at start";

  ASSERT_EQ(upload(png)->status, 200);
  ASSERT_EQ(upload(png)->status, 200);
  const auto full = upload(png);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->status, 503);
  EXPECT_EQ(full->get_header_value("Content-Type"), "text/html");
  EXPECT_EQ(sys::JsonText::read(full->body), sys::Value::parse(R"([{"returnCode":-1}])"));
  EXPECT_EQ(filesIn(files).size(), 3u);
}

}  // namespace
