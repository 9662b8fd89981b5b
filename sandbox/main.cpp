// haldren-sandbox: a command server on loopback with sample data, so the
// client runs end to end on one machine. See README.md for the flags.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "Bounds.h"
#include "SandboxServer.h"
#include "im/ImMedia.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "serving/LogFile.h"
#include "serving/OwnFiles.h"
#include "store/AccountStore.h"
#include "store/PhoneInbox.h"
#include "store/SandboxStore.h"

namespace {

struct Flags {
  int port = 0;
  bool printPort = false;
  bool reset = false;
  std::filesystem::path db;
  bool defaultDb = false;
  std::filesystem::path log;
  std::uintmax_t logLimit = sandbox::bounds::kDefaultLogBytes;
  std::filesystem::path seed = "sandbox/seed.json";
  std::filesystem::path pages = "sandbox/pages";
  std::filesystem::path files;
  bool defaultFiles = false;
  std::optional<std::filesystem::path> config;
  std::filesystem::path clientConfig;
  std::int64_t tokenLifetime = sandbox::bounds::kDefaultTokenSeconds;
  std::int64_t imGroupLimit = sandbox::bounds::kDefaultImGroupsPerMember;
  std::int64_t mediaLimit = sandbox::bounds::kDefaultMediaLimit;
};

// The figures the usage writes in days, GiB and MiB are whole ones.
static_assert(sandbox::bounds::kDefaultTokenSeconds % (24 * 60 * 60) == 0);
static_assert(sandbox::bounds::kDefaultMediaLimit % (1 << 30) == 0);
static_assert(sandbox::bounds::kDefaultNoMemberCodeBytes % (1 << 20) == 0);
static_assert(sandbox::bounds::kDefaultLogBytes % (1 << 20) == 0);

void usage(std::ostream& out) {
  namespace bounds = sandbox::bounds;
  out << "usage: haldren-sandbox [--port N] [--print-port] [--db PATH] [--seed PATH]\n"
         "                       [--config PATH] [--pages PATH] [--files PATH]\n"
         "                       [--token-lifetime SECONDS] [--reset]\n"
         "                       [--client-config PATH] [--approve-real-names]\n"
         "                       [--im-group-limit N] [--media-limit BYTES]\n"
         "                       [--code-limit BYTES]\n"
         "                       [--log PATH] [--log-limit BYTES]\n"
         "  --port N            loopback port; 0 (the default) picks a free one\n"
         "  --print-port        print the bound port on stdout, one line, before serving\n"
         "  --db PATH           SQLite file (default: <temp>/haldren-sandbox/sandbox.db,\n"
         "                      <temp> being $TMPDIR or /tmp); it, the files SQLite keeps\n"
         "                      beside it and its folder must be the user's own, no link,\n"
         "                      and nobody else's to write; made 0600, and served by one\n"
         "                      sandbox at a time (it locks the file)\n"
         "  --seed PATH         seed of a new store (default: sandbox/seed.json)\n"
         "  --config PATH       settings with key, IV and client marker\n"
         "                      (default: $HALDREN_CONFIG or config/haldren.json)\n"
         "  --pages PATH        static pages (default: sandbox/pages)\n"
         "  --files PATH        uploaded pictures (default: files/ beside the store, which\n"
         "                      must be the user's own, and nobody else's to write)\n"
         "  --token-lifetime S  seconds a login token stays valid (default "
      << bounds::kDefaultTokenSeconds / (24 * 60 * 60)
      << " days)\n"
         "  --reset             rebuild the store from the seed\n"
         "  --approve-real-names  approve each real-name application under review the\n"
         "                      next time the member's record is read\n"
         "  --client-config P   once bound, write P: the settings file with commandURL,\n"
         "                      uploadURL, pictureServer, webServer and imServerURL pointed\n"
         "                      at this server\n"
         "  --im-group-limit N  groups one IM member may own (default "
      << bounds::kDefaultImGroupsPerMember
      << ")\n"
         "  --media-limit BYTES the most IM media (pictures and voices) waiting for all\n"
         "                      receivers together (default "
      << bounds::kDefaultMediaLimit << ", " << (bounds::kDefaultMediaLimit >> 30)
      << " GiB)\n"
         "  --code-limit BYTES  the most the SMS codes of numbers no member holds keep in\n"
         "                      the store (their codes, texts and wrong tries; default\n"
         "                      "
      << bounds::kDefaultNoMemberCodeBytes << ", " << (bounds::kDefaultNoMemberCodeBytes >> 20)
      << " MiB); past it their codes are refused (19)\n"
         "  --log PATH          write the log (and all else on standard error) to PATH,\n"
         "                      which is kept within --log-limit: when full it becomes\n"
         "                      PATH.1 (the one kept before goes) and PATH starts again;\n"
         "                      its folder must be yours alone (no link, nobody else may\n"
         "                      write it)\n"
         "  --log-limit BYTES   the most PATH holds (default "
      << bounds::kDefaultLogBytes << ", " << (bounds::kDefaultLogBytes >> 20)
      << " MiB; at least\n"
         "                      "
      << bounds::kLeastLogBytes
      << ")\n"
         "The environment's HALDREN_SMS_INBOX_SECRET opens GET /phone/sms (the phones'\n"
         "inbox of SMS codes) to requests that carry it in the X-Haldren-Phone header.\n";
}

bool parseNumber(const std::string& text, long long& out) {
  try {
    std::size_t used = 0;
    out = std::stoll(text, &used);
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<Flags> parseFlags(int argc, char** argv) {
  Flags flags;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    long long number = 0;
    if (arg == "--print-port") {
      flags.printPort = true;
    } else if (arg == "--approve-real-names") {
      sandbox::account::setApproveRealNames(true);
    } else if (arg == "--reset") {
      flags.reset = true;
    } else if (arg == "--help" || arg == "-h") {
      usage(std::cout);
      std::exit(0);
    } else if (arg == "--port" || arg == "--token-lifetime" || arg == "--im-group-limit" ||
               arg == "--log-limit" || arg == "--media-limit" || arg == "--code-limit") {
      auto text = value();
      if (!text) {
        std::cerr << "haldren-sandbox: " << arg << " is missing its value\n";
        return std::nullopt;
      }
      if (!parseNumber(*text, number) || number < 0) {
        std::cerr << "haldren-sandbox: " << arg << " needs a whole number of 0 or more, not \""
                  << *text << "\"\n";
        return std::nullopt;
      }
      if (arg == "--port" && number > 65535) {
        std::cerr << "haldren-sandbox: --port " << *text << " is out of range (0 to 65535)\n";
        return std::nullopt;
      }
      if (arg == "--log-limit" &&
          static_cast<std::uintmax_t>(number) < sandbox::bounds::kLeastLogBytes) {
        std::cerr << "haldren-sandbox: --log-limit " << *text << " is too small (at least "
                  << sandbox::bounds::kLeastLogBytes << " bytes)\n";
        return std::nullopt;
      }
      if (arg == "--port") {
        flags.port = static_cast<int>(number);
      } else if (arg == "--im-group-limit") {
        flags.imGroupLimit = number;
      } else if (arg == "--media-limit") {
        flags.mediaLimit = number;
      } else if (arg == "--code-limit") {
        sandbox::account::setNoMemberCodeLimit(number);
      } else if (arg == "--log-limit") {
        flags.logLimit = static_cast<std::uintmax_t>(number);
      } else {
        flags.tokenLifetime = number;
      }
    } else if (arg == "--db" || arg == "--seed" || arg == "--config" || arg == "--pages" ||
               arg == "--files" || arg == "--client-config" || arg == "--log") {
      auto text = value();
      if (!text || text->empty()) {
        std::cerr << "haldren-sandbox: " << arg << " needs a path\n";
        return std::nullopt;
      }
      if (arg == "--db") flags.db = *text;
      if (arg == "--seed") flags.seed = *text;
      if (arg == "--config") flags.config = *text;
      if (arg == "--pages") flags.pages = *text;
      if (arg == "--files") flags.files = *text;
      if (arg == "--client-config") flags.clientConfig = *text;
      if (arg == "--log") flags.log = *text;
    } else {
      std::cerr << "haldren-sandbox: unknown argument " << arg << "\n";
      return std::nullopt;
    }
  }
  if (flags.db.empty()) {
    // $TMPDIR, or /tmp when it is unset or empty, as the shell's
    // ${TMPDIR:-/tmp} of `make run`: whether it is a folder is checked with
    // the store's folder, never passed over for the current one.
    const char* temporary = std::getenv("TMPDIR");
    flags.db = std::filesystem::path(temporary && *temporary ? temporary : "/tmp") /
               "haldren-sandbox" / "sandbox.db";
    flags.defaultDb = true;
  }
  if (flags.files.empty()) {
    flags.files = flags.db.parent_path() / "files";
    flags.defaultFiles = true;
  }
  return flags;
}

// The client's settings file pointed at this server: every key of `source`
// kept as it is, the four addresses replaced, the address book's sample file
// named by its full path.
bool writeClientConfig(const std::filesystem::path& source, const std::filesystem::path& target,
                       int port) {
  std::string bytes;
  if (!sys::readFile(source, bytes)) return false;
  sys::Value config = sys::Value::parse(bytes, nullptr, false);
  if (config.is_discarded() || !config.is_object()) return false;
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  config["commandURL"] = base + "/center/command";
  config["uploadURL"] = base + "/center/uploadFile";
  config["pictureServer"] = base;
  config["webServer"] = base;
  config["imServerURL"] = base;
  // Files the settings name relative to their own folder stay where they are.
  for (const char* key : {"addressBookFile", "samplePictures"}) {
    auto it = config.find(key);
    if (it == config.end() || !it->is_string()) continue;
    const std::filesystem::path path(it->get<std::string>());
    if (!path.empty() && path.is_relative())
      *it = std::filesystem::absolute(source.parent_path() / path).lexically_normal().string();
  }
  return sys::writeFileAtomically(target, config.dump(2) + "\n");
}

// Why the temporary folder of the default store may not be used, or nothing
// when it is a folder. One that is not there is said, rather than the store
// made somewhere else (such as below the current folder).
std::optional<std::string> temporaryFolderRefusal(const std::filesystem::path& temporary) {
  struct stat status {};
  if (::stat(temporary.c_str(), &status) != 0) {
    return "the temporary folder " + temporary.string() +
           " (TMPDIR) cannot be used: " + std::strerror(errno);
  }
  if (!S_ISDIR(status.st_mode)) {
    return "the temporary folder " + temporary.string() + " (TMPDIR) is not a folder";
  }
  return std::nullopt;
}

// What another user could do with the store or a file beside it that he
// made first, or may write: the store keeps SMS codes and sessions in the
// clear, so he could read a member's code and write his own over it.
const std::string kStoreRisk = "read and change the codes and sessions the store keeps";

// Opens the store for this process (made for the user alone when absent,
// never through a link), or says why it may not be used: one another user
// made first (in a folder every user may write), or one others may write, is
// his as much as the member's. The check is made on the opened file itself.
std::optional<std::string> storeOpenRefusal(const std::filesystem::path& store, int& fd) {
  fd = ::open(store.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST)
    fd = ::open(store.c_str(), O_RDWR | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ELOOP) {
    if (auto refusal = sandbox::own::refusalAt(store, sandbox::own::Kind::file, "the store file",
                                               kStoreRisk)) {
      return refusal;
    }
  }
  if (fd < 0) return "cannot open the store " + store.string() + ": " + std::strerror(errno);
  struct stat status {};
  std::optional<std::string> refusal;
  if (::fstat(fd, &status) != 0) {
    refusal = "cannot read the store " + store.string() + ": " + std::strerror(errno);
  } else {
    refusal = sandbox::own::refusal(status, sandbox::own::Kind::file, "the store file", store,
                                    kStoreRisk);
  }
  if (refusal) {
    ::close(fd);
    fd = -1;
  }
  return refusal;
}

// Why the store may not be used by this process, or nothing when it is now
// this process's alone: an exclusive flock on the store file itself (`fd`,
// its descriptor), which is let go when the process ends, however it ends
// (the descriptor is kept open on purpose). A second sandbox on a store in
// use would take away what the first one is doing: at its start it removes
// the media files no message names yet (those the first is writing), and
// --reset rebuilds the store under it. The lock is the file's, not a
// name's: a second name of the store (a hard link) reaches the same lock.
// SQLite's own locks are record locks, apart from a flock; and since closing
// any descriptor of a file lets go of the process's record locks on it, this
// one is closed only when it is refused, before SQLite opens the file.
std::optional<std::string> storeLockRefusal(const std::filesystem::path& store, int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::nullopt;
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) {
    return "the store " + store.string() +
           " is in use by another haldren-sandbox (it holds a lock on the "
           "file, whatever its name)";
  }
  return "cannot lock the store " + store.string() + ": " + std::strerror(error);
}

// Why a file SQLite keeps beside the store (its journal, its write-ahead log
// and that log's index), found there before it opens the store, may not be
// used: SQLite takes one that is there as it is, and what another user's
// holds becomes the store's.
std::optional<std::string> storeCompanionRefusal(const std::filesystem::path& store) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    if (auto refusal = sandbox::own::refusalAt(store.string() + suffix, sandbox::own::Kind::file,
                                               "the store file", kStoreRisk)) {
      return refusal;
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  auto flags = parseFlags(argc, argv);
  if (!flags) {
    usage(std::cerr);
    return 2;
  }
  // The log goes to its bounded file before anything is written to it; the
  // file lasts as long as the process, whose threads may log to the end.
  static std::optional<sandbox::LogFile> logFile;
  try {
    if (!flags->log.empty()) logFile.emplace(flags->log, flags->logLimit);
  } catch (const std::exception& error) {
    std::cerr << "haldren-sandbox: " << error.what() << "\n";
    return 1;
  }
  if (logFile) sys::Log::setEchoSink([](const std::string& line) { logFile->write(line); });
  sandbox::SandboxServer::prepareProcess();
  // Signals are taken by one waiting thread, which stops the server.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    const std::filesystem::path configFile = flags->config.value_or(sys::Settings::defaultFile());
    sys::Settings settings = sys::Settings::load(configFile);
    // The commands read the platform's limits from here (the bid limits of
    // the product lines without a controlLine entry).
    sys::Settings::setCurrent(settings);
    // The server keeps its times in the members' zone, as the client shows
    // and sends them.
    if (!settings.timeZone.empty()) {
      setenv("TZ", settings.timeZone.c_str(), 1);
      tzset();
    }
    // The store's folder, whoever names it: another user who may put files
    // in it could have put there the store, or its journal, before this
    // one, or put them there between a look and SQLite's making them.
    const std::filesystem::path storeFolder =
        flags->db.parent_path().empty() ? std::filesystem::current_path() : flags->db.parent_path();
    if (flags->defaultDb) {
      if (auto refusal = temporaryFolderRefusal(storeFolder.parent_path())) {
        std::cerr << "haldren-sandbox: " << *refusal
                  << "; make it, or name another temporary folder with TMPDIR, or choose a store "
                     "with --db PATH\n";
        return 1;
      }
    } else if (!storeFolder.parent_path().empty()) {
      std::filesystem::create_directories(storeFolder.parent_path());
    }
    if (auto refusal = sandbox::own::folderRefusal(storeFolder, "the store folder",
                                                   "put in a store of their own")) {
      std::cerr << "haldren-sandbox: " << *refusal
                << (flags->defaultDb
                        ? "; remove it or make it a folder of yours alone (chmod 700), or choose "
                          "another store with --db PATH or another temporary folder with TMPDIR\n"
                        : "; make it a folder of yours alone (chmod 700), or choose a store in "
                          "a folder of yours alone with --db PATH\n");
      return 1;
    }
    // A folder named with --files is taken where it is.
    if (flags->defaultFiles) {
      if (auto refusal = sandbox::own::folderRefusal(flags->files, "the uploads folder",
                                                     "put in links to files it would serve")) {
        std::cerr << "haldren-sandbox: " << *refusal
                  << "; remove it or make it a folder of yours alone (chmod 700), or choose "
                     "another with --files PATH\n";
        return 1;
      }
    }
    // The IM server's pictures and voices beside the store, whatever names
    // the store: it reads and delivers what it finds there.
    if (auto refusal = sandbox::own::folderRefusal(sandbox::ImMedia::mediaFolderOf(flags->db),
                                                   "the IM media folder",
                                                   "put in links to files it would deliver")) {
      std::cerr << "haldren-sandbox: " << *refusal
                << "; remove it or make it a folder of yours alone (chmod 700), or choose "
                   "another store with --db PATH\n";
      return 1;
    }
    if (auto refusal = storeCompanionRefusal(flags->db)) {
      std::cerr << "haldren-sandbox: " << *refusal
                << "; remove it, or choose another store with --db PATH\n";
      return 1;
    }
    int storeFd = -1;
    if (auto refusal = storeOpenRefusal(flags->db, storeFd)) {
      std::cerr << "haldren-sandbox: " << *refusal
                << "; remove it, or choose another store with --db PATH\n";
      return 1;
    }
    if (auto refusal = storeLockRefusal(flags->db, storeFd)) {
      std::cerr << "haldren-sandbox: " << *refusal
                << "; stop that one, or choose another store with --db PATH (a second make run "
                   "joins the running sandbox)\n";
      return 1;
    }
    sandbox::SandboxStore store(flags->db, flags->seed, flags->reset);
    // The phones' inbox opens only to the run that started the sandbox: it
    // hands over its secret in the environment (never on the command line,
    // which every user of the machine can read), and the children of this
    // process have no use for it.
    std::string phoneSecret;
    if (const char* secret = std::getenv(sandbox::phone::kSecretVariable)) phoneSecret = secret;
    ::unsetenv(sandbox::phone::kSecretVariable);
    sandbox::ServerOptions options{settings,
                                   flags->files,
                                   flags->pages,
                                   flags->tokenLifetime,
                                   static_cast<std::size_t>(flags->imGroupLimit),
                                   std::move(phoneSecret)};
    options.imMediaLimit = flags->mediaLimit;
    sandbox::SandboxServer server(store, std::move(options));
    std::string failure;
    int port = server.bind(flags->port, &failure);
    if (port < 0) {
      std::cerr << "haldren-sandbox: cannot serve on 127.0.0.1:" << flags->port << ": " << failure
                << "\n";
      return 1;
    }
    if (!flags->clientConfig.empty() && !writeClientConfig(configFile, flags->clientConfig, port)) {
      std::cerr << "haldren-sandbox: cannot write " << flags->clientConfig << "\n";
      return 1;
    }
    if (flags->printPort) std::cout << port << std::endl;
    sys::Log::write("sandbox: serving http://127.0.0.1:" + std::to_string(port) + " from " +
                    flags->db.string());
    // It waits for the command that is running and ends the process there,
    // without stopping the server first: a stopped loop would let serve()
    // return and destroy the server under this thread.
    std::thread([&server, signals] {
      int received = 0;
      sigwait(&signals, &received);
      server.holdCommands();
      std::_Exit(0);
    }).detach();
    return server.serve() ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << "haldren-sandbox: " << error.what() << "\n";
    return 1;
  }
}
