// The sandbox's IM server under hostile and heavy use, as a member's command
// and a member's chat see it. Starts its own haldren-sandbox on loopback with
// a fresh store and prints:
//
//   - a platform command's answer time alone and while hostile pictures
//     (8000 x 8000 pixels declared in a few hundred kilobytes, and headers
//     declaring 65535 x 65535) and 2 MB voices to a group of 61 arrive, the
//     two timed in turns (the hostile senders run in a process of their own,
//     as other machines would), and how much the store grows for one such
//     voice;
//   - the time a text takes to reach a lone member holding an event poll,
//     and to reach any one of 2000 members all holding event polls, with the
//     sandbox's thread count before and while they wait.
//
// Every loop is bounded in count and time.
//
//   build/bench/bench_im_load [path of haldren-sandbox]
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LoadSandbox.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Settings.h"
#include "platform/services/Audio.h"
#include "platform/services/ChatRecords.h"
#include "platform/services/ImWire.h"
#include "platform/store/Database.h"
#include "platform/ui/Image.h"
#include "shell/StringEncryption.h"

namespace {

using namespace loadbench;

constexpr int kTimedCommands = 400;
constexpr int kGroupMembers = 60;  // besides the sender
constexpr int kPollers = 2000;
// Enough texts that the 99th percentile is not one or two of them.
constexpr int kTimedMessages = 1000;
constexpr double kGiveUpSeconds = 120;

std::string commandRequest(const sys::Settings& settings) {
  const sys::Value pair =
      sys::Value::array({sys::Value{{"command", "controlLine"}, {"alias", 6190}}, {{"page", 1}}});
  auto cipher = haldren::StringEncryption().encrypt(
      sys::JsonText::writeCompact(pair).value_or("[]"), settings.commandKey, settings.commandIV);
  const std::string body = cipher ? crypto::base64Encode(*cipher) : std::string();
  return "POST /center/command HTTP/1.1\r\nHost: 127.0.0.1\r\norigin: " + settings.clientMarker +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string pollRequest(const std::string& token, int wait) {
  return "GET /im/events?after=0&wait=" + std::to_string(wait) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
}

// The CRC-32 of a PNG chunk (its type and data).
std::uint32_t chunkCrc(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xffffffffu;
}

int threadCount(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  }
  return -1;
}

// What the IM server's store holds for waiting members: the waiting rows
// and the media they name, in bytes (read beside the running sandbox).
std::int64_t storeBytes(const std::filesystem::path& folder) {
  try {
    store::Database db(folder / "sandbox.db");
    auto row = db.query(
        "SELECT (SELECT coalesce(sum(length(body)), 0) FROM imWaiting) + (SELECT "
        "coalesce(sum(length(image) + length(thumbnail) + length(voice)), 0) FROM imMedia)");
    return row.step() ? row.integer(0) : -1;
  } catch (const store::DatabaseError&) {
    return -1;
  }
}

// An IM member as a client of its own makes one.
struct Member {
  Member(std::string named) : name(std::move(named)) {}  // NOLINT: built from a name
  std::string name;
  std::string token;
  std::int64_t serial = 0;
  int next = 1;
  std::string freshId() { return "m" + std::to_string(serial) + "." + std::to_string(next++); }
};

sys::Value call(httplib::Client& client, const std::string& name, const sys::Value& parameters,
                const std::string& token = {}) {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  auto result =
      client.Post("/im/" + name, headers, services::ImWire::text(parameters), "application/json");
  return result ? sys::JsonText::read(result->body).value_or(sys::Value()) : sys::Value();
}

bool join(httplib::Client& client, Member& member) {
  const sys::Value credentials = {{"userName", member.name}, {"password", member.name + "-pw"}};
  call(client, "register", credentials);
  const sys::Value login = call(client, "login", credentials);
  member.token = sys::stringAt(login, "token").value_or("");
  const sys::Value* serial = sys::find(login, "serial");
  member.serial = serial && serial->is_number_integer() ? serial->get<std::int64_t>() : 0;
  return !member.token.empty();
}

// Registers and logs in every member, four at a time.
bool joinAll(int port, std::vector<Member>& members) {
  std::atomic<bool> ok{true};
  std::vector<std::thread> workers;
  for (std::size_t w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      for (std::size_t i = w; i < members.size(); i += 4) {
        if (!join(client, members[i])) ok = false;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  return ok;
}

bool sendMessage(httplib::Client& client, Member& from, services::ChatMessage message, int kind,
                 const std::string& target) {
  message.messageId = from.freshId();
  message.conversationKind = kind;
  message.targetId = target;
  const sys::Value answer =
      call(client, "send", {{"message", services::ImWire::message(message)}}, from.token);
  return answer.is_object() && !answer.contains("error");
}

// The time from a text's send to its arrival at a member's held poll.
double deliveryMs(httplib::Client& client, Member& from, const std::string& to, int pollFd,
                  bool& failed) {
  const auto sent = Clock::now();
  if (!sendMessage(client, from, *services::ChatMessage::textMessage("ping"), 1, to)) {
    failed = true;
    return 0;
  }
  std::string body;
  if (readAnswer(pollFd, &body) != 200 || body.find("ping") == std::string::npos) failed = true;
  return since(sent) * 1000;
}

// What waits for `member` taken, so his next poll waits for what is new.
void drain(httplib::Client& client, const Member& member) {
  auto result =
      client.Get("/im/events?after=0&wait=0", {{"Authorization", "Bearer " + member.token}});
  if (!result) return;
  const sys::Value answer = sys::JsonText::read(result->body).value_or(sys::Value());
  const sys::Value* events = sys::find(answer, "events");
  if (!events || !events->is_array() || events->empty()) return;
  const auto last = events->back()["seq"].get<std::int64_t>();
  client.Get("/im/events?after=" + std::to_string(last) + "&wait=0",
             {{"Authorization", "Bearer " + member.token}});
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path binary =
      argc > 1 ? std::filesystem::path(argv[1])
               : std::filesystem::path(HALDREN_BINARY_DIR) / "haldren-sandbox";
  const auto folder =
      std::filesystem::temp_directory_path() / ("haldren-im-load-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const sys::Settings settings =
      sys::Settings::load(std::filesystem::path(HALDREN_SOURCE_DIR) / "config" / "haldren.json");
  int status = 0;
  {
    Sandbox sandbox;
    if (!start(sandbox, binary, folder)) {
      std::fprintf(stderr, "cannot start %s\n", binary.c_str());
      return 1;
    }
    httplib::Client client("127.0.0.1", sandbox.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(60);

    // --- hostile pictures and large group voices ----------------------------------------
    Member sender{"hostilesender"};
    Member voicer{"groupvoicer"};
    std::vector<Member> group;
    for (int i = 0; i < kGroupMembers; ++i) group.push_back({"groupmember" + std::to_string(i)});
    std::vector<Member> all = group;
    all.push_back(sender);
    all.push_back(voicer);
    if (!joinAll(sandbox.port, all)) {
      std::fprintf(stderr, "cannot register the members\n");
      return 1;
    }
    sender = all[all.size() - 2];
    voicer = all.back();
    std::vector<std::string> names;
    for (const auto& member : group) names.push_back(member.name);
    const sys::Value made =
        call(client, "createGroup", {{"name", "load"}, {"members", names}}, voicer.token);
    const std::string groupId = made.contains("group") ? made["group"].value("groupId", "") : "";
    if (groupId.empty()) {
      std::fprintf(stderr, "cannot make the group\n");
      return 1;
    }

    const std::string command = commandRequest(settings);
    timeCommands(sandbox.port, command, 50);  // warm up

    const std::string large =
        ui::Image::fromPixels(8000, 8000, std::vector<std::uint8_t>(8000u * 8000u * 4u, 0x40))
            ->pngData();
    // A header declaring 65535 x 65535 pixels (17 GB), with its checksum.
    std::string declared = ui::Image::filled({1, 1}, 9, 9, 9)->pngData();
    for (std::size_t i : {16u, 17u, 20u, 21u}) declared[i] = '\0';
    for (std::size_t i : {18u, 19u, 22u, 23u}) declared[i] = '\xff';
    const std::uint32_t crc = chunkCrc(declared.substr(12, 17));
    for (std::size_t i = 0; i < 4; ++i) {
      declared[29 + i] = static_cast<char>((crc >> (8 * (3 - i))) & 0xff);
    }
    const std::string voice(2 * 1024 * 1024 - 64, '\x80');
    // The commands are timed alone and beside the hostile sends in turns, so
    // that a shared machine's changing load weighs on both figures alike: the
    // senders pause (and their sends under way finish) while commands are
    // timed alone.
    // The hostile senders stand for other machines: they run in a process of
    // their own, so their encoding and memory use weigh on the sandbox alone,
    // never on the timing of the commands. What the two share sits in memory
    // both see.
    struct Shared {
      std::atomic<bool> hostile{true}, paused{true};
      std::atomic<int> sending{0};  // hostile sends under way
      std::atomic<int> pictures{0}, voices{0};
    };
    void* sharedMemory =
        ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (sharedMemory == MAP_FAILED) {
      std::fprintf(stderr, "cannot share memory with the hostile senders\n");
      return 1;
    }
    Shared& shared = *new (sharedMemory) Shared;
    auto& hostile = shared.hostile;
    auto& paused = shared.paused;
    auto& sending = shared.sending;
    auto& pictures = shared.pictures;
    auto& voices = shared.voices;
    const pid_t senders = ::fork();
    if (senders == 0) {
      // Never outlives the benchmark.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // A sender's next send may start (counted in `sending`); false once the
      // run is over.
      auto mayStart = [&] {
        for (;;) {
          ++sending;
          if (!paused) return true;
          --sending;
          if (!hostile) return false;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      };
      // A sender sends with `send` until the run is over, counting each round
      // in `count`; its own encoding of what it sends yields this machine's
      // cores to the timed commands.
      auto hostileSender = [&](Member from, std::atomic<int>* count, auto send) {
        return std::thread([&, from, count, send]() mutable {
          [[maybe_unused]] const int lowered =
              ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
          httplib::Client own("127.0.0.1", sandbox.port);
          own.set_read_timeout(60);
          while (mayStart()) {
            send(own, from);
            ++*count;
            --sending;
          }
        });
      };
      std::thread pictureSender =
          hostileSender(sender, &pictures, [&](httplib::Client& own, Member& from) {
            sendMessage(own, from, *services::ChatMessage::imageMessage(large), 1, voicer.name);
            sendMessage(own, from, *services::ChatMessage::imageMessage(declared), 1, voicer.name);
          });
      Member voiceFrom = voicer;
      voiceFrom.next = 1000;
      std::thread voiceSender =
          hostileSender(voiceFrom, &voices, [&](httplib::Client& own, Member& from) {
            sendMessage(own, from, *services::ChatMessage::voiceMessage(voice, 60), 2, groupId);
          });
      pictureSender.join();
      voiceSender.join();
      std::_Exit(0);
    }
    if (senders < 0) {
      std::fprintf(stderr, "cannot start the hostile senders\n");
      return 1;
    }
    std::vector<double> aloneTimes, crowdedTimes;
    int aloneFailed = 0, crowdedFailed = 0, rounds = 0;
    const auto hostileStart = Clock::now();
    while ((rounds < 4 || crowdedTimes.size() < static_cast<std::size_t>(kTimedCommands)) &&
           since(hostileStart) < kGiveUpSeconds) {
      // Beside the hostile sends, until a picture pair and a voice have gone
      // through.
      const int picturesBefore = pictures, voicesBefore = voices;
      const std::size_t crowdedBefore = crowdedTimes.size();
      paused = false;
      while ((pictures == picturesBefore || voices == voicesBefore ||
              crowdedTimes.size() - crowdedBefore < 50) &&
             since(hostileStart) < kGiveUpSeconds) {
        crowdedFailed += timeCommandsInto(sandbox.port, command, 10, crowdedTimes);
      }
      paused = true;
      while (sending > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // As many alone.
      const std::size_t count = crowdedTimes.size() - crowdedBefore;
      const std::size_t aloneBefore = aloneTimes.size();
      while (aloneTimes.size() - aloneBefore < count && since(hostileStart) < kGiveUpSeconds) {
        aloneFailed += timeCommandsInto(sandbox.port, command, 10, aloneTimes);
      }
      ++rounds;
    }
    hostile = false;
    int sendersStatus = 0;
    ::waitpid(senders, &sendersStatus, 0);
    const Times alone = summary(aloneTimes, aloneFailed);
    const Times crowded = summary(crowdedTimes, crowdedFailed);

    const std::int64_t before = storeBytes(folder);
    voicer.next = 100000;
    const bool sent =
        sendMessage(client, voicer, *services::ChatMessage::voiceMessage(voice, 60), 2, groupId);
    const std::int64_t grown = storeBytes(folder) - before;

    std::printf("a platform command's answer time, timed alone and beside them in %d turns:\n",
                rounds);
    std::printf(
        "  alone:                                         p50 %.3f ms  p99 %.3f ms (%zu "
        "commands)\n",
        alone.p50, alone.p99, aloneTimes.size());
    std::printf(
        "  while hostile pictures and 2 MB group voices arrive: p50 %.3f ms  p99 %.3f ms "
        "(%zu commands; %d pictures of 8000 x 8000 and %d voices to %d members meanwhile)\n",
        crowded.p50, crowded.p99, crowdedTimes.size(), pictures.load(), voices.load(),
        kGroupMembers);
    std::printf("  p99 ratio %.2f (goal at most 2); failed: %d\n",
                alone.p99 > 0 ? crowded.p99 / alone.p99 : 0.0, alone.failed + crowded.failed);
    std::printf(
        "the store grew by %.2f MB for one voice of %.2f MB to %d members (%s; goal: one copy)\n",
        static_cast<double>(grown) / 1048576.0, voice.size() / 1048576.0, kGroupMembers,
        sent ? "sent" : "NOT SENT");
    if (alone.failed + crowded.failed || !sent) status = 1;

    // --- members waiting in event polls ------------------------------------------------
    std::vector<Member> pollers;
    for (int i = 0; i < kPollers; ++i) pollers.push_back({"poller" + std::to_string(i)});
    pollers.push_back({"lonepoller"});
    pollers.push_back({"pollsender"});
    if (!joinAll(sandbox.port, pollers)) {
      std::fprintf(stderr, "cannot register the pollers\n");
      return 1;
    }
    Member from = pollers.back();
    pollers.pop_back();
    Member lone = pollers.back();
    pollers.pop_back();

    bool failed = false;
    std::vector<double> loneTimes;
    const int threadsBefore = threadCount(sandbox.pid);
    {
      int fd = connectTo(sandbox.port);
      for (int i = 0; i < kTimedMessages && !failed; ++i) {
        sendAll(fd, pollRequest(lone.token, 25));
        // The poll is held once the server has read it; a text sent before
        // that is simply found waiting, which times no worse.
        loneTimes.push_back(deliveryMs(client, from, lone.name, fd, failed));
        drain(client, lone);
      }
      ::close(fd);
    }
    const Times loneTime = summary(loneTimes, failed ? 1 : 0);

    std::vector<int> fds;
    for (const auto& member : pollers) {
      fds.push_back(connectTo(sandbox.port));
      sendAll(fds.back(), pollRequest(member.token, 25));
    }
    // Every poll has reached the server once a text to the last one arrives.
    bool crowdFailed = false;
    deliveryMs(client, from, pollers.back().name, fds.back(), crowdFailed);
    drain(client, pollers.back());
    sendAll(fds.back(), pollRequest(pollers.back().token, 25));
    const int threadsWaiting = threadCount(sandbox.pid);
    std::vector<double> crowdTimes;
    std::mt19937 pick(47);
    const auto started = Clock::now();
    for (int i = 0; i < kTimedMessages && !crowdFailed && since(started) < 20; ++i) {
      const std::size_t at = pick() % pollers.size();
      crowdTimes.push_back(deliveryMs(client, from, pollers[at].name, fds[at], crowdFailed));
      drain(client, pollers[at]);
      sendAll(fds[at], pollRequest(pollers[at].token, 25));
    }
    const int threadsAfter = threadCount(sandbox.pid);
    for (int fd : fds) ::close(fd);
    const Times crowdTime = summary(crowdTimes, crowdFailed ? 1 : 0);

    std::printf("a text's arrival at a member holding an event poll, %zu texts each:\n",
                crowdTimes.size());
    std::printf("  a lone member:                          p50 %.3f ms  p99 %.3f ms\n",
                loneTime.p50, loneTime.p99);
    std::printf("  any one of %d members all waiting:    p50 %.3f ms  p99 %.3f ms\n", kPollers,
                crowdTime.p50, crowdTime.p99);
    std::printf("  p99 ratio %.2f (goal at most 2); failed: %d\n",
                loneTime.p99 > 0 ? crowdTime.p99 / loneTime.p99 : 0.0,
                loneTime.failed + crowdTime.failed);
    std::printf(
        "  the sandbox's threads: %d with one member waiting, %d and %d with %d waiting (goal: no "
        "growth)\n",
        threadsBefore, threadsWaiting, threadsAfter, kPollers);
    if (loneTime.failed + crowdTime.failed) status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
