// What one change of a group costs the IM server: the sandbox's servers run
// in this process on a fresh store, where `--members` names that are no
// member's (free names, as a stranger makes them) each set their nickname,
// region and signature to 256 bytes, the most a profile text may hold, and
// `--avatars` of them the largest avatar (a picture of just under 2 MB), and
// the first makes a group of all of them. Then `--updates` times he renames
// the group (updateGroup), and for each the program prints:
//
//   - the longest another call waited for the IM lock meanwhile (a thread
//     takes the lock back to back, a few microseconds apart) and the
//     change's own answer time;
//   - how much the store grew (its pages) and what the waiting rows and
//     kept records hold, in bytes, and how much of the free names' share
//     the change was counted as;
//
// and then what one member's poll of what waits takes (its first read
// writes out the group with every profile, the next reuses it), and the
// bytes a member reads for one change: his poll, the group call's answer
// (each profile naming its avatar by its digest), and once for all changes
// the avatars he does not hold, fetched by their names.
//
//   build/bench/bench_group_changes [--members N] [--avatars K] [--updates U]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "SandboxServer.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/imwire/ImProfileChange.h"
#include "platform/imwire/ImWire.h"
#include "platform/store/Database.h"
#include "store/SandboxStore.h"
#include "support/ui/Pictures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A camera's photo of grain, as large as an avatar may be: the widest that
// stays under 2 MB.
std::string largestAvatar() {
  std::string best;
  for (int side = 600; side <= 2000; side += 50) {
    std::string picture = ui::testing::cameraJpeg(side, side, 95, 40);
    if (picture.size() >= (2u << 20)) break;
    best = std::move(picture);
  }
  return best;
}

struct Figures {
  std::int64_t pages = 0;    // the store's pages in use, in bytes
  std::int64_t bodies = 0;   // what waiting rows and kept records hold
  std::int64_t counted = 0;  // the free names' share taken
};

Figures storeFigures(const fs::path& file) {
  Figures figures;
  store::Database db(file);
  auto scalar = [&](const char* sql) {
    auto row = db.query(sql);
    return row.step() ? row.integer(0) : 0;
  };
  figures.pages =
      (scalar("PRAGMA page_count") - scalar("PRAGMA freelist_count")) * scalar("PRAGMA page_size");
  figures.bodies = scalar(
      "SELECT (SELECT coalesce(sum(length(CAST(body AS BLOB))), 0) FROM imWaiting) + (SELECT "
      "coalesce(sum(length(CAST(body AS BLOB))), 0) FROM imRecords)");
  figures.counted = scalar("SELECT coalesce((SELECT bytes FROM imFreeTextBytes), 0)");
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  int members = 100;
  int avatars = 100;
  int updates = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--members") members = std::max(2, value);
    if (flag == "--avatars") avatars = std::max(0, value);
    if (flag == "--updates") updates = std::max(1, value);
  }
  avatars = std::min(avatars, members);
  sys::Log::setEcho(false);
  const fs::path home = sys::AppHome::setTemporary();
  const fs::path storeFile = home / "sandbox.db";
  sandbox::SandboxStore store(storeFile, fs::path(HALDREN_SOURCE_DIR) / "sandbox" / "seed.json");
  sandbox::SandboxServer server(
      store, sandbox::ServerOptions{sys::Settings::forTests(), home / "files", {}});
  auto& im = server.imServer();
  auto ok = [](const sandbox::ImServerRoutes::Reply& reply) {
    return reply.status == 200 && !reply.body.contains("error");
  };

  const std::string avatar = avatars > 0 ? largestAvatar() : std::string();
  const std::string field(256, 'f');
  std::vector<std::string> names;
  std::vector<std::string> tokens;
  for (int i = 0; i < members; ++i) {
    const std::string name = "groupbench" + std::to_string(i);
    const std::string account =
        services::ImWire::text({{"userName", name}, {"password", name + "-pw"}});
    im.call("register", "", account);
    const auto login = im.call("login", "", account);
    const std::string token = sys::stringAt(login.body, "token").value_or("");
    if (token.empty()) {
      std::fprintf(stderr, "cannot log %s in\n", name.c_str());
      return 1;
    }
    std::vector<services::ImProfileChange> changes = {services::ImProfileChange::nickname(field),
                                                      services::ImProfileChange::region(field),
                                                      services::ImProfileChange::signature(field)};
    if (i < avatars) changes.push_back(services::ImProfileChange::avatar(avatar));
    for (const auto& change : changes) {
      if (!ok(im.call("profile", token,
                      services::ImWire::text({{"change", services::ImWire::change(change)}})))) {
        std::fprintf(stderr, "the profile of %s was refused\n", name.c_str());
        return 1;
      }
    }
    names.push_back(name);
    tokens.push_back(token);
  }
  const std::vector<std::string> others(names.begin() + 1, names.end());
  const auto made = im.call("createGroup", tokens[0],
                            services::ImWire::text({{"name", "bench"}, {"members", others}}));
  // The answer as it is sent: written out, or a value.
  const sys::Value madeBody =
      made.text.empty() ? made.body : sys::JsonText::read(made.text).value_or(sys::Value());
  const sys::Value* group = sys::find(madeBody, "group");
  const std::string groupId =
      group && group->is_object() ? sys::stringAt(*group, "groupId").value_or("") : "";
  if (groupId.empty()) {
    std::fprintf(
        stderr, "the group was refused: %s\n",
        made.text.empty() ? sys::describe(made.body).c_str() : made.text.substr(0, 200).c_str());
    return 1;
  }
  // What the creation queued is acknowledged, as each member's device does
  // once it has read it (the newest seq read from the store, so that no
  // group is written out): each update starts from a store with nothing
  // waiting.
  auto readAll = [&] {
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::int64_t newest = 0;
      {
        store::Database db(storeFile);
        auto row =
            db.query("SELECT coalesce(max(seq), 0) FROM imWaiting WHERE userName = ?", {names[i]});
        if (row.step()) newest = row.integer(0);
      }
      if (newest > 0) im.events(tokens[i], std::to_string(newest), "0");
    }
    // The acknowledgements are written a moment later, by the poll thread.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      store::Database db(storeFile);
      auto row = db.query("SELECT count(*) FROM imWaiting");
      if (row.step() && row.integer(0) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
  readAll();

  std::printf(
      "one updateGroup of a group of %d free names, profile texts of 256 bytes, %d of them with "
      "an avatar of %zu bytes (%u cores, load %s):\n",
      members, avatars, avatar.size(), std::thread::hardware_concurrency(), [] {
        static char load[64] = "?";
        if (FILE* f = std::fopen("/proc/loadavg", "r")) {
          if (!std::fgets(load, sizeof load, f)) load[0] = 0;
          std::fclose(f);
          load[std::strcspn(load, "\n")] = 0;
        }
        return load;
      }());
  for (int u = 0; u < updates; ++u) {
    const Figures before = storeFigures(storeFile);
    std::atomic<bool> done{false};
    std::atomic<long long> longestWaitUs{0};
    std::thread prober([&] {
      while (!done) {
        const auto start = Clock::now();
        { auto held = im.holdCalls(); }
        const auto waited =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        longestWaitUs = std::max<long long>(longestWaitUs, waited);
        std::this_thread::yield();
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = Clock::now();
    const auto answer = im.call("updateGroup", tokens[0],
                                services::ImWire::text({{"groupId", groupId},
                                                        {"name", "bench " + std::to_string(u)},
                                                        {"description", field}}));
    const double answerMs = msSince(start);
    done = true;
    prober.join();
    if (!ok(answer)) {
      std::fprintf(stderr, "the update was refused\n");
      return 1;
    }
    const Figures after = storeFigures(storeFile);
    std::printf(
        "  update %d: another call waited at most %8.2f ms for the lock; answered in %8.1f ms "
        "(%zu bytes); store's pages in use +%.2f MB, waiting rows and records +%.1f KB, counted "
        "+%lld "
        "bytes\n",
        u + 1, static_cast<double>(longestWaitUs.load()) / 1000, answerMs,
        answer.text.empty() ? services::ImWire::text(answer.body).size() : answer.text.size(),
        static_cast<double>(after.pages - before.pages) / (1 << 20),
        static_cast<double>(after.bodies - before.bodies) / 1024,
        static_cast<long long>(after.counted - before.counted));
    if (u + 1 < updates) {
      // The next update starts from what the members read.
      readAll();
    }
  }
  // One member's poll of what the last update left waiting: its first read,
  // and the next member's.
  std::size_t pollBytes = 0;
  for (int i = 1; i <= 2 && i < members; ++i) {
    const auto start = Clock::now();
    const auto answer = im.events(tokens[static_cast<std::size_t>(i)], "0", "0");
    std::printf("  member %d's poll answered in %8.1f ms (%zu bytes)\n", i, msSince(start),
                answer.text.size());
    if (i == 1) pollBytes = answer.text.size();
  }
  // What one member reads for one change: his poll of it (its event and the
  // group), the group as the group call answers it, and, once for all
  // changes, the avatars the group names that his device does not hold.
  const auto read = im.call("group", tokens[1], services::ImWire::text({{"groupId", groupId}}));
  const std::string readText = read.text.empty() ? services::ImWire::text(read.body) : read.text;
  std::size_t avatarBytes = 0;
  int fetched = 0;
  const sys::Value readGroup = sys::JsonText::read(readText).value_or(sys::Value());
  if (const sys::Value* list = sys::find(readGroup, "group"); list && list->contains("members")) {
    for (const auto& member : (*list)["members"]) {
      const std::string digest = member.value("avatarDigest", "");
      if (digest.empty()) continue;
      const auto avatarAnswer =
          im.call("avatar", tokens[1],
                  services::ImWire::text(
                      {{"userName", member.value("userName", "")}, {"avatarDigest", digest}}));
      avatarBytes += avatarAnswer.text.size();
      ++fetched;
    }
  }
  std::printf(
      "  a member reads for one change: %zu bytes of poll, %zu bytes of the group call; once for "
      "all changes, %d avatars by their names: %zu bytes\n",
      pollBytes, readText.size(), fetched, avatarBytes);
  return 0;
}
