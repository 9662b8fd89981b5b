/*
 * Runs the haldren-sandbox binary as a child process for tests and talks to it over HTTP on the
 * loopback address. The constructor makes a private temporary folder and a config with a fixed
 * command key and IV. start forks the binary with flags pointing into that folder and reads the
 * port it chose from its stdout. The request helpers encrypt commands with that same key, and
 * fromResult decrypts the answers. Other helpers open the sandbox's store file in the folder
 * directly, so they depend on start having used the folder's own store.
 */
#include "SandboxProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>

#include "platform/crypto/Md5.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/CalendarClock.h"
#include "platform/foundation/JsonText.h"
#include "platform/store/Database.h"
#include "shared/command/StringEncryption.h"
#include "shell/command/Base64.h"
#include "store/AccountStore.h"
#include "store/Ledger.h"
#include "support/clock/ShiftedEnvironment.h"

namespace sandboxtest {

// Uppercases each hex digit of md5Hex's digest; the cast through unsigned char keeps toupper
// defined for bytes above 127.
std::string upperMd5(const std::string& text) {
  std::string digest = crypto::md5Hex(text);
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return digest;
}

// Same sentinels as the client-side outcome: -999 when the answer is not a non-empty array, -998
// when its first element has no returnCode.
int codeOf(const Exchange& exchange) {
  if (!exchange.answer || !exchange.answer->is_array() || exchange.answer->empty()) return -999;
  return (*exchange.answer)[0].value("returnCode", -998);
}

// Fixed device fields around the number and an already-hashed password; the caller does the
// hashing.
sys::Value loginParameters(const std::string& mobile, const std::string& digest) {
  return {{"mobileNbr", mobile},  {"password", digest},
          {"loginIp", "0.0.0.0"}, {"loginMac", "02:00:00:00:00:00"},
          {"loginType", 51},      {"machineType", "iPhone"}};
}

// Both directories are fixed when the tests are built, through the HALDREN_SOURCE_DIR and
// HALDREN_BINARY_DIR macros.
std::filesystem::path sourceDir() {
  return HALDREN_SOURCE_DIR;
}
std::filesystem::path binaryDir() {
  return HALDREN_BINARY_DIR;
}

namespace {
// The name joins the process id and a random number, so parallel test processes, or several
// sandboxes in one process, each get their own folder.
std::filesystem::path freshFolder() {
  std::random_device random;
  auto folder =
      std::filesystem::temp_directory_path() /
      ("haldren-sandbox-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  // The sandbox takes a store only in a folder nobody else may write,
  // whatever the umask the tests run under.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  return folder;
}

// A request that got no response returns a default Exchange. With decode, the body is
// Base64-decoded and then decrypted with the command key and IV. answer is set only when
// decryption succeeds, and holds whatever JsonText::read gives; body always keeps the raw text.
Exchange fromResult(const httplib::Result& result, const sys::Settings& settings, bool decode) {
  Exchange exchange;
  if (!result) return exchange;
  exchange.status = result->status;
  exchange.contentType = result->get_header_value("Content-Type");
  exchange.body = result->body;
  if (decode) {
    std::string bytes = haldren::Base64::dataWithBase64EncodedString(result->body);
    auto plain =
        haldren::StringEncryption().decrypt(bytes, settings.commandKey, settings.commandIV);
    if (plain) exchange.answer = sys::JsonText::read(*plain);
  }
  return exchange;
}
}  // namespace

// The phone secret is random for each instance. The config copies the source haldren.json with
// key, IV and marker overridden, and settings_ is loaded from that same file, so the helpers
// encrypt with exactly what the sandbox decrypts.
SandboxProcess::SandboxProcess() : folder_(freshFolder()) {
  std::random_device random;
  phoneSecret_ = "sandbox-test-phone-" + std::to_string(random()) + std::to_string(random());
  std::string bytes;
  sys::readFile(sourceDir() / "config" / "haldren.json", bytes);
  sys::Value config = sys::Value::parse(bytes);
  config["commandKey"] = "test1234case5678";
  config["commandIV"] = "8765432109876543";
  config["clientMarker"] = "tests";
  configFile_ = folder_ / "config.json";
  sys::writeFileAtomically(configFile_, config.dump(2));
  settings_ = sys::Settings::load(configFile_);
}

// Stops the child before removing its folder. The error_code overload keeps a failed removal from
// throwing out of the destructor.
SandboxProcess::~SandboxProcess() {
  stop();
  if (heldPort_ >= 0) ::close(heldPort_);
  std::error_code error;
  if (!sys::keepsTemporaryFiles()) std::filesystem::remove_all(folder_, error);
}

// Calls stop first, so a second start replaces the running child. Port 0 leaves the choice of port
// to the sandbox, which prints it because of --print-port.
bool SandboxProcess::start(const std::vector<std::string>& extraFlags) {
  stop();
  std::vector<std::string> args = {(binaryDir() / "haldren-sandbox").string(),
                                   "--port",
                                   "0",
                                   "--print-port",
                                   "--seed",
                                   (sourceDir() / "sandbox" / "seed.json").string(),
                                   "--config",
                                   configFile_.string(),
                                   "--pages",
                                   (sourceDir() / "sandbox" / "pages").string()};
  // When the caller names --db, or defaultStoreUnder_ is set, the folder's sandbox.db and files
  // are not passed. passCodeTime, seededAt and moneyHeldCents, which open folder_/sandbox.db, then
  // do not see the sandbox's store.
  const bool storeNamed =
      std::find(extraFlags.begin(), extraFlags.end(), "--db") != extraFlags.end();
  if (!defaultStoreUnder_ && !storeNamed) {
    args.insert(args.end(), {"--db", (folder_ / "sandbox.db").string(), "--files",
                             (folder_ / "files").string()});
  }
  // Extra flags come after the defaults.
  args.insert(args.end(), extraFlags.begin(), extraFlags.end());
  // The child's environment is this one's with the phones' secret in place
  // of any other, made before the fork; a shift asked for is counted from
  // this program's clock, which may run shifted itself.
  constexpr std::string_view kPhoneVariable = "HALDREN_SMS_INBOX_SECRET=";
  constexpr std::string_view kTemporaryVariable = "TMPDIR=";
  std::vector<std::string> environment;
  // The inherited secret and, with defaultStoreUnder_, TMPDIR are dropped here and appended again
  // below, so each appears once and carries this object's value.
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view variable(*entry);
    if (variable.starts_with(kPhoneVariable)) continue;
    if (defaultStoreUnder_ && variable.starts_with(kTemporaryVariable)) continue;
    environment.emplace_back(*entry);
  }
  // The shift is applied to the copied environment before the secret and TMPDIR are added.
  if (clockShift_) {
    environment = support::withClockShift(environment, HALDREN_SHIFTED_CLOCK, *clockShift_);
  }
  if (phoneSecret_) environment.push_back(std::string(kPhoneVariable) + *phoneSecret_);
  if (defaultStoreUnder_) {
    environment.push_back(std::string(kTemporaryVariable) + defaultStoreUnder_->string());
  }
  // envp and argv point into the strings held by environment and args, which stay unchanged until
  // execve. Both are built before the fork, so the child allocates nothing.
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return false;
  pid_ = ::fork();
  // In the child, stdout goes into the pipe and stderr is appended to stderr.log, which errors()
  // reads. If execve fails, the child exits with 127, prints nothing, and start then fails on the
  // port.
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int errors =
        ::open((folder_ / "stderr.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (errors >= 0) {
      ::dup2(errors, STDERR_FILENO);
      ::close(errors);
    }
    ::close(out[0]);
    ::close(out[1]);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The first line on its stdout is the port.
  std::string line;
  // Reads until a newline arrives or 20 seconds pass. Each poll waits at most 200 ms, so the
  // deadline keeps being checked; a read of 0 bytes, when the child closed stdout, ends the loop
  // early.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{out[0], POLLIN, 0};
    if (::poll(&fd, 1, 200) <= 0) continue;
    char buffer[64];
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // The sandbox serves on the port it was given, or never will: the port
  // kept for it is let go.
  if (heldPort_ >= 0) ::close(heldPort_);
  heldPort_ = -1;
  // atoi reads the leading digits, so "41235\n" gives 41235. No line, or text without leading
  // digits, gives 0; the child is then stopped and start returns false.
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) {
    stop();
    return false;
  }
  return true;
}

// SIGTERM, then waitpid, so the child is reaped before returning. Resetting pid_ makes a second
// stop do nothing, and port_ 0 marks that nothing serves.
void SandboxProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  port_ = 0;
}

// Keeps the port before stop clears it. The socket is bound but never listens, so connections to
// the port are refused while it is held. It is let go by the next start or by the destructor.
bool SandboxProcess::stopKeepingPort() {
  const int port = port_;
  stop();
  if (port <= 0) return false;
  // Bound the moment the sandbox's own socket is gone; SO_REUSEADDR as the
  // sandbox binds, so its connections that linger in TIME_WAIT do not count.
  const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (held < 0) return false;
  const int yes = 1;
  ::setsockopt(held, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(held, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(held);
    return false;
  }
  if (heldPort_ >= 0) ::close(heldPort_);
  heldPort_ = held;
  return true;
}

// Empty when the child never wrote to its log.
std::string SandboxProcess::errors() const {
  std::string text;
  sys::readFile(folder_ / "stderr.log", text);
  return text;
}

// Uses a fresh client for each call, with a 5 s connect and a 10 s read timeout. The origin header
// is sent only when one is given, and the answer is always decrypted.
Exchange SandboxProcess::postRaw(const std::string& path, const std::string& body,
                                 const std::optional<std::string>& origin,
                                 const std::string& contentType, const std::string& from) {
  httplib::Client client("127.0.0.1", port_);
  // The library binds the socket to the address given as its interface.
  if (!from.empty()) client.set_interface(from);
  client.set_connection_timeout(5);
  client.set_read_timeout(10);
  httplib::Headers headers;
  if (origin) headers.emplace("origin", *origin);
  return fromResult(client.Post(path.c_str(), headers, body, contentType.c_str()), settings_, true);
}

// The JSON text of [firstDic, secondDic] has its newlines and carriage returns stripped before
// encryption and Base64. If writing fails, an empty text is encrypted; if encryption fails, no
// bytes are encoded.
std::string SandboxProcess::commandBody(const sys::Value& firstDic,
                                        const sys::Value& secondDic) const {
  sys::Value pair = sys::Value::array({firstDic, secondDic});
  auto text = sys::JsonText::write(pair).value_or("");
  std::string oneLine;
  for (char c : text) {
    if (c != '\n' && c != '\r') oneLine.push_back(c);
  }
  auto cipher =
      haldren::StringEncryption().encrypt(oneLine, settings_.commandKey, settings_.commandIV);
  return haldren::Base64::base64EncodedString(cipher.value_or(""));
}

Exchange SandboxProcess::command(const sys::Value& firstDic, const sys::Value& secondDic,
                                 const std::optional<std::string>& origin,
                                 const std::string& from) {
  return postRaw("/center/command", commandBody(firstDic, secondDic), origin, "text/plain", from);
}

// Sends with the configured clientMarker, "tests" from the constructor, as origin.
Exchange SandboxProcess::command(const std::string& name, int alias, const sys::Value& secondDic,
                                 const std::string& from) {
  sys::Value firstDic = sys::Value::object();
  firstDic["command"] = name;
  firstDic["alias"] = alias;
  return command(firstDic, secondDic, settings_.clientMarker, from);
}

// Plain fetch with no decryption and no read timeout; served files come back as raw bytes in body.
Exchange SandboxProcess::get(const std::string& path) {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(5);
  return fromResult(client.Get(path.c_str()), settings_, false);
}

// Null when there is no secret, when the request fails or does not answer 200, or when the body
// does not parse.
sys::Value SandboxProcess::inbox(const std::string& number) {
  if (!phoneSecret_) return nullptr;
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(5);
  client.set_read_timeout(10);
  auto result =
      client.Get(("/phone/sms?number=" + number).c_str(), {{"X-Haldren-Phone", *phoneSecret_}});
  if (!result || result->status != 200) return nullptr;
  return sys::JsonText::read(result->body).value_or(nullptr);
}

// Gives the code of the newest message, the last one in the array, or an empty string when there
// is none.
std::string SandboxProcess::textedCode(const std::string& number) {
  const sys::Value phone = inbox(number);
  const sys::Value* messages = phone.is_object() ? sys::find(phone, "messages") : nullptr;
  if (!messages || !messages->is_array() || messages->empty()) return {};
  return messages->back().value("code", std::string());
}

// Opens the folder's store file directly, beside the running sandbox.
void SandboxProcess::passCodeTime(long long seconds) {
  store::Database kept(folder_ / "sandbox.db");
  sandbox::account::passCodeTime(kept, seconds);
}

// The file goes in a multipart field named fileName. The answer is parsed as plain JSON, without
// decryption.
Exchange SandboxProcess::upload(const std::string& bytes, const std::string& fileName) {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(5);
  httplib::MultipartFormDataItems items = {{"fileName", bytes, fileName, "image/png"}};
  Exchange exchange = fromResult(client.Post("/center/uploadFile", items), settings_, false);
  exchange.answer = sys::JsonText::read(exchange.body);
  return exchange;
}

// A code of 0 from codeOf already means a non-empty array; the size check also makes sure the
// session element exists.
std::optional<std::pair<std::string, long long>> SandboxProcess::login(const std::string& mobile,
                                                                       const std::string& password,
                                                                       const std::string& from) {
  Exchange exchange = command("login", 6001, loginParameters(mobile, upperMd5(password)), from);
  if (codeOf(exchange) != 0 || exchange.answer->size() < 2) return std::nullopt;
  const sys::Value& session = (*exchange.answer)[1];
  return std::make_pair(session.value("token", std::string()), session.value("userId", 0LL));
}

// Tries margins of 0.5, 1, 2 and so on up to 64 seconds: eight starts at most. Each try deletes
// the store and its -wal and -shm files so the sandbox seeds anew. The child's clock is set that
// many seconds before the start of today in the settings' zone. With a 0.5 s margin, the child's
// clock reads 23:59:59.5 of the day before. If seeding was recorded at or after that start, the
// margin doubles. The shift is cleared after each start, so later starts run unshifted.
bool SandboxProcess::startSeededBeforeMidnight(const std::vector<std::string>& extraFlags) {
  const std::string zone = settings_.timeZone;
  for (double beforeMidnight = 0.5; beforeMidnight <= 64; beforeMidnight *= 2) {
    stop();
    std::error_code error;
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(folder_ / ("sandbox.db" + std::string(suffix)), error);
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const double midnight = sys::CalendarClock::startOfDay(now, zone);
    setClockShift(midnight - beforeMidnight - now);
    const bool started = start(extraFlags);
    setClockShift(std::nullopt);
    if (!started) return false;
    // Made before midnight, but within the time it was given: a store made
    // hours before it would pass for one made in the day's last moment.
    const double seeded = static_cast<double>(seededAt());
    // A seeding time more than a second before the shifted moment means the child's clock was not
    // shifted, so trying again would not help.
    if (seeded < midnight - beforeMidnight - 1) return false;
    if (seeded < midnight) return true;
  }
  return false;
}

// Reads createdAt from the meta table, or 0 when the row is missing.
long long SandboxProcess::seededAt() const {
  store::Database db(folder_ / "sandbox.db");
  auto row = db.query("SELECT value FROM meta WHERE key = 'createdAt'");
  return row.step() ? std::stoll(row.text(0)) : 0;
}

// Adds ownAmount and frozenAmount from every accountFunds record, each counted as 0 when absent or
// unreadable by ledger::cents, to the sum of investCents over holdings. COALESCE makes an empty
// holdings table add 0.
long long SandboxProcess::moneyHeldCents() const {
  store::Database db(folder_ / "sandbox.db");
  long long sum = 0;
  for (auto row = db.query("SELECT record FROM accountFunds"); row.step();) {
    const sys::Value record = sys::Value::parse(row.text(0));
    for (const char* figure : {"ownAmount", "frozenAmount"}) {
      if (const sys::Value* value = sys::find(record, figure)) {
        sum += sandbox::ledger::cents(*value).value_or(0);
      }
    }
  }
  auto holdings = db.query("SELECT COALESCE(SUM(investCents), 0) FROM holdings");
  if (holdings.step()) sum += holdings.integer(0);
  return sum;
}

}  // namespace sandboxtest
