#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Bounds.h"
#include "SandboxProcess.h"
#include "platform/crypto/Md5.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/ui/images/Image.h"
#include "support/PrivateFiles.h"
#include "support/foundation/Waits.h"

namespace {

using sandboxtest::Exchange;
using sandboxtest::SandboxProcess;

using sandboxtest::codeOf;
using sandboxtest::loginParameters;
using sandboxtest::upperMd5;

// One sandbox for the suite; each test works on its own members or only reads.
class SandboxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sandbox = std::make_unique<SandboxProcess>();
    ASSERT_TRUE(sandbox->start()) << "build haldren-sandbox first";
  }
  static void TearDownTestSuite() { sandbox.reset(); }

  Exchange login(const std::string& mobile, const std::string& password) {
    return sandbox->command("login", 6001, loginParameters(mobile, upperMd5(password)));
  }
  Exchange userInfo(const sys::Value& parameters) {
    return sandbox->command("userInfo", 6030, parameters);
  }

  static std::unique_ptr<SandboxProcess> sandbox;
};
std::unique_ptr<SandboxProcess> SandboxTest::sandbox;

TEST_F(SandboxTest, LoginAnswersBySeedMembers) {
  struct Case {
    const char* what;
    std::string mobile;
    std::string digest;
    int code;
  };
  const std::vector<Case> cases = {
      {"right password", "13800000001", upperMd5("abc123"), 0},
      {"wrong password", "13800000001", upperMd5("abc124"), 5},
      // Digests are compared in either case, as the platform's server does.
      {"lower-case digest of the right password", "13800000001", crypto::md5Hex("abc123"), 0},
      {"empty password", "13800000001", "", 5},
      {"unknown number", "13811112222", upperMd5("abc123"), 3},
      {"number of another member with this password", "13900000002", upperMd5("abc123"), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Exchange exchange = sandbox->command("login", 6001, loginParameters(c.mobile, c.digest));
    EXPECT_EQ(exchange.status, 200);
    EXPECT_EQ(codeOf(exchange), c.code);
    EXPECT_EQ(exchange.answer->size(), c.code == 0 ? 2u : 1u);
  }
}

TEST_F(SandboxTest, LoginAnswersTheSessionValuesAndAFreshToken) {
  Exchange first = login("13800000001", "abc123");
  ASSERT_EQ(codeOf(first), 0);
  const sys::Value& session = (*first.answer)[1];
  EXPECT_EQ(session["userId"], 10001);
  EXPECT_EQ(session["realName"], "王小明");
  EXPECT_EQ(session["isCheck"], 49);
  EXPECT_EQ(session["userName"], "小明");
  ASSERT_TRUE(session["token"].is_string());
  EXPECT_GE(session["token"].get<std::string>().size(), 32u);

  Exchange second = login("13800000001", "abc123");
  EXPECT_NE((*second.answer)[1]["token"], session["token"]) << "every login has its own token";

  // A member without a real name gets the key with null, which the client reads as absent.
  Exchange other = login("13900000002", "test2016");
  ASSERT_EQ(codeOf(other), 0);
  EXPECT_TRUE((*other.answer)[1]["realName"].is_null());
}

TEST_F(SandboxTest, UserInfoAcceptsTheLoginTokenOnly) {
  Exchange loggedIn = login("15800000003", "haldren88");
  ASSERT_EQ(codeOf(loggedIn), 0);
  std::string token = (*loggedIn.answer)[1]["token"];

  Exchange own = userInfo({{"token", token}, {"userId", 10003}});
  ASSERT_EQ(codeOf(own), 0);
  const sys::Value& record = (*own.answer)[1];
  EXPECT_EQ(record["userId"], 10003);
  EXPECT_EQ(record["mobileNbr"], "15800000003");
  EXPECT_EQ(record["userName"], "Lily");
  EXPECT_EQ(record["isCheck"], 50);
  EXPECT_EQ(record["headImg"], "10003.png");
  EXPECT_FALSE(record.contains("password"));

  struct Case {
    const char* what;
    sys::Value parameters;
  };
  const std::vector<Case> refused = {
      {"unknown token", {{"token", "not-a-token"}, {"userId", 10003}}},
      {"seeded expired token", {{"token", "sandbox-expired-token-10001"}, {"userId", 10001}}},
      {"token of another member", {{"token", token}, {"userId", 10001}}},
      {"empty token", {{"token", ""}, {"userId", 10003}}},
      {"no token", {{"userId", 10003}}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    Exchange exchange = userInfo(c.parameters);
    EXPECT_EQ(codeOf(exchange), 1);
    EXPECT_EQ(exchange.answer->size(), 1u);
  }
}

TEST_F(SandboxTest, UserInfoOfAnotherMemberLeavesOutPrivateFields) {
  Exchange loggedIn = login("13800000001", "abc123");
  std::string token = (*loggedIn.answer)[1]["token"];
  Exchange other = userInfo({{"token", token}, {"userId", 10001}, {"shareId", 10004}});
  ASSERT_EQ(codeOf(other), 0);
  EXPECT_EQ((*other.answer)[1]["userId"], 10004);
  // Only what his profile page shows: his address, marital state,
  // education, industry, occupation, income and his real-name and
  // payment-password states stay his.
  std::vector<std::string> keys;
  for (const auto& [key, value] : (*other.answer)[1].items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"headImg", "historyProject", "realName", "registerTime",
                                            "subNum", "subedNum", "userId", "userName"}));
  EXPECT_EQ(codeOf(userInfo({{"token", token}, {"userId", 10001}, {"shareId", 99}})), 3);
  // The member's own record, also asked by his own id, is whole.
  for (const sys::Value& parameters :
       {sys::Value{{"token", token}, {"userId", 10001}},
        sys::Value{{"token", token}, {"userId", 10001}, {"shareId", 10001}}}) {
    Exchange own = userInfo(parameters);
    ASSERT_EQ(codeOf(own), 0);
    for (const char* key : {"mobileNbr", "idCard", "address", "marital", "educate", "industry",
                            "occupation", "income", "isCheck", "isSetDrawPswd"}) {
      EXPECT_TRUE((*own.answer)[1].contains(key)) << key;
    }
  }
}

TEST_F(SandboxTest, ControlLineAnswersTheBidLimits) {
  Exchange exchange = sandbox->command("controlLine", 6190, sys::Value::object());
  ASSERT_EQ(codeOf(exchange), 0);
  ASSERT_EQ(exchange.answer->size(), 2u);
  const sys::Value& limits = (*exchange.answer)[1];
  for (const char* key : {"qvdInvestLeast", "qvdInvestUnit", "vzqInvestLeast", "vzqInvestUnit",
                          "wkxInvestLeast", "wkxInvestUnit"}) {
    EXPECT_TRUE(limits[key].is_number()) << key;
  }
  EXPECT_EQ(limits["qvdInvestLeast"], 1000);
}

TEST_F(SandboxTest, UnknownCommandAnswersNinetyNine) {
  EXPECT_EQ(codeOf(sandbox->command("noSuchCommand", 9999, sys::Value::object())), 99);
  EXPECT_EQ(codeOf(sandbox->command("noSuchCommand", 1, sys::Value::object())), 99);
}

TEST_F(SandboxTest, CommandsWithoutTheClientMarkerOrAReadableBodyAreRefused) {
  sys::Value firstDic = {{"command", "controlLine"}, {"alias", 6190}};
  struct Case {
    const char* what;
    std::optional<std::string> origin;
  };
  const std::vector<Case> cases = {
      {"no origin", std::nullopt}, {"wrong origin", "other"}, {"origin in upper case", "TESTS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Exchange exchange = sandbox->command(firstDic, sys::Value::object(), c.origin);
    EXPECT_EQ(exchange.status, 403);
    EXPECT_TRUE(exchange.body.empty());
  }
  const std::string marker = sandbox->settings().clientMarker;
  EXPECT_EQ(sandbox->postRaw("/center/command", "not base64!", marker).status, 400);
  EXPECT_EQ(sandbox->postRaw("/center/command", "AAAAAAAAAAAAAAAAAAAAAA==", marker).status, 400);
  EXPECT_EQ(sandbox->postRaw("/center/command", "", marker).status, 400);
}

TEST_F(SandboxTest, UploadedPictureIsServedAsAnAvatar) {
  const std::string png = ui::Image::filled({60, 60}, 10, 120, 200)->pngData();
  Exchange uploaded = sandbox->upload(png,
                                      "13800000001"
                                      "20160301101500.png");
  ASSERT_EQ(uploaded.status, 200);
  EXPECT_EQ(uploaded.contentType, "text/html");
  ASSERT_TRUE(uploaded.answer);
  EXPECT_EQ((*uploaded.answer)[0]["returnCode"], 0);
  std::string name = (*uploaded.answer)[1]["fileName"];
  EXPECT_NE(name.find(".png"), std::string::npos);

  Exchange served = sandbox->get("/head_image/" + name);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, png);
  EXPECT_EQ(served.contentType, "image/png");

  EXPECT_EQ(sandbox->upload("GIF89a not a png", "x.png").status, 400);
  EXPECT_EQ(sandbox->get("/head_image/nothing-here.png").status, 404);
  EXPECT_EQ(sandbox->get("/head_image/..%2Fsandbox.db").status, 404);
}

TEST_F(SandboxTest, StaticPagesOfThePlatformAreServed) {
  for (const char* path : {"/wap/agreement/zcdl", "/wap/agreement/wkxzr", "/wap/agreement/qvdzr",
                           "/wap/help_rzd", "/wap/aboutUs"}) {
    SCOPED_TRACE(path);
    Exchange page = sandbox->get(path);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.contentType.find("text/html"), std::string::npos);
    EXPECT_NE(page.body.find("<h1>"), std::string::npos);
  }
  EXPECT_EQ(sandbox->get("/wap/nothing").status, 404);
  EXPECT_EQ(sandbox->get("/wap/..%2F..%2Fconfig").status, 404);
}

// The invitation and share links lead to a member's public page: what
// anyone may see of him, his nickname as text (never markup), and nothing
// of his number or real name.
TEST(SandboxHomePageTest, MembersPublicPageIsServedAtTheShareLink) {
  SandboxProcess process;
  ASSERT_TRUE(process.start({"--reset"}));
  Exchange page = process.get("/myhomepage?userId=10001");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.contentType.find("text/html"), std::string::npos);
  EXPECT_NE(page.body.find("小明"), std::string::npos);
  EXPECT_EQ(page.body.find("13800000001"), std::string::npos);
  EXPECT_EQ(page.body.find("王小明"), std::string::npos);

  Exchange login =
      process.command("login", 6001, loginParameters("18600000004", upperMd5("qwe456")));
  ASSERT_EQ(codeOf(login), 0);
  ASSERT_EQ(codeOf(process.command("userInfoReset", 6021,
                                   {{"token", (*login.answer)[1]["token"]},
                                    {"userId", 10004},
                                    {"userName", sys::addingPercentEscapes("<b>老张&</b>")}})),
            0);
  Exchange renamed = process.get("/myhomepage?userId=10004");
  ASSERT_EQ(renamed.status, 200);
  EXPECT_NE(renamed.body.find("&lt;b&gt;老张&amp;&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(renamed.body.find("<b>"), std::string::npos);

  for (const char* path : {"/myhomepage?userId=99999", "/myhomepage?userId=10001%27",
                           "/myhomepage?userId=", "/myhomepage"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(process.get(path).status, 404);
  }
}

// The store outlives the process, so a token checked at the client's next start is still known;
// --reset rebuilds it from the seed.
// A sandbox stopped to come back at its address keeps its port meanwhile:
// a client finds the server away, no other server is given the port, and
// the next start on it serves there.
TEST(SandboxProcessTest, AStopThatKeepsThePortLetsNoOtherServerTakeIt) {
  SandboxProcess process;
  ASSERT_TRUE(process.start());
  const int port = process.port();
  ASSERT_TRUE(process.stopKeepingPort());

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto* at = reinterpret_cast<const sockaddr*>(&address);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  EXPECT_NE(::connect(client, at, sizeof address), 0) << "a server answered on the port";
  EXPECT_EQ(errno, ECONNREFUSED);
  ::close(client);
  // No connection was ever made to the sandbox, so nothing of it lingers on
  // the port: a server that binds it as a free port would get it, were it
  // not kept.
  const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(other, 0);
  EXPECT_NE(::bind(other, at, sizeof address), 0) << "another server took the port";
  EXPECT_EQ(errno, EADDRINUSE);
  ::close(other);

  ASSERT_TRUE(process.start({"--port", std::to_string(port)})) << process.errors();
  EXPECT_EQ(process.port(), port);
  EXPECT_EQ(process.get("/wap/aboutUs").status, 200);
}

TEST(SandboxStoreTest, SessionsSurviveARestartAndResetForgetsThem) {
  SandboxProcess process;
  ASSERT_TRUE(process.start());
  Exchange loggedIn =
      process.command("login", 6001, loginParameters("18600000004", upperMd5("qwe456")));
  ASSERT_EQ(codeOf(loggedIn), 0);
  std::string token = (*loggedIn.answer)[1]["token"];
  sys::Value check = {{"token", token}, {"userId", 10004}};

  ASSERT_TRUE(process.start());
  EXPECT_EQ(codeOf(process.command("userInfo", 6030, check)), 0);

  ASSERT_TRUE(process.start({"--reset"}));
  EXPECT_EQ(codeOf(process.command("userInfo", 6030, check)), 1);
}

TEST(SandboxStoreTest, ExpiredLoginTokenIsRefused) {
  SandboxProcess process;
  ASSERT_TRUE(process.start({"--token-lifetime", "0"}));
  Exchange loggedIn =
      process.command("login", 6001, loginParameters("18600000004", upperMd5("qwe456")));
  ASSERT_EQ(codeOf(loggedIn), 0);
  sys::Value check = {{"token", (*loggedIn.answer)[1]["token"]}, {"userId", 10004}};
  EXPECT_EQ(codeOf(process.command("userInfo", 6030, check)), 1);
}

TEST(SandboxStoreTest, ClientConfigPointsTheFourAddressesAtTheSandbox) {
  SandboxProcess process;
  const auto written = process.folder() / "client.json";
  ASSERT_TRUE(process.start({"--client-config", written.string()}));
  sys::Settings client = sys::Settings::load(written);
  const std::string base = "http://127.0.0.1:" + std::to_string(process.port());
  EXPECT_EQ(client.commandURL, base + "/center/command");
  EXPECT_EQ(client.uploadURL, base + "/center/uploadFile");
  EXPECT_EQ(client.pictureServer, base);
  EXPECT_EQ(client.webServer, base);
  EXPECT_EQ(client.commandKey, process.settings().commandKey);
  EXPECT_EQ(client.clientMarker, process.settings().clientMarker);
  EXPECT_EQ(client.imPasswordSuffix, process.settings().imPasswordSuffix);
}

// The store's default folder, <temp>/haldren-sandbox, is the user's alone:
// made for him when absent; when there already, taken only if it is a
// folder of his that nobody else may write. Another user could have made it
// first and put in a store with codes and sessions of his own: the sandbox
// then refuses to start, naming the folder and how to choose another, and
// touches nothing in it.
TEST(SandboxStoreTest, TheDefaultStoreFolderIsTheUsersAlone) {
  enum class Kind { absent, folder, link };
  struct Case {
    const char* what;
    Kind kind;
    mode_t mode;
    bool serves;
  };
  const Case cases[] = {
      {"absent: made for him alone", Kind::absent, 0, true},
      {"his own, which others may read", Kind::folder, 0755, true},
      {"anyone may write it", Kind::folder, 0777, false},
      {"anyone may write it, sticky as /tmp", Kind::folder, 01777, false},
      {"his group may write it", Kind::folder, 0770, false},
      {"a link to a folder of his", Kind::link, 0700, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SandboxProcess process;
    const std::filesystem::path temporary = process.folder() / "temporary";
    const std::filesystem::path store = temporary / "haldren-sandbox";
    std::filesystem::create_directories(temporary);
    if (c.kind != Kind::absent) {
      const std::filesystem::path made = c.kind == Kind::link ? temporary / "elsewhere" : store;
      std::filesystem::create_directory(made);
      ASSERT_EQ(::chmod(made.c_str(), c.mode), 0);
      if (c.kind == Kind::link) std::filesystem::create_directory_symlink(made, store);
    }
    process.setDefaultStoreUnder(temporary);
    ASSERT_EQ(process.start(), c.serves) << process.errors();
    if (c.serves) {
      EXPECT_TRUE(process.login("13800000001", "abc123"));
      EXPECT_TRUE(std::filesystem::is_regular_file(store / "sandbox.db"));
      const auto mode = support::modeOf(store);
      ASSERT_TRUE(mode);
      EXPECT_EQ(*mode & 022, 0u) << support::modeText(*mode);
      if (c.kind == Kind::absent) {
        EXPECT_EQ(mode, 0700u);
      }
      continue;
    }
    const std::string errors = process.errors();
    EXPECT_NE(errors.find(store.string()), std::string::npos) << errors;
    EXPECT_NE(errors.find("--db PATH"), std::string::npos) << errors;
    EXPECT_NE(errors.find("TMPDIR"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(store / "sandbox.db"));
  }
}

// With --log, the log on disk stays within --log-limit however much is
// logged: when full the file moves to PATH.1, replacing the one kept before,
// and PATH starts again; the newest lines are always in PATH.
TEST(SandboxLogTest, TheLogFileStaysWithinItsLimitKeepingOnePreviousFile) {
  SandboxProcess process;
  const std::filesystem::path logs = process.folder() / "logs";
  std::filesystem::create_directories(logs);
  // The log is taken only in a folder nobody else may write, whatever the
  // umask the tests run under.
  std::filesystem::permissions(logs, std::filesystem::perms::owner_all);
  const std::filesystem::path log = logs / "sandbox.log";
  const std::filesystem::path previous = logs / "sandbox.log.1";
  constexpr std::uintmax_t kLimit = 64 * 1024;
  ASSERT_TRUE(process.start({"--log", log.string(), "--log-limit", std::to_string(kLimit)}));
  auto text = [](const std::filesystem::path& file) {
    std::string bytes;
    sys::readFile(file, bytes);
    return bytes;
  };
  // The port is printed just before the sandbox logs that it serves: wait
  // for the line rather than read the file at once.
  const std::string serving = "sandbox: serving http://127.0.0.1:" + std::to_string(process.port());
  support::pollUntil([&] { return text(log).find(serving) != std::string::npos; });
  ASSERT_NE(text(log).find(serving), std::string::npos) << text(log);

  // Commands until the first lines have left both files: the log has moved
  // aside twice at least. Each command is logged before it is answered.
  auto firstLinesKept = [&] {
    return text(log).find("sandbox: serving") != std::string::npos ||
           text(previous).find("sandbox: serving") != std::string::npos;
  };
  std::string marker;
  for (int sent = 0; sent < 20000 && firstLinesKept(); ++sent) {
    marker = "marker" + std::to_string(sent);
    process.command(marker, 6001, loginParameters("13800000001", upperMd5("not-his")));
    if (sent % 50 == 0) {
      ASSERT_LE(std::filesystem::file_size(log), kLimit) << sent;
      if (std::filesystem::exists(previous)) {
        ASSERT_LE(std::filesystem::file_size(previous), kLimit);
      }
    }
  }
  ASSERT_FALSE(firstLinesKept()) << "the log never moved aside twice";
  EXPECT_LE(std::filesystem::file_size(log), kLimit);
  EXPECT_LE(std::filesystem::file_size(previous), kLimit);
  EXPECT_GT(std::filesystem::file_size(previous), kLimit / 2);
  EXPECT_NE(text(log).find("\"" + marker + "\""), std::string::npos);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(logs)) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"sandbox.log", "sandbox.log.1"}));
}

TEST(SandboxLogTest, ALogLimitTooSmallOrUnwritableLogIsRefused) {
  SandboxProcess process;
  EXPECT_FALSE(
      process.start({"--log", (process.folder() / "a.log").string(), "--log-limit", "100"}));
  EXPECT_NE(process.errors().find("--log-limit 100 is too small"), std::string::npos)
      << process.errors();
  EXPECT_FALSE(process.start({"--log", (process.folder() / "no" / "such" / "a.log").string()}));
  EXPECT_NE(process.errors().find("cannot write the log"), std::string::npos) << process.errors();
}

// The usage (written on a wrong flag, and by --help) gives each default and
// floor as the bound it names has it, in the words it has always had.
TEST(SandboxUsageTest, TheUsageWritesTheFiguresOfTheBoundsItNames) {
  namespace bounds = sandbox::bounds;
  SandboxProcess process;
  EXPECT_FALSE(process.start({"--no-such-flag"}));
  const std::string usage = process.errors();
  const std::string indent(22, ' ');
  const std::string lines[] = {
      "seconds a login token stays valid (default " +
          std::to_string(bounds::kDefaultTokenSeconds / (24 * 60 * 60)) + " days)\n",
      "groups one IM member may own (default " + std::to_string(bounds::kDefaultImGroupsPerMember) +
          ")\n",
      "receivers together (default " + std::to_string(bounds::kDefaultMediaLimit) + ", " +
          std::to_string(bounds::kDefaultMediaLimit >> 30) + " GiB)\n",
      "wrong tries; default\n" + indent + std::to_string(bounds::kDefaultNoMemberCodeBytes) + ", " +
          std::to_string(bounds::kDefaultNoMemberCodeBytes >> 20) +
          " MiB); past it their codes are refused (19)\n",
      "the most PATH holds (default " + std::to_string(bounds::kDefaultLogBytes) + ", " +
          std::to_string(bounds::kDefaultLogBytes >> 20) + " MiB; at least\n" + indent +
          std::to_string(bounds::kLeastLogBytes) + ")\n",
  };
  for (const auto& line : lines) EXPECT_NE(usage.find(line), std::string::npos) << line << usage;
}

}  // namespace
