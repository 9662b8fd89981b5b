// One stranger running every road the sandbox opens to him at once, as fast
// as it answers, for five minutes unless told otherwise, then what he made
// it keep: the store's bytes (the store file with its log and index, the IM
// media beside it and the uploads folder), the rows of each table, and the
// sandbox's peak memory, beside the sum of the bounds Bounds.h names.
//
// He has the client's public settings and no member's session. Each road
// runs in a thread of its own, on a connection of its own:
//
//   names     free IM names registered anew, each logged in ten times and
//             its last session taken up six times (resume); past the free
//             names' bound, the names made logged in again
//   texts     texts of 16 KB to names that never read, and to a group of them
//   media     pictures of 1.8 MB and voices of a minute to such names, from
//             eight senders in turn
//   profiles  fresh names each setting a 1.8 MB avatar and a nickname
//   groups    groups made, renamed, grown, shrunk and left
//   polls     the receivers' event polls, answered at once, acknowledging
//             nothing
//   codes     SMS codes asked for fresh numbers, registrations with a wrong
//             code, logins with wrong passwords (a member's number and
//             numbers of nobody)
//   uploads   /center/uploadFile of a 1.8 MB picture
//
// Beside him a member sends his everyday command (the project list) ten
// times a second on a connection of his own, each answer timed: what the
// stranger costs him.
//
// Starts its own haldren-sandbox with a fresh store; not run by the suite.
//
//   build/bench/bench_stranger_rows [--seconds N] [path of haldren-sandbox]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Bounds.h"
#include "LoadSandbox.h"
#include "SandboxCalls.h"
#include "platform/crypto/Md5.h"
#include "platform/imwire/ImProfileChange.h"
#include "platform/services/Audio.h"
#include "platform/store/Database.h"
#include "platform/ui/images/Image.h"

namespace {

using namespace loadbench;

constexpr int kReceivers = 40;  // names that never read: "never0" and on
constexpr const char* kReceiverPrefix = "never";
constexpr int kMediaSenders = 8;

// A road's calls, and those answered as done (0, or 200 for an upload).
struct Road {
  const char* name;
  std::atomic<long long> calls{0};
  std::atomic<long long> taken{0};
  void count(bool done) {
    ++calls;
    if (done) ++taken;
  }
};

// What every road shares: the sandbox, the settings, when to stop, and the
// pictures and voice he sends.
struct Stranger {
  int port = 0;
  sys::Settings settings;
  Clock::time_point until;
  std::string picture;  // a PNG of noise, 1.8 MB
  std::string voice;    // a minute
  bool going() const { return Clock::now() < until; }
  httplib::Client client() const {
    httplib::Client made("127.0.0.1", port);
    made.set_keep_alive(true);
    made.set_tcp_nodelay(true);
    made.set_read_timeout(120);
    return made;
  }
};

std::string receiver(int i) {
  return kReceiverPrefix + std::to_string(i % kReceivers);
}

// `count` names "<prefix>0" and on, each registered (when new) and logged in.
std::vector<Member> joined(httplib::Client& client, const std::string& prefix, int count) {
  std::vector<Member> members;
  for (int i = 0; i < count; ++i) {
    members.emplace_back(prefix + std::to_string(i));
    join(client, members.back());
  }
  return members;
}

void names(const Stranger& s, Road& road) {
  auto client = s.client();
  std::vector<std::string> made;
  for (long long k = 0; s.going(); ++k) {
    Member member("name" + std::to_string(k));
    const int registered = answerCode(
        call(client, "register", {{"userName", member.name}, {"password", member.name + "-pw"}}));
    road.count(registered == 0);
    if (registered == 0) {
      made.push_back(member.name);
    } else if (!made.empty()) {
      member.name = made[static_cast<std::size_t>(k) % made.size()];
    }
    // More logins than a name keeps sessions, more runs than a session
    // keeps serials.
    for (int login = 0; login < 10; ++login) road.count(logIn(client, member));
    for (int run = 0; run < 6 && !member.token.empty(); ++run) {
      road.count(answerCode(call(client, "resume", {{"userName", member.name}}, member.token)) ==
                 0);
    }
  }
}

void texts(const Stranger& s, Road& road) {
  auto client = s.client();
  std::vector<Member> senders = joined(client, "texter", 4);
  std::vector<std::string> members;
  for (int i = 0; i < 10; ++i) members.push_back(receiver(i));
  const sys::Value made =
      call(client, "createGroup", {{"name", "never read"}, {"members", members}}, senders[0].token);
  const std::string group = made.contains("group") ? made["group"].value("groupId", "") : "";
  const std::string words(sandbox::bounds::kMostImTextBytes, 'w');
  for (long long k = 0; s.going(); ++k) {
    // Every fourth to the group, from its owner.
    const bool toGroup = k % 4 == 3 && !group.empty();
    Member& from = toGroup ? senders[0] : senders[static_cast<std::size_t>(k) % senders.size()];
    road.count(sendCode(client, from, *services::ChatMessage::textMessage(words), toGroup ? 2 : 1,
                        toGroup ? group : receiver(static_cast<int>(k))) == 0);
  }
}

void media(const Stranger& s, Road& road) {
  auto client = s.client();
  std::vector<Member> senders = joined(client, "mediasender", kMediaSenders);
  for (long long k = 0; s.going(); ++k) {
    Member& from = senders[static_cast<std::size_t>(k) % senders.size()];
    const auto message = k % 2 == 0 ? services::ChatMessage::imageMessage(s.picture)
                                    : services::ChatMessage::voiceMessage(s.voice, 60);
    road.count(sendCode(client, from, *message, 1, receiver(static_cast<int>(k / 2))) == 0);
  }
}

void profiles(const Stranger& s, Road& road) {
  auto client = s.client();
  const sys::Value avatar = services::ImWire::change(services::ImProfileChange::avatar(s.picture));
  for (long long k = 0; s.going(); ++k) {
    Member member("face" + std::to_string(k));
    road.count(join(client, member));
    if (member.token.empty()) continue;
    road.count(answerCode(call(client, "profile", {{"change", avatar}}, member.token)) == 0);
    const sys::Value nickname = services::ImWire::change(
        services::ImProfileChange::nickname("stranger " + std::to_string(k)));
    road.count(answerCode(call(client, "profile", {{"change", nickname}}, member.token)) == 0);
  }
}

void groups(const Stranger& s, Road& road) {
  auto client = s.client();
  std::vector<Member> members = joined(client, "grouper", 12);
  std::vector<std::string> names;
  for (const auto& member : members) names.push_back(member.name);
  int owners = 0;  // past the groups one owner may have, another name owns
  Member owner("owner0");
  join(client, owner);
  for (long long k = 0; s.going(); ++k) {
    const std::vector<std::string> firstFive(names.begin(), names.begin() + 5);
    const sys::Value made = call(
        client, "createGroup",
        {{"name", "group " + std::to_string(k)}, {"description", "made"}, {"members", firstFive}},
        owner.token);
    const int code = answerCode(made);
    road.count(code == 0);
    if (code != 0) {
      owner = Member("owner" + std::to_string(++owners));
      join(client, owner);
      continue;
    }
    const std::string id = made["group"].value("groupId", "");
    const std::vector<std::string> nextFive(names.begin() + 5, names.begin() + 10);
    const std::vector<std::string> lastTwo(names.begin() + 3, names.begin() + 5);
    road.count(answerCode(call(client, "updateGroup",
                               {{"groupId", id}, {"name", "renamed"}, {"description", "again"}},
                               owner.token)) == 0);
    road.count(answerCode(call(client, "addMembers", {{"groupId", id}, {"members", nextFive}},
                               owner.token)) == 0);
    road.count(answerCode(call(client, "removeMembers", {{"groupId", id}, {"members", lastTwo}},
                               owner.token)) == 0);
    road.count(answerCode(call(client, "leaveGroup", {{"groupId", id}}, members[0].token)) == 0);
  }
}

void polls(const Stranger& s, Road& road) {
  auto client = s.client();
  // The receivers, each with a session of his own.
  std::vector<Member> readers = joined(client, kReceiverPrefix, kReceivers);
  for (long long k = 0; s.going(); ++k) {
    const Member& reader = readers[static_cast<std::size_t>(k) % readers.size()];
    auto answer =
        client.Get("/im/events?after=0&wait=0", {{"Authorization", "Bearer " + reader.token}});
    road.count(answer && answer->status == 200);
  }
}

void codes(const Stranger& s, Road& road) {
  auto client = s.client();
  std::mt19937_64 pick{std::random_device{}()};
  const std::string wrong = crypto::md5Hex("not the password");
  auto login = [&](const std::string& number) {
    return commandAnswer(client, s.settings, "login", 6001,
                         {{"mobileNbr", number},
                          {"password", wrong},
                          {"loginIp", "0.0.0.0"},
                          {"loginMac", "02:00:00:00:00:00"},
                          {"loginType", 51},
                          {"machineType", "bench"}});
  };
  auto code = [](const sys::Value& answer) {
    return answer.is_array() && !answer.empty() ? answer[0].value("returnCode", -1) : -1;
  };
  for (long long k = 0; s.going(); ++k) {
    const std::string number = "17" + std::to_string(100000000 + pick() % 900000000);
    road.count(code(commandAnswer(client, s.settings, "phoneVerifyCode", 6008,
                                  {{"mobileNbr", number}, {"type", 1}})) == 0);
    road.count(code(commandAnswer(client, s.settings, "register", 6003,
                                  {{"mobileNbr", number},
                                   {"password", wrong},
                                   {"userName", "stranger" + std::to_string(k)},
                                   {"loginIp", "0.0.0.0"},
                                   {"loginMac", "02:00:00:00:00:00"},
                                   {"registerType", 51},
                                   {"machineType", "bench"},
                                   {"phoneVerifyCode", "000000"},
                                   {"referenceId", 0}})) == 0);
    road.count(code(login(k % 2 == 0 ? std::string("13800000001") : number)) == 0);
  }
}

void uploads(const Stranger& s, Road& road) {
  auto client = s.client();
  for (long long k = 0; s.going(); ++k) {
    const httplib::MultipartFormDataItems items = {
        {"fileName", s.picture, "upload" + std::to_string(k) + ".png", "image/png"}};
    auto answer = client.Post("/center/uploadFile", items);
    road.count(answer && answer->status == 200);
  }
}

// The bytes of the store's files (with its log and index), of the IM media
// beside it and of the uploads.
struct StoreBytes {
  std::uintmax_t file = 0;
  std::uintmax_t media = 0;
  std::uintmax_t uploads = 0;
  std::uintmax_t total() const { return file + media + uploads; }
};

StoreBytes storeBytes(const std::filesystem::path& folder) {
  StoreBytes bytes;
  std::error_code error;
  for (const char* name : {"sandbox.db", "sandbox.db-wal", "sandbox.db-shm"}) {
    const std::uintmax_t size = std::filesystem::file_size(folder / name, error);
    if (!error) bytes.file += size;
  }
  for (auto [kept, sum] :
       {std::pair{"sandbox.db-media", &bytes.media}, {"files", &bytes.uploads}}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder / kept, error)) {
      const std::uintmax_t size = entry.is_regular_file(error) ? entry.file_size(error) : 0;
      if (!error) *sum += size;
    }
  }
  return bytes;
}

double mib(double bytes) {
  return bytes / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 300;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (seconds <= 0) {
    std::fprintf(stderr, "--seconds takes a number of seconds above 0\n");
    return 2;
  }
  SandboxRun run(static_cast<int>(rest.size()), rest.data(), "haldren-stranger-rows");
  if (!run.started()) return 1;
  const std::filesystem::path& folder = run.folder();

  Stranger stranger;
  stranger.port = run.sandbox.port;
  stranger.settings = run.settings;
  {
    // Noise, which no compression makes smaller.
    std::mt19937 pick(7);
    std::vector<std::uint8_t> rgba(680 * 680 * 4);
    for (auto& byte : rgba) byte = static_cast<std::uint8_t>(pick());
    stranger.picture = ui::Image::fromPixels(680, 680, std::move(rgba))->pngData();
  }
  stranger.voice = services::silentWav(60);
  {
    // The receivers that never read.
    auto client = stranger.client();
    for (int i = 0; i < kReceivers; ++i)
      call(client, "register", {{"userName", receiver(i)}, {"password", receiver(i) + "-pw"}});
  }

  Road all[] = {{"names"},  {"texts"}, {"media"}, {"profiles"},
                {"groups"}, {"polls"}, {"codes"}, {"uploads"}};
  const std::vector<void (*)(const Stranger&, Road&)> walks = {names,  texts, media, profiles,
                                                               groups, polls, codes, uploads};
  const auto start = Clock::now();
  stranger.until = start + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < walks.size(); ++i)
    threads.emplace_back([&, i] { walks[i](stranger, all[i]); });
  // The member's commands, timed while the stranger runs.
  std::vector<double> memberTimes;
  int memberFailed = 0;
  {
    const std::string command = commandRequest(stranger.settings);
    while (stranger.going()) {
      memberFailed += timeCommandsInto(stranger.port, command, 1, memberTimes, 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  for (auto& thread : threads) thread.join();
  const double ran = since(start);

  std::printf("one stranger on every road at once for %.0f s (asked %.0f s), each road a thread:\n",
              ran, seconds);
  std::printf("  %-10s %12s %12s\n", "road", "calls", "answered 0");
  for (const auto& road : all)
    std::printf("  %-10s %12lld %12lld\n", road.name, road.calls.load(), road.taken.load());

  const double peak = procStatus(run.sandbox.pid, "VmHWM");
  const StoreBytes bytes = storeBytes(folder);
  std::map<std::string, std::int64_t> rows;
  // The pages of each table with its indexes, where SQLite can tell them.
  std::map<std::string, std::int64_t> pages;
  {
    store::Database db(folder / "sandbox.db");
    std::vector<std::string> tables;
    for (auto row = db.query("SELECT name FROM sqlite_master WHERE type = 'table'"); row.step();)
      tables.push_back(row.text(0));
    for (const auto& table : tables) {
      auto counted = db.query("SELECT count(*) FROM " + store::quoteIdentifier(table));
      rows[table] = counted.step() ? counted.integer(0) : -1;
    }
    try {
      for (auto row = db.query(
               "SELECT coalesce(m.tbl_name, s.name), sum(s.pgsize) FROM dbstat s LEFT JOIN "
               "sqlite_master m ON m.name = s.name GROUP BY 1");
           row.step();)
        pages[row.text(0)] = row.integer(1);
    } catch (const store::DatabaseError&) {
      // A SQLite built without the dbstat table: rows only.
    }
  }
  const double memberSlowest =
      memberTimes.empty() ? 0 : *std::max_element(memberTimes.begin(), memberTimes.end());
  const Times member = summary(memberTimes, memberFailed);
  std::printf(
      "\na member's command beside him: %zu answered (%d failed), median %.1f ms, p99 %.1f ms, "
      "slowest %.1f ms\n",
      memberTimes.size(), member.failed, member.p50, member.p99, memberSlowest);
  std::printf("the sandbox's peak memory: %.1f MiB\n", peak / 1024);
  std::printf(
      "the store's bytes: %.1f MiB (the store file with its log and index %.1f, IM media %.1f, "
      "uploads %.1f)\n",
      mib(static_cast<double>(bytes.total())), mib(static_cast<double>(bytes.file)),
      mib(static_cast<double>(bytes.media)), mib(static_cast<double>(bytes.uploads)));
  std::printf("rows per table (and its pages with its indexes, MiB):\n");
  for (const auto& [table, count] : rows) {
    const auto kept = pages.find(table);
    if (kept == pages.end()) {
      std::printf("  %-22s %10lld\n", table.c_str(), static_cast<long long>(count));
    } else {
      std::printf("  %-22s %10lld %10.1f\n", table.c_str(), static_cast<long long>(count),
                  mib(static_cast<double>(kept->second)));
    }
  }

  namespace b = sandbox::bounds;
  const double freeMedia =
      static_cast<double>(b::kDefaultMediaLimit / 100 * b::kFreeNamesMediaPercent);
  const double boundBytes = freeMedia + static_cast<double>(b::kMostFreeNamesTextBytes) +
                            static_cast<double>(b::kMostFreeNamesAvatarBytes) +
                            static_cast<double>(b::kMostUploadBytes) +
                            static_cast<double>(b::kDefaultNoMemberCodeBytes);
  std::printf("\nbeside the bounds Bounds.h names (a stranger's share of each):\n");
  std::printf("  media waiting, free names' share of --media-limit %10.0f MiB\n", mib(freeMedia));
  std::printf("  free names' texts waiting                         %10.0f MiB\n",
              mib(static_cast<double>(b::kMostFreeNamesTextBytes)));
  std::printf("  free names' avatars                               %10.0f MiB\n",
              mib(static_cast<double>(b::kMostFreeNamesAvatarBytes)));
  std::printf("  uploads                                           %10.0f MiB (%llu files)\n",
              mib(static_cast<double>(b::kMostUploadBytes)),
              static_cast<unsigned long long>(b::kMostUploads));
  std::printf("  codes of numbers of no member (--code-limit)      %10.0f MiB\n",
              mib(static_cast<double>(b::kDefaultNoMemberCodeBytes)));
  std::printf("  sum                                               %10.0f MiB\n", mib(boundBytes));
  const long long sessions = b::kMostFreeImNames * b::kMostSessionsPerImName;
  std::printf("  free IM names %lld; their sessions at most %lld (%lld a name), their\n",
              static_cast<long long>(b::kMostFreeImNames), sessions,
              static_cast<long long>(b::kMostSessionsPerImName));
  std::printf("  serials at most %lld (%lld a session); sent ids those of the last %lld s\n",
              sessions * b::kMostSerialsPerImSession,
              static_cast<long long>(b::kMostSerialsPerImSession),
              static_cast<long long>(b::kSentIdSeconds));
  return 0;
}
