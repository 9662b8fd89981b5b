// The sandbox's IM server under hostile and heavy use, as a member's command
// and a member's chat see it. Starts its own haldren-sandbox on loopback with
// a fresh store and prints:
//
//   - for each picture that declares far more than it carries (a JPEG header
//     whose scan ends early, a 1-bit PNG of 196 million pixels, progressive
//     JPEGs of thousands of scans), for the costliest picture admitted and
//     for a camera's photo of 4.9 MB, the answer and what accepting or
//     refusing it cost the sandbox: its processor time and its peak memory,
//     read from /proc;
//   - with one member sending the costliest admitted picture back to back on
//     two connections, how many of another member's camera photos are
//     refused busy;
//   - four at once of the 24 KB PNG, of the costliest admitted picture, of
//     one of 5000 scans, of the photo and of the largest voice: the
//     sandbox's peak memory, and a platform command's and a text's answer
//     times beside them and alone, in turns;
//   - a platform command's answer time alone and while hostile pictures (the
//     costliest within the bounds, and headers declaring 65535 x 65535) and
//     2 MB voices to a group of 61 arrive, the two timed in turns (the hostile
//     senders run in a process of their own, as other machines would), and
//     how much the store grows for one such voice;
//   - the time a text takes to reach a lone member holding an event poll,
//     and to reach any one of 2000 members all holding event polls, with the
//     sandbox's thread count before and while they wait;
//   - how many texts one member sends in 6 s, one after another, beside 1000
//     members holding event polls: alone, and while another member logs in
//     and out of the platform in a loop (a logout wakes only his own polls).
//
// Every loop is bounded in count and time.
//
//   build/bench/bench_im_load [--only SECTIONS] [path of haldren-sandbox]
//
// --only runs some of the sections, named with commas: costs (each picture
// alone), fairness (one member on two connections), floods (every four at
// once), voices (the four at once of the largest voice only), group (hostile
// pictures and group voices), polls and logouts.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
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
#include "SandboxCalls.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/Md5.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Settings.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImWire.h"
#include "platform/services/Audio.h"
#include "platform/store/Database.h"
#include "platform/ui/images/Image.h"
#include "shared/command/StringEncryption.h"
#include "support/ui/Pictures.h"

namespace {

using namespace loadbench;

constexpr int kTimedCommands = 400;
constexpr int kGroupMembers = 60;  // besides the sender
constexpr int kPollers = 2000;
constexpr int kLogoutHolders = 1000;  // members holding polls beside the logouts
constexpr double kLogoutSeconds = 6;
// Enough texts that the 99th percentile is not one or two of them.
constexpr int kTimedMessages = 1000;
constexpr double kGiveUpSeconds = 120;

std::string pollRequest(const std::string& token, int wait) {
  return "GET /im/events?after=0&wait=" + std::to_string(wait) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
}

// The answer (its second element) of a platform command sent on `client`;
// null when there is none or it was refused.
sys::Value platformCommand(httplib::Client& client, const sys::Settings& settings, const char* name,
                           int alias, const sys::Value& secondDic) {
  const sys::Value answer = commandAnswer(client, settings, name, alias, secondDic);
  if (answer.size() < 2 || answer[0].value("returnCode", -1) != 0) return nullptr;
  return answer[1];
}

int threadCount(pid_t pid) {
  return static_cast<int>(procStatus(pid, "Threads"));
}

// What the IM server's store holds for waiting members: the waiting rows
// and the media they name, in the store and in the media files beside it,
// in bytes (read beside the running sandbox).
std::int64_t storeBytes(const std::filesystem::path& folder) {
  std::int64_t files = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "sandbox.db-media", error))
    files += static_cast<std::int64_t>(entry.file_size(error));
  try {
    store::Database db(folder / "sandbox.db");
    auto row = db.query(
        "SELECT (SELECT coalesce(sum(length(body)), 0) FROM imWaiting) + (SELECT "
        "coalesce(sum(length(image) + length(thumbnail) + length(voice)), 0) FROM imMedia)");
    return row.step() ? row.integer(0) + files : -1;
  } catch (const store::DatabaseError&) {
    return -1;
  }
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
  return sendCode(client, from, std::move(message), kind, target) == 0;
}

// A text's send from `from` to `to`, whole, with an id of its own.
std::string textRequest(Member& from, const std::string& to) {
  services::ChatMessage message = *services::ChatMessage::textMessage("are you there?");
  message.messageId = from.freshId();
  message.conversationKind = 1;
  message.targetId = to;
  const std::string body =
      services::ImWire::text({{"message", services::ImWire::message(message)}});
  return "POST /im/send HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + from.token +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// Everything waiting for `member` acknowledged, as his device does once it
// has read it (the newest seq read from the store, so no media is fetched):
// what a receiver holds unread is bounded, and a run sends far more.
void acknowledgeAll(const std::filesystem::path& folder, httplib::Client& client,
                    const Member& member) {
  std::int64_t newest = 0;
  try {
    store::Database db(folder / "sandbox.db");
    auto row =
        db.query("SELECT coalesce(max(seq), 0) FROM imWaiting WHERE userName = ?", {member.name});
    if (row.step()) newest = row.integer(0);
  } catch (const store::DatabaseError&) {
    return;
  }
  if (newest > 0) {
    client.Get("/im/events?after=" + std::to_string(newest) + "&wait=0",
               {{"Authorization", "Bearer " + member.token}});
  }
}

// --- what a picture costs the sandbox ---------------------------------------------------

// The processor time the process's threads have had so far, in seconds (to
// the nanosecond, where its user and system ticks count hundredths).
double processorSeconds(pid_t pid) {
  double nanoseconds = 0;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double onProcessor = 0;
    if (schedstat >> onProcessor) nanoseconds += onProcessor;
  }
  return nanoseconds / 1e9;
}

// A line of /proc/PID/status in megabytes (VmRSS: now, VmHWM: the peak).
double statusMb(pid_t pid, const std::string& key) {
  const double kilobytes = procStatus(pid, key);
  return kilobytes < 0 ? -1 : kilobytes / 1024.0;
}

// The peak that VmHWM reports starts again from what the process holds now.
void resetPeak(pid_t pid) {
  std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

struct PictureCost {
  int answer = -1;
  double wallMs = 0, processorMs = 0, peakMb = 0, grownMb = 0;
};

PictureCost pictureCost(const Sandbox& sandbox, httplib::Client& client, Member& from,
                        const std::string& to, const std::string& picture) {
  PictureCost cost;
  resetPeak(sandbox.pid);
  const double before = statusMb(sandbox.pid, "VmRSS");
  const double processor = processorSeconds(sandbox.pid);
  const auto start = Clock::now();
  cost.answer = sendCode(client, from, *services::ChatMessage::imageMessage(picture), 1, to);
  cost.wallMs = since(start) * 1000;
  cost.processorMs = (processorSeconds(sandbox.pid) - processor) * 1000;
  cost.peakMb = statusMb(sandbox.pid, "VmHWM");
  cost.grownMb = cost.peakMb - before;
  return cost;
}

// What senders in a process of their own share with the benchmark: whether
// they run or pause, their sends under way and done, and each answer seen,
// once. Made in memory both processes see (null when none could be had).
struct SenderTally {
  std::atomic<bool> running{true}, paused{true};
  std::atomic<int> sending{0}, sends{0};
  std::atomic<int> answers[8] = {};

  static SenderTally* make() {
    void* memory = ::mmap(nullptr, sizeof(SenderTally), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : new (memory) SenderTally;
  }
  static void release(SenderTally* tally) {
    tally->~SenderTally();
    ::munmap(tally, sizeof(SenderTally));
  }
  void note(int answer) {
    for (auto& seen : answers) {
      int empty = 0;
      if (seen == answer + 1 || seen.compare_exchange_strong(empty, answer + 1)) break;
    }
  }
  std::vector<int> seen() const {
    std::vector<int> out;
    for (const auto& answer : answers) {
      if (answer != 0) out.push_back(answer - 1);
    }
    return out;
  }
};

// Four senders send `message` over and over (to `receivers` in turn), in a
// process of their own, while platform commands and texts (`texter`'s to
// `textTo`) are timed beside them; as many are timed alone in turns, the
// senders paused (and their sends under way finished), the receivers'
// queues read between turns.
struct Burst {
  Times alone, crowded;          // commands
  Times textAlone, textCrowded;  // texts
  std::size_t commands = 0, texts = 0;
  int sends = 0;
  double seconds = 0;        // of sending
  std::vector<int> answers;  // each answer seen, once
  double peakMb = 0;
};

Burst fourAtOnce(const Sandbox& sandbox, const std::filesystem::path& folder,
                 const std::string& command, Member& texter, const std::string& textTo,
                 std::vector<Member> senders, const std::vector<Member>& receivers,
                 const services::ChatMessage& message) {
  SenderTally* tally = SenderTally::make();
  if (!tally) return {};
  SenderTally& shared = *tally;
  resetPeak(sandbox.pid);
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < senders.size(); ++i) {
      threads.emplace_back([&, i] {
        // The senders stand for other machines: their own encoding of what
        // they send (a voice's 2.7 MB of text, each time) runs only on cores
        // the timed commands and texts leave idle. A lowered nice value
        // alone still let them keep a core for the rest of their time slice
        // when a timed thread woke.
        [[maybe_unused]] const int lowered =
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        sched_param idle{};
        [[maybe_unused]] const int idled = ::sched_setscheduler(0, SCHED_IDLE, &idle);
        Member from = senders[i];
        from.next = 1'000'000 * static_cast<int>(i + 1);
        const std::string to = receivers[i % receivers.size()].name;
        httplib::Client own("127.0.0.1", sandbox.port);
        own.set_read_timeout(60);
        while (shared.running) {
          ++shared.sending;
          if (shared.paused) {
            --shared.sending;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
          }
          shared.note(sendCode(own, from, message, 1, to));
          ++shared.sends;
          --shared.sending;
        }
      });
    }
    for (auto& thread : threads) thread.join();
    std::_Exit(0);
  }
  Burst burst;
  std::vector<double> aloneTimes, crowdedTimes, textAloneTimes, textCrowdedTimes;
  int aloneFailed = 0, crowdedFailed = 0, textAloneFailed = 0, textCrowdedFailed = 0;
  auto nextText = [&] { return textRequest(texter, textTo); };
  httplib::Client reader("127.0.0.1", sandbox.port);
  const auto start = Clock::now();
  for (int turn = 0; turn < 4 && since(start) < kGiveUpSeconds; ++turn) {
    const int sendsBefore = shared.sends;
    const std::size_t crowdedBefore = crowdedTimes.size();
    const std::size_t textsBefore = textCrowdedTimes.size();
    const auto sending = Clock::now();
    shared.paused = false;
    while ((shared.sends - sendsBefore < 8 || crowdedTimes.size() - crowdedBefore < 500) &&
           since(start) < kGiveUpSeconds) {
      crowdedFailed += timeCommandsInto(sandbox.port, command, 10, crowdedTimes);
      textCrowdedFailed += timeRequestsInto(sandbox.port, nextText, 10, textCrowdedTimes);
    }
    shared.paused = true;
    while (shared.sending > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    burst.seconds += since(sending);
    for (const auto& receiver : receivers) acknowledgeAll(folder, reader, receiver);
    const std::size_t count = crowdedTimes.size() - crowdedBefore;
    const std::size_t texts = textCrowdedTimes.size() - textsBefore;
    const std::size_t aloneBefore = aloneTimes.size();
    const std::size_t textAloneBefore = textAloneTimes.size();
    while ((aloneTimes.size() - aloneBefore < count ||
            textAloneTimes.size() - textAloneBefore < texts) &&
           since(start) < kGiveUpSeconds) {
      aloneFailed += timeCommandsInto(sandbox.port, command, 10, aloneTimes);
      textAloneFailed += timeRequestsInto(sandbox.port, nextText, 10, textAloneTimes);
    }
  }
  shared.running = false;
  ::waitpid(child, nullptr, 0);
  burst.peakMb = statusMb(sandbox.pid, "VmHWM");
  burst.alone = summary(aloneTimes, aloneFailed);
  burst.crowded = summary(crowdedTimes, crowdedFailed);
  burst.textAlone = summary(textAloneTimes, textAloneFailed);
  burst.textCrowded = summary(textCrowdedTimes, textCrowdedFailed);
  burst.commands = crowdedTimes.size();
  burst.texts = textCrowdedTimes.size();
  burst.sends = shared.sends;
  burst.answers = shared.seen();
  SenderTally::release(tally);
  return burst;
}

// One member sends `costly` back to back on two connections (in a process
// of his own) while another sends `photos` one after another: how many of
// the photos were answered busy.
struct Fairness {
  int sent = 0, busy = 0, refused = 0;
  int costly = 0;  // the first member's sends meanwhile
  std::vector<int> costlyAnswers;
};

Fairness oneMemberOnTwoConnections(const Sandbox& sandbox, const std::filesystem::path& folder,
                                   Member greedy, const std::string& greedyTo, Member& other,
                                   const Member& otherTo, const std::vector<std::string>& photos,
                                   const std::string& costly, int rounds) {
  SenderTally* tally = SenderTally::make();
  if (!tally) return {};
  SenderTally& shared = *tally;
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::vector<std::thread> connections;
    for (int i = 0; i < 2; ++i) {
      connections.emplace_back([&, i] {
        Member from = greedy;
        from.next = 1'000'000 * (i + 1);
        httplib::Client own("127.0.0.1", sandbox.port);
        own.set_read_timeout(60);
        while (shared.running) {
          shared.note(
              sendCode(own, from, *services::ChatMessage::imageMessage(costly), 1, greedyTo));
          ++shared.sends;
        }
      });
    }
    for (auto& connection : connections) connection.join();
    std::_Exit(0);
  }
  // His sends under way before the photos start.
  while (shared.sends < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Fairness fairness;
  httplib::Client client("127.0.0.1", sandbox.port);
  client.set_read_timeout(60);
  const auto start = Clock::now();
  for (int round = 0; round < rounds && since(start) < kGiveUpSeconds; ++round) {
    for (const auto& photo : photos) {
      const int answer =
          sendCode(client, other, *services::ChatMessage::imageMessage(photo), 1, otherTo.name);
      ++fairness.sent;
      if (answer == services::kImErrorServerTimeout) ++fairness.busy;
      if (answer != 0) ++fairness.refused;
    }
    acknowledgeAll(folder, client, otherTo);
  }
  shared.running = false;
  ::waitpid(child, nullptr, 0);
  fairness.costly = shared.sends;
  fairness.costlyAnswers = shared.seen();
  SenderTally::release(tally);
  return fairness;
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

// The sections `--only` names (every one when it is absent), and the
// arguments left for the sandbox's run.
struct Sections {
  std::string only;
  bool has(const std::string& name) const {
    if (only.empty()) return true;
    std::size_t at = 0;
    while (at <= only.size()) {
      const std::size_t comma = std::min(only.find(',', at), only.size());
      if (only.compare(at, comma - at, name) == 0) return true;
      at = comma + 1;
    }
    return false;
  }
};

int main(int argc, char** argv) {
  Sections sections;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--only" && i + 1 < argc) {
      sections.only = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  SandboxRun run(static_cast<int>(rest.size()), rest.data(), "haldren-im-load");
  if (!run.started()) return 1;
  const std::filesystem::path& folder = run.folder();
  const sys::Settings& settings = run.settings;
  Sandbox& sandbox = run.sandbox;
  int status = 0;
  {
    httplib::Client client("127.0.0.1", sandbox.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(60);

    // --- what each hostile picture costs, and four at once ------------------------------
    std::vector<Member> pictureSenders;
    for (int i = 0; i < 4; ++i) pictureSenders.push_back({"picturesender" + std::to_string(i)});
    for (int i = 0; i < 4; ++i) pictureSenders.push_back({"picturereceiver" + std::to_string(i)});
    pictureSenders.push_back({"texter"});
    pictureSenders.push_back({"textreader"});
    if (!joinAll(sandbox.port, pictureSenders)) {
      std::fprintf(stderr, "cannot register the picture senders\n");
      return 1;
    }
    const Member textReader = pictureSenders.back();
    pictureSenders.pop_back();
    Member texter = pictureSenders.back();
    pictureSenders.pop_back();
    const std::vector<Member> pictureReceivers(pictureSenders.begin() + 4, pictureSenders.end());
    pictureSenders.erase(pictureSenders.begin() + 4, pictureSenders.end());
    const std::string pictureReceiver = pictureReceivers[0].name;
    const std::string command = commandRequest(settings);
    timeCommands(sandbox.port, command, 50);  // warm up

    // A camera's photo of today: 48 megapixels of fine grain, 4.9 MB.
    const std::string photo = ui::testing::cameraJpeg(8000, 6000, 92, 4);
    struct Hostile {
      std::string what;
      std::string picture;
    };
    const Hostile cutScan = {"a JPEG header of 14000 x 14000, its scan cut after 10 bytes",
                             ui::testing::greyJpeg(14000, 14000, 10)};
    const Hostile onebit = {"a 1-bit PNG of 14000 x 14000", ui::testing::blackPng(14000, 14000)};
    const Hostile manyScans = {"a progressive JPEG of 6600 x 6600 in 5000 scans",
                               ui::testing::progressiveJpeg(6600, 6600, 5000)};
    // The most scans a picture may have, each a pass over the largest
    // coefficients the decoding's memory holds.
    const Hostile costliest = {
        "the costliest admitted: a progressive JPEG of 6600 x 6600 in 32 scans",
        ui::testing::progressiveJpeg(6600, 6600, 32)};
    const Hostile camera = {"a camera's photo, 8000 x 6000", photo};
    // Refused at their header, and one scan past the bound, whose scans are
    // counted from the markers: refused as cheaply as the header alone.
    const std::vector<Hostile> hostiles = {
        {"a PNG header declaring 65535 x 65535 (refused at its header)",
         ui::testing::pngDeclaring(65535, 65535)},
        {"a progressive JPEG of 6600 x 6600 in 33 scans, one past the bound",
         ui::testing::progressiveJpeg(6600, 6600, 33)},
        {"an arithmetic-coded progressive JPEG of 6900 x 6900 in 32 scans",
         ui::testing::arithmeticJpeg(6900, 6900, 32, true)},
        cutScan,
        onebit,
        {"a progressive JPEG of 4000 x 4000 in 5000 scans",
         ui::testing::progressiveJpeg(4000, 4000, 5000)},
        manyScans,
        costliest,
        camera,
    };
    if (sections.has("costs"))
      std::printf(
          "what each picture cost the sandbox, sent alone (goal: at most 1 s of processor "
          "and 256 MB):\n");
    for (const auto& hostile : hostiles) {
      if (!sections.has("costs")) break;
      const PictureCost cost =
          pictureCost(sandbox, client, pictureSenders[0], pictureReceiver, hostile.picture);
      std::printf(
          "  %-82s %9zu bytes: answer %6d in %7.1f ms, processor %7.1f ms, peak %6.1f MB (+%.1f "
          "MB)\n",
          hostile.what.c_str(), hostile.picture.size(), cost.answer, cost.wallMs, cost.processorMs,
          cost.peakMb, cost.grownMb);
      if (cost.answer < 0) status = 1;
    }
    acknowledgeAll(folder, client, pictureReceivers[0]);

    // One member sends the costliest admitted picture back to back on two
    // connections; another sends camera photos, 48 and 0.7 megapixels.
    if (sections.has("fairness")) {
      const Fairness fairness = oneMemberOnTwoConnections(
          sandbox, folder, pictureSenders[1], pictureReceivers[1].name, pictureSenders[2],
          pictureReceivers[2], {photo, ui::testing::cameraJpeg(720, 960, 92, 4)}, costliest.picture,
          10);
      std::string answers;
      for (int answer : fairness.costlyAnswers) answers += " " + std::to_string(answer);
      std::printf(
          "one member sending %s back to back on two connections (%d sends, answers%s): another "
          "member's camera photos (8000 x 6000 and 720 x 960) %d sent, %d refused busy (goal 0), "
          "%d refused in all\n",
          costliest.what.c_str(), fairness.costly, answers.c_str(), fairness.sent, fairness.busy,
          fairness.refused);
      if (fairness.refused) status = 1;
    }

    // Four at once of a 24 KB 1-bit PNG (refused at its header: its
    // senders in a loop make a flood of small requests), of the costliest
    // picture admitted, of one of 5000 scans, of the largest photo and of
    // the largest voice; last, for comparison, a flood of the smallest
    // picture a member may send, which costs the server what any small send
    // does.
    struct Flood {
      std::string what;
      services::ChatMessage message;
      bool voice = false;
    };
    const std::string largestVoice(2 * 1024 * 1024 - 64, '\x80');
    std::vector<Flood> floods;
    for (const Hostile* hostile : {&onebit, &costliest, &manyScans, &camera}) {
      floods.push_back({hostile->what, *services::ChatMessage::imageMessage(hostile->picture)});
    }
    floods.push_back({"the largest voice, 2 MB of 60 s",
                      *services::ChatMessage::voiceMessage(largestVoice, 60), true});
    floods.push_back(
        {"a valid picture of 1 x 1 (a flood of small sends, for comparison)",
         *services::ChatMessage::imageMessage(ui::Image::filled({1, 1}, 9, 9, 9)->pngData())});
    for (const auto& flood : floods) {
      if (!sections.has("floods") && !(flood.voice && sections.has("voices"))) continue;
      const Burst burst = fourAtOnce(sandbox, folder, command, texter, textReader.name,
                                     pictureSenders, pictureReceivers, flood.message);
      std::string answers;
      for (int answer : burst.answers) answers += " " + std::to_string(answer);
      std::printf(
          "four at once of %s: %d sent in %.1f s (answers%s); the sandbox's peak %.1f MB (goal "
          "under 1024)\n"
          "  a platform command beside them p50 %.3f ms p99 %.3f ms, alone p50 %.3f ms p99 %.3f ms "
          "(%zu each): p99 ratio %.2f (goal at most 2)\n"
          "  a text beside them p50 %.3f ms p99 %.3f ms, alone p50 %.3f ms p99 %.3f ms (%zu each): "
          "p99 ratio %.2f (goal at most 2); failed %d\n",
          flood.what.c_str(), burst.sends, burst.seconds, answers.c_str(), burst.peakMb,
          burst.crowded.p50, burst.crowded.p99, burst.alone.p50, burst.alone.p99, burst.commands,
          burst.alone.p99 > 0 ? burst.crowded.p99 / burst.alone.p99 : 0.0, burst.textCrowded.p50,
          burst.textCrowded.p99, burst.textAlone.p50, burst.textAlone.p99, burst.texts,
          burst.textAlone.p99 > 0 ? burst.textCrowded.p99 / burst.textAlone.p99 : 0.0,
          burst.alone.failed + burst.crowded.failed + burst.textAlone.failed +
              burst.textCrowded.failed);
      if (burst.alone.failed + burst.crowded.failed + burst.textAlone.failed +
          burst.textCrowded.failed)
        status = 1;
    }

    // --- hostile pictures and large group voices ----------------------------------------
    if (sections.has("group")) {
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
      group.assign(all.begin(), all.begin() + kGroupMembers);
      std::vector<std::string> names;
      for (const auto& member : group) names.push_back(member.name);
      const sys::Value made =
          call(client, "createGroup", {{"name", "load"}, {"members", names}}, voicer.token);
      const std::string groupId = made.contains("group") ? made["group"].value("groupId", "") : "";
      if (groupId.empty()) {
        std::fprintf(stderr, "cannot make the group\n");
        return 1;
      }

      // The costliest picture the bounds let a stranger send.
      const std::string& large = costliest.picture;
      // A header declaring 65535 x 65535 pixels (17 GB), with its checksum.
      const std::string declared = ui::testing::pngDeclaring(65535, 65535);
      const std::string& voice = largestVoice;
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
      void* sharedMemory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                                  MAP_SHARED | MAP_ANONYMOUS, -1, 0);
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
              sendMessage(own, from, *services::ChatMessage::imageMessage(declared), 1,
                          voicer.name);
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
        // The members read what waits, as their devices would.
        for (const auto& member : group) acknowledgeAll(folder, client, member);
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

      // What the members read is written a moment after they read it.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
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
          "(%zu commands; %d of the costliest pictures and %d voices to %d members meanwhile)\n",
          crowded.p50, crowded.p99, crowdedTimes.size(), pictures.load(), voices.load(),
          kGroupMembers);
      std::printf("  p99 ratio %.2f (goal at most 2); failed: %d\n",
                  alone.p99 > 0 ? crowded.p99 / alone.p99 : 0.0, alone.failed + crowded.failed);
      std::printf(
          "the store grew by %.2f MB for one voice of %.2f MB to %d members (%s; goal: one copy)\n",
          static_cast<double>(grown) / 1048576.0, voice.size() / 1048576.0, kGroupMembers,
          sent ? "sent" : "NOT SENT");
      if (alone.failed + crowded.failed || !sent) status = 1;
    }

    // --- members waiting in event polls ------------------------------------------------
    if (sections.has("polls")) {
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
          "  the sandbox's threads: %d with one member waiting, %d and %d with %d waiting (goal: "
          "no "
          "growth)\n",
          threadsBefore, threadsWaiting, threadsAfter, kPollers);
      if (loneTime.failed + crowdTime.failed) status = 1;
    }

    // --- texts beside held polls while a member logs in and out ------------------------
    if (sections.has("logouts")) {
      std::vector<Member> holders;
      for (int i = 0; i < kLogoutHolders; ++i) holders.push_back({"holder" + std::to_string(i)});
      holders.push_back({"logouttexter"});
      holders.push_back({"logoutreader"});
      if (!joinAll(sandbox.port, holders)) {
        std::fprintf(stderr, "cannot register the poll holders\n");
        return 1;
      }
      const Member reader = holders.back();
      holders.pop_back();
      Member texter = holders.back();
      holders.pop_back();
      // Texts sent one after another for kLogoutSeconds, every holder's poll
      // held meanwhile; `logouts` counts the other member's logouts.
      auto textsBeside = [&](bool loggingOut, int& logouts, Times& times) {
        std::vector<int> fds;
        for (const auto& member : holders) {
          fds.push_back(connectTo(sandbox.port));
          sendAll(fds.back(), pollRequest(member.token, 25));
        }
        // Every poll has reached the server once a text to the last one arrives.
        bool failed = false;
        deliveryMs(client, texter, holders.back().name, fds.back(), failed);
        drain(client, holders.back());
        sendAll(fds.back(), pollRequest(holders.back().token, 25));
        std::atomic<bool> done{false};
        std::thread looping;
        if (loggingOut) {
          looping = std::thread([&] {
            httplib::Client platform("127.0.0.1", sandbox.port);
            platform.set_keep_alive(true);
            platform.set_read_timeout(30);
            const sys::Value credentials = {{"mobileNbr", "13900000002"},
                                            {"password", crypto::md5Hex("test2016")},
                                            {"loginIp", "0.0.0.0"},
                                            {"loginMac", "02:00:00:00:00:00"},
                                            {"loginType", 51},
                                            {"machineType", "iPhone"}};
            while (!done) {
              const sys::Value session =
                  platformCommand(platform, settings, "login", 6001, credentials);
              if (!session.is_object()) break;
              platformCommand(platform, settings, "loginOut", 6002,
                              {{"token", session.value("token", std::string())},
                               {"userId", session.value("userId", 0LL)}});
              ++logouts;
            }
          });
        }
        std::vector<double> sendTimes;
        int refused = 0;
        const auto started = Clock::now();
        while (since(started) < kLogoutSeconds) {
          const auto sent = Clock::now();
          if (!sendMessage(client, texter, *services::ChatMessage::textMessage("beside"), 1,
                           reader.name))
            ++refused;
          sendTimes.push_back(since(sent) * 1000);
        }
        done = true;
        if (looping.joinable()) looping.join();
        for (int fd : fds) ::close(fd);
        times = summary(sendTimes, refused + (failed ? 1 : 0));
        return static_cast<int>(sendTimes.size());
      };
      int noLogouts = 0, logouts = 0;
      Times alone, beside;
      const int textsAlone = textsBeside(false, noLogouts, alone);
      const int textsLoggingOut = textsBeside(true, logouts, beside);
      std::printf("texts one member sends in %.0f s beside %d held polls:\n", kLogoutSeconds,
                  kLogoutHolders);
      std::printf("  alone:                                       %5d  p50 %.3f ms  p99 %.3f ms\n",
                  textsAlone, alone.p50, alone.p99);
      std::printf("  while another member logs in and out (%4d):   %5d  p50 %.3f ms  p99 %.3f ms\n",
                  logouts, textsLoggingOut, beside.p50, beside.p99);
      std::printf("  failed: %d\n", alone.failed + beside.failed);
      if (alone.failed + beside.failed || logouts == 0) status = 1;
    }
  }
  return status;
}
