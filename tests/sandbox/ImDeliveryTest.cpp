// The IM server as a stranger's HTTP client sees it under hostile or heavy
// use: pictures that declare more pixels than any camera makes or cost far
// more than they carry, media past their bounds, a picture being read while a
// member's command waits, a group's media kept once, a message id sent twice
// or from an earlier session, and hundreds of members waiting in event polls.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EarlierStore.h"
#include "HeldPoll.h"
#include "SandboxProcess.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/Sha256.h"
#include "platform/foundation/JsonText.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImProfileChange.h"
#include "platform/imwire/ImWire.h"
#include "platform/services/Audio.h"
#include "platform/store/Database.h"
#include "platform/ui/images/Image.h"
#include "support/foundation/ForEver.h"
#include "support/foundation/Waits.h"
#include "support/net/LoopbackServer.h"
#include "support/net/RawAnswer.h"
#include "support/ui/Pictures.h"

namespace {

using sandboxtest::HeldPollSocket;
using services::ChatMessage;

// A member of the IM service as a stranger's client makes one.
struct ImMember {
  std::string name;
  std::string token;
  std::int64_t serial = 0;
  int nextId = 1;
  std::string freshId() { return "m" + std::to_string(serial) + "." + std::to_string(nextId++); }
};

class ImDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox.start()); }

  httplib::Result post(const std::string& call, const sys::Value& parameters,
                       const std::string& token = {}) {
    httplib::Client client("127.0.0.1", sandbox.port());
    client.set_read_timeout(support::kForEverSeconds);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return client.Post("/im/" + call, headers, services::ImWire::text(parameters),
                       "application/json");
  }
  static sys::Value body(const httplib::Result& result) {
    return result ? sys::JsonText::read(result->body).value_or(sys::Value()) : sys::Value();
  }
  // The answer's error code; 0 only for a successful answer without one,
  // the HTTP status for a refusal that carries none (the connection loop's
  // 400 or 503), -1 for no answer.
  static int codeOf(const httplib::Result& result) {
    if (!result) return -1;
    const sys::Value answer = body(result);
    const sys::Value* error = sys::find(answer, "error");
    const sys::Value* value = error && error->is_object() ? sys::find(*error, "code") : nullptr;
    if (value && value->is_number_integer()) return value->get<int>();
    return result->status >= 200 && result->status < 300 ? 0 : result->status;
  }

  ImMember join(const std::string& name, bool registerFirst = true) {
    const sys::Value account = {{"userName", name}, {"password", name + "-pw"}};
    if (registerFirst) {
      EXPECT_EQ(codeOf(post("register", account)), 0) << name;
    }
    return loggedIn(account);
  }
  // A platform member's IM name, opened as the run's stand-ins open it
  // (with its secret, without his platform session).
  ImMember joinMember(long long userId) {
    const std::string name = "HDQ" + std::to_string(userId);
    const sys::Value account = {{"userName", name},
                                {"password", name + "-pw"},
                                {"backstageSecret", sandbox.phoneSecret().value_or("")}};
    EXPECT_EQ(codeOf(post("register", account)), 0) << name;
    return loggedIn(account);
  }
  ImMember loggedIn(const sys::Value& account) {
    const sys::Value answer = body(post("login", account));
    ImMember member;
    member.name = account["userName"].get<std::string>();
    member.token = sys::stringAt(answer, "token").value_or("");
    const sys::Value* serial = sys::find(answer, "serial");
    member.serial = serial && serial->is_number_integer() ? serial->get<std::int64_t>() : 0;
    EXPECT_FALSE(member.token.empty()) << member.name;
    return member;
  }

  // What waits for `member` after `after`, answered at once.
  std::vector<sys::Value> waiting(const ImMember& member, std::int64_t after = 0) {
    httplib::Client client("127.0.0.1", sandbox.port());
    client.set_read_timeout(support::kForEverSeconds);
    auto result = client.Get("/im/events?after=" + std::to_string(after) + "&wait=0",
                             {{"Authorization", "Bearer " + member.token}});
    std::vector<sys::Value> events;
    const sys::Value answer = body(result);
    if (const sys::Value* list = sys::find(answer, "events"); list && list->is_array()) {
      for (const auto& event : *list) events.push_back(event);
    }
    return events;
  }
  // Every event waiting for `member`, page after page (a poll answers a page
  // at a time), each page acknowledging the one before.
  std::vector<sys::Value> allWaiting(const ImMember& member) {
    std::vector<sys::Value> events;
    for (auto page = waiting(member); !page.empty();
         page = waiting(member, events.back()["seq"].get<std::int64_t>())) {
      events.insert(events.end(), page.begin(), page.end());
    }
    return events;
  }

  int send(ImMember& from, ChatMessage message, int conversationKind, const std::string& target,
           const std::string& id = {}) {
    message.messageId = id.empty() ? from.freshId() : id;
    message.conversationKind = conversationKind;
    message.targetId = target;
    return codeOf(post("send", {{"message", services::ImWire::message(message)}}, from.token));
  }

  std::string createGroup(ImMember& owner, const std::vector<std::string>& members) {
    auto made = post("createGroup", {{"name", "load"}, {"members", members}}, owner.token);
    const sys::Value group = body(made)["group"];
    return group.is_object() ? group.value("groupId", "") : "";
  }

  // "<prefix>owner" and his group of "<prefix>member0" and on.
  struct Group {
    ImMember owner;
    std::vector<ImMember> members;
    std::string id;
  };
  Group groupOf(const std::string& prefix, int count) {
    Group group;
    group.owner = join(prefix + "owner");
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      group.members.push_back(join(prefix + "member" + std::to_string(i)));
      names.push_back(group.members.back().name);
    }
    group.id = createGroup(group.owner, names);
    return group;
  }

  // What waits for `member` read and acknowledged.
  void readNews(const ImMember& member) {
    const auto news = waiting(member);
    if (!news.empty()) waiting(member, news.back()["seq"].get<std::int64_t>());
  }

  // The first column of the first row the store answers `sql` with (-1 for
  // none).
  static std::int64_t scalarOf(store::Database& db, const std::string& sql) {
    auto row = db.query(sql);
    return row.step() ? row.integer(0) : -1;
  }
  static constexpr const char* kFreeTextBytes = "SELECT bytes FROM imFreeTextBytes";
  // The free names' share of what waits, once it has come to `bytes` (the
  // sandbox takes what was read from it a moment later), or as it stands
  // when it never does.
  static std::int64_t freeTextBytesOnceSettled(store::Database& db, std::int64_t bytes) {
    support::pollUntil([&] { return scalarOf(db, kFreeTextBytes) == bytes; });
    return scalarOf(db, kFreeTextBytes);
  }

  // Each member's news of the group taken: the last event each was answered.
  std::vector<std::int64_t> takeNews(const std::vector<ImMember>& members) {
    std::vector<std::int64_t> seen;
    for (const auto& member : members) {
      const auto events = waiting(member);
      seen.push_back(events.empty() ? 0 : events.back()["seq"].get<std::int64_t>());
    }
    return seen;
  }

  // The store's files as they stand: the database, its write-ahead log and
  // the media kept beside it.
  std::uintmax_t storeBytes() const {
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.folder())) {
      const std::string name = entry.path().lexically_relative(sandbox.folder()).string();
      if (name.rfind("sandbox.db", 0) == 0 && entry.is_regular_file()) total += entry.file_size();
    }
    return total;
  }

  // The media files kept beside the store.
  int mediaFiles() const {
    int count = 0;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(sandbox.folder() / "sandbox.db-media", error)) {
      if (entry.is_regular_file()) ++count;
    }
    return count;
  }

  // The sandbox's threads now.
  int sandboxThreads() const {
    std::ifstream status("/proc/" + std::to_string(sandbox.pid()) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
  }

  sandboxtest::SandboxProcess sandbox;
};

TEST_F(ImDeliveryTest, PicturesAndVoicesPastTheirBoundsAreRefusedAndReachNobody) {
  ImMember sender = join("mediasender");
  ImMember receiver = join("mediareceiver");
  const std::string small = ui::Image::filled({4, 3}, 200, 30, 30)->pngData();
  struct Case {
    const char* what;
    ChatMessage message;
  };
  std::string oversized = small;
  oversized.append(5 * 1024 * 1024, '\0');
  const std::vector<Case> cases = {
      {"a PNG declaring 65535 x 65535 pixels",
       *ChatMessage::imageMessage(ui::testing::pngDeclaring(65535, 65535))},
      {"a PNG declaring 20000 x 20000 pixels",
       *ChatMessage::imageMessage(ui::testing::pngDeclaring(20000, 20000))},
      {"a JPEG declaring 65500 x 65500 pixels",
       *ChatMessage::imageMessage(ui::testing::jpegDeclaring(65500, 65500))},
      {"a picture of more than 5 MB", *ChatMessage::imageMessage(oversized)},
      {"a voice of more than 2 MB",
       *ChatMessage::voiceMessage(std::string(2 * 1024 * 1024 + 1, '\x80'), 60)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(send(sender, c.message, 1, receiver.name), 865001) << c.what;
  }
  EXPECT_TRUE(waiting(receiver).empty()) << "nothing refused waits for anyone";

  // Within the bounds they go, the picture with the thumbnail the server made.
  ASSERT_EQ(send(sender, *ChatMessage::imageMessage(small), 1, receiver.name), 0);
  ASSERT_EQ(send(sender, *ChatMessage::voiceMessage(services::silentWav(60), 60), 1, receiver.name),
            0);
  const auto got = waiting(receiver);
  ASSERT_EQ(got.size(), 2u);
  auto picture = services::ImWire::readMessage(got[0]["message"]);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->imageData, small);
  EXPECT_EQ(picture->imageWidth, 4);
  EXPECT_EQ(picture->imageHeight, 3);
  EXPECT_FALSE(picture->thumbnailData.empty());
  auto voice = services::ImWire::readMessage(got[1]["message"]);
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->voiceData, services::silentWav(60));
}

// A picture costs the server what it carries, not what its header declares:
// a few bytes that declare gigabytes of pixels, a scan that ends early,
// thousands of scans over one picture, or one scan more than the bound (its
// scans counted from the markers, before the first is decoded) are refused
// at once; so are arithmetic-coded JPEGs, which no camera or phone writes,
// and a JPEG whose scans are whole but whose end marker is missing. A
// camera's photo of today (48 megapixels) goes with its thumbnail and its
// size.
TEST_F(ImDeliveryTest, PicturesThatCostMoreThanTheyCarryAreRefusedAndACamerasPhotoGoes) {
  ImMember sender = join("hostilepictures");
  ImMember receiver = join("hostilereceiver");
  struct Case {
    const char* what;
    std::string picture;
  };
  const std::vector<Case> cases = {
      {"a JPEG header of 14000 x 14000 whose scan ends after 10 bytes",
       ui::testing::greyJpeg(14000, 14000, 10)},
      {"a 1-bit PNG of 14000 x 14000", ui::testing::blackPng(14000, 14000)},
      {"a progressive JPEG of 1000 x 1000 in 3000 scans",
       ui::testing::progressiveJpeg(1000, 1000, 3000)},
      {"a progressive JPEG of 1000 x 1000 in 33 scans, one past the bound",
       ui::testing::progressiveJpeg(1000, 1000, 33)},
      {"an arithmetic-coded progressive JPEG of 6900 x 6900 in 32 scans",
       ui::testing::arithmeticJpeg(6900, 6900, 32, true)},
      {"an arithmetic-coded progressive JPEG of 6900 x 6900 in 33 scans",
       ui::testing::arithmeticJpeg(6900, 6900, 33, true)},
      {"an arithmetic-coded baseline JPEG of 14000 x 14000",
       ui::testing::arithmeticJpeg(14000, 14000, 1, false)},
      {"an arithmetic-coded JPEG of 64 x 48", ui::testing::arithmeticJpeg(64, 48, 1, true)},
      {"a baseline JPEG whose end marker is missing", ui::testing::jpegWithoutEndMarker(160, 120)},
      {"a progressive JPEG whose end marker is missing",
       ui::testing::jpegWithoutEndMarker(160, 120, true)},
  };
  for (const auto& c : cases) {
    EXPECT_LT(c.picture.size(), 64u * 1024) << c.what;
    EXPECT_EQ(send(sender, *ChatMessage::imageMessage(c.picture), 1, receiver.name), 865001)
        << c.what;
  }
  EXPECT_TRUE(waiting(receiver).empty()) << "nothing refused waits for anyone";

  const std::string photo = ui::testing::cameraJpeg(8000, 6000);
  ASSERT_EQ(send(sender, *ChatMessage::imageMessage(photo), 1, receiver.name), 0);
  const auto got = waiting(receiver);
  ASSERT_EQ(got.size(), 1u);
  auto picture = services::ImWire::readMessage(got[0]["message"]);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->imageData, photo);
  EXPECT_EQ(picture->imageWidth, 8000);
  EXPECT_EQ(picture->imageHeight, 6000);
  const auto thumbnail = ui::Image::fromData(picture->thumbnailData);
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->pixelWidth(), 200);
  EXPECT_EQ(thumbnail->pixelHeight(), 150);
}

TEST_F(ImDeliveryTest, AMemberCommandIsAnsweredWhileALargePictureIsBeingRead) {
  ImMember sender = join("bigpicturesender");
  ImMember receiver = join("bigpicturereceiver");
  // 5000 x 5000 pixels of one colour: a few hundred kilobytes, and a long
  // decoding for the server's thumbnail.
  const std::string large = ui::testing::blackPng(5000, 5000, 8, 6);
  ASSERT_FALSE(large.empty());
  ChatMessage message = *ChatMessage::imageMessage(large);
  auto sending =
      std::async(std::launch::async, [&] { return send(sender, message, 1, receiver.name); });
  // A command behind it: answered before the picture's send is.
  auto command = sandbox.command("controlLine", 6190, sys::Value::object());
  EXPECT_EQ(sandboxtest::codeOf(command), 0);
  EXPECT_EQ(sending.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the command waited for the picture";
  EXPECT_EQ(sending.get(), 0);
  const auto got = waiting(receiver);
  ASSERT_EQ(got.size(), 1u);
  auto picture = services::ImWire::readMessage(got[0]["message"]);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->imageWidth, 5000);
  EXPECT_FALSE(picture->thumbnailData.empty());
}

// A poll's answer stops before the event that would take it past 8 MiB:
// sixteen voices of 640 KB written out come in two polls, the second asking after
// the last of the first, each voice whole and once.
TEST_F(ImDeliveryTest, APollsAnswerStopsBeforeItsBoundAndTheRestComesInTheNext) {
  ImMember sender = join("pagesender");
  ImMember reader = join("pagereader");
  const std::string voice = services::silentWav(60);  // 480 KB
  constexpr std::size_t kVoices = 16;
  for (std::size_t i = 0; i < kVoices; ++i) {
    ASSERT_EQ(send(sender, *ChatMessage::voiceMessage(voice, 60), 1, reader.name), 0) << i;
  }
  httplib::Client client("127.0.0.1", sandbox.port());
  // Writing out 8 MiB takes its time on a busy or sanitized run: the answer
  // is waited for, as the other polls here wait.
  client.set_read_timeout(support::kForEverSeconds);
  auto raw = client.Get("/im/events?after=0&wait=0", {{"Authorization", "Bearer " + reader.token}});
  ASSERT_TRUE(raw);
  EXPECT_LE(raw->body.size(), std::size_t{8} << 20) << "the bytes sent, not only those stored";
  const auto first = waiting(reader);
  ASSERT_FALSE(first.empty());
  EXPECT_LT(first.size(), kVoices) << "one answer of some 10 MB";
  EXPECT_GE(first.size(), 13u) << "an answer holds what fits in 8 MiB";
  const auto rest = waiting(reader, first.back()["seq"].get<std::int64_t>());
  ASSERT_EQ(first.size() + rest.size(), kVoices);
  for (const auto* page : {&first, &rest}) {
    for (const auto& event : *page) {
      auto heard = services::ImWire::readMessage(event["message"]);
      ASSERT_TRUE(heard);
      EXPECT_EQ(heard->voiceData, voice);
    }
  }
}

TEST_F(ImDeliveryTest, AGroupVoiceIsKeptOnceForEveryMemberItWaitsFor) {
  auto [owner, members, groupId] = groupOf("voice", 8);
  ASSERT_FALSE(groupId.empty());
  // The group's news is taken, so only the voice is left to wait.
  const std::vector<std::int64_t> seen = takeNews(members);

  const std::string voice = services::silentWav(60);  // 480 KB
  const std::uintmax_t before = storeBytes();
  ASSERT_EQ(send(owner, *ChatMessage::voiceMessage(voice, 60), 2, groupId), 0);
  const std::uintmax_t grown = storeBytes() - before;
  // Its text form is 640 KB; eight copies would be over 5 MB.
  EXPECT_LT(grown, 2 * voice.size()) << "the store grew by " << grown << " bytes";
  EXPECT_GE(grown, voice.size()) << "the voice is kept, once";
  EXPECT_EQ(mediaFiles(), 1);

  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto events = waiting(members[i], seen[i]);
    ASSERT_EQ(events.size(), 1u) << members[i].name;
    auto heard = services::ImWire::readMessage(events[0]["message"]);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->voiceData, voice) << members[i].name;
    EXPECT_EQ(heard->sender->userName, "voiceowner");
  }
}

// The members' polls held when a group's message comes are all answered
// with it, whatever its size: a text's answers go out together, a voice's
// (each far past the bound of what is read before it is written) one by one.
TEST_F(ImDeliveryTest, EveryMembersHeldPollIsAnsweredWithAGroupsMessageWhateverItsSize) {
  auto [owner, members, groupId] = groupOf("held", 6);
  ASSERT_FALSE(groupId.empty());
  std::vector<std::int64_t> seen = takeNews(members);

  const std::string voice = services::silentWav(60);  // 640 KB as text
  for (const services::ChatMessagePtr& message :
       {ChatMessage::textMessage("to every held poll"), ChatMessage::voiceMessage(voice, 60)}) {
    std::vector<std::unique_ptr<HeldPollSocket>> polls;
    for (std::size_t i = 0; i < members.size(); ++i) {
      polls.push_back(
          std::make_unique<HeldPollSocket>(sandbox.port(), members[i].token, 25, seen[i]));
      ASSERT_TRUE(polls.back()->sent());
    }
    ASSERT_EQ(send(owner, *message, 2, groupId), 0);
    for (std::size_t i = 0; i < members.size(); ++i) {
      const auto answer = polls[i]->answer(support::kForEverSeconds);
      ASSERT_TRUE(answer) << members[i].name;
      const auto events = sys::JsonText::read(answer->body);
      ASSERT_TRUE(events && (*events)["events"].is_array()) << members[i].name;
      ASSERT_EQ((*events)["events"].size(), 1u) << members[i].name;
      const sys::Value& event = (*events)["events"][0];
      auto heard = services::ImWire::readMessage(event["message"]);
      ASSERT_TRUE(heard) << members[i].name;
      EXPECT_EQ(heard->text, message->text) << members[i].name;
      EXPECT_EQ(heard->voiceData, message->voiceData) << members[i].name;
      seen[i] = event["seq"].get<std::int64_t>();
    }
  }
}

TEST_F(ImDeliveryTest, WhatAPollAcknowledgedNeverComesAgainAndItsVoiceLeavesTheStore) {
  ImMember owner = join("ackowner");
  ImMember reader = join("ackreader");
  const std::string voice = services::silentWav(60);
  ASSERT_EQ(send(owner, *ChatMessage::voiceMessage(voice, 60), 1, reader.name), 0);
  auto events = waiting(reader);
  ASSERT_EQ(events.size(), 1u);
  const std::int64_t seq = events[0]["seq"].get<std::int64_t>();

  // Asking after it acknowledges it: no poll, whatever it asks after, is
  // answered it again.
  EXPECT_TRUE(waiting(reader, seq).empty());
  EXPECT_TRUE(waiting(reader, 0).empty());

  // The next message is answered alone, and the voice leaves the store (the
  // server writes what was acknowledged a moment later, many at once).
  ASSERT_EQ(send(owner, *ChatMessage::textMessage("after the voice"), 1, reader.name), 0);
  events = waiting(reader, 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["message"]["text"], "after the voice");
  store::Database db(sandbox.folder() / "sandbox.db");
  auto mediaKept = [&] {
    auto media = db.query("SELECT count(*) FROM imMedia");
    return media.step() ? media.integer(0) : -1;
  };
  support::pollUntil([&] { return mediaKept() == 0 && mediaFiles() == 0; });
  EXPECT_EQ(mediaKept(), 0);
  EXPECT_EQ(mediaFiles(), 0) << "the voice's file goes with its row";
}

// Two sessions of one name (two devices of a member) each receive every
// message on their own acknowledgement: what one takes and confirms still
// waits for the other, and leaves the store once both have it, or once the
// other logs out.
TEST_F(ImDeliveryTest, EachSessionOfANameGetsEveryMessageOnItsOwnAcknowledgement) {
  ImMember sender = join("twinsender");
  ImMember phone = join("twin");
  ImMember pad = loggedIn({{"userName", "twin"}, {"password", "twin-pw"}});
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(send(sender, *ChatMessage::textMessage("第" + std::to_string(i) + "条"), 1, "twin"),
              0);
  }
  const auto pads = allWaiting(pad);  // taken and confirmed, page after page
  ASSERT_EQ(pads.size(), 5u);
  EXPECT_TRUE(waiting(pad).empty()) << "the pad has each once";
  const auto phones = allWaiting(phone);
  ASSERT_EQ(phones.size(), 5u) << "the pad took nothing from the phone";
  for (std::size_t i = 0; i < phones.size(); ++i)
    EXPECT_EQ(phones[i]["message"]["text"], pads[i]["message"]["text"]) << i;

  store::Database db(sandbox.folder() / "sandbox.db");
  auto scalar = [&](const std::string& sql) { return scalarOf(db, sql); };
  const std::string rows = "SELECT count(*) FROM imWaiting WHERE userName = 'twin'";
  support::pollUntil([&] { return scalar(rows) == 0; });
  EXPECT_EQ(scalar(rows), 0) << "both have them";

  // A voice the phone takes stays for the pad, until the pad logs out.
  ASSERT_EQ(send(sender, *ChatMessage::voiceMessage(services::silentWav(2), 2), 1, "twin"), 0);
  const auto voice = allWaiting(phone);
  ASSERT_EQ(voice.size(), 1u);
  const std::int64_t seq = voice[0]["seq"].get<std::int64_t>();
  // Once the phone's confirmation is written, what it let go has gone.
  ASSERT_TRUE(support::pollUntil(
      [&] { return scalar("SELECT max(taken) FROM imReceivers WHERE userName = 'twin'") == seq; }));
  EXPECT_EQ(scalar(rows), 1);
  EXPECT_EQ(mediaFiles(), 1);
  const auto stillWaiting = waiting(pad);
  ASSERT_EQ(stillWaiting.size(), 1u);
  EXPECT_EQ(stillWaiting[0]["seq"].get<std::int64_t>(), seq);

  EXPECT_EQ(codeOf(post("logout", sys::Value::object(), pad.token)), 0);
  support::pollUntil([&] { return scalar(rows) == 0 && mediaFiles() == 0; });
  EXPECT_EQ(scalar(rows), 0);
  EXPECT_EQ(scalar("SELECT count(*) FROM imMedia"), 0);
  EXPECT_EQ(mediaFiles(), 0);
}

// One request after another on a connection of its own, opened before the
// test takes the sandbox's descriptors away.
class KeptConnection : public support::RawConnection {
 public:
  using RawConnection::RawConnection;
  // The body of the answer to a GET of `target` (empty when none came).
  std::string get(const std::string& target, const std::string& token = {}) {
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
    request += "\r\n";
    if (!send(request)) return {};
    auto got = answer(support::kForEverSeconds);
    return got ? got->body : std::string();
  }
};

// A voice whose file the sandbox cannot open for a moment (it has no
// descriptor free) is never passed: the poll's answer ends before it, so the
// text sent after it is not answered either (the device would acknowledge
// past the voice), and both come in a later poll.
TEST_F(ImDeliveryTest, AVoiceWhoseFileCannotBeOpenedForAMomentIsNeverPassed) {
  rlimit before{};
  if (::prlimit(sandbox.pid(), RLIMIT_NOFILE, nullptr, &before) != 0 ||
      ::prlimit(sandbox.pid(), RLIMIT_NOFILE, &before, nullptr) != 0)
    GTEST_SKIP() << "the sandbox's descriptor limit cannot be changed here: "
                 << std::strerror(errno);
  ImMember owner = join("fdowner");
  ImMember reader = join("fdreader");
  const std::string voice = services::silentWav(3);
  ASSERT_EQ(send(owner, *ChatMessage::voiceMessage(voice, 3), 1, reader.name), 0);
  ASSERT_EQ(send(owner, *ChatMessage::textMessage("after the voice"), 1, reader.name), 0);

  KeptConnection connection(sandbox.port());
  ASSERT_FALSE(connection.get("/wap/aboutUs").empty());
  // Below every descriptor but the standard three, which it never closes:
  // whatever it closes meanwhile, it opens nothing.
  rlimit none = before;
  none.rlim_cur = 3;
  for (int fd = 0; fd < 3; ++fd) {
    if (!std::filesystem::exists("/proc/" + std::to_string(sandbox.pid()) + "/fd/" +
                                 std::to_string(fd)))
      none.rlim_cur = std::min<rlim_t>(none.rlim_cur, static_cast<rlim_t>(fd));
  }
  ASSERT_EQ(::prlimit(sandbox.pid(), RLIMIT_NOFILE, &none, nullptr), 0);
  const std::string answer = connection.get("/im/events?after=0&wait=0", reader.token);
  ASSERT_EQ(::prlimit(sandbox.pid(), RLIMIT_NOFILE, &before, nullptr), 0);
  EXPECT_EQ(sys::JsonText::read(answer).value_or(sys::Value()),
            sys::Value::parse(R"({"events":[]})"))
      << answer;

  const auto events = waiting(reader);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["message"]["voice"], crypto::base64Encode(voice));
  EXPECT_EQ(events[1]["message"]["text"], "after the voice");
}

// A voice whose file is gone for good comes without its bytes, marked as a
// download that failed, and the text after it comes too.
TEST_F(ImDeliveryTest, AVoiceWhoseFileIsGoneComesWithoutItsBytesMarked) {
  ImMember owner = join("goneowner");
  ImMember reader = join("gonereader");
  ASSERT_EQ(send(owner, *ChatMessage::voiceMessage(services::silentWav(3), 3), 1, reader.name), 0);
  ASSERT_EQ(send(owner, *ChatMessage::textMessage("after the voice"), 1, reader.name), 0);
  ASSERT_EQ(mediaFiles(), 1);
  for (const auto& entry :
       std::filesystem::directory_iterator(sandbox.folder() / "sandbox.db-media"))
    std::filesystem::remove(entry.path());

  const auto events = waiting(reader);
  ASSERT_EQ(events.size(), 2u);
  const sys::Value& marked = events[0]["message"];
  EXPECT_EQ(marked["kind"], 3);
  EXPECT_EQ(marked["voiceDuration"], 3);
  EXPECT_FALSE(marked.contains("voice"));
  EXPECT_EQ(marked["status"], services::kChatStatusDownloadFailed);
  EXPECT_EQ(events[1]["message"]["text"], "after the voice");
}

TEST_F(ImDeliveryTest, AnIdSentTwiceIsDeliveredOnceAndAnEarlierSessionsIdIsTaken) {
  ImMember sender = join("resender");
  ImMember receiver = join("reader");
  ImMember other = join("otherdevice");
  const std::string id = sender.freshId();
  ASSERT_EQ(send(sender, *ChatMessage::textMessage("once"), 1, receiver.name, id), 0);
  // The answer was lost: the device sends it again under the same id.
  EXPECT_EQ(send(sender, *ChatMessage::textMessage("once"), 1, receiver.name, id), 0);
  auto events = waiting(receiver);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["message"]["text"], "once");

  // A message that failed in an earlier run is sent again after the device
  // logged in anew: its id is still the member's own.
  const std::string earlier = sender.freshId();
  ImMember again = join("resender", false);
  ASSERT_NE(again.serial, sender.serial);
  EXPECT_EQ(send(again, *ChatMessage::textMessage("from before"), 1, receiver.name, earlier), 0);
  events = waiting(receiver, events[0]["seq"].get<std::int64_t>());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["message"]["text"], "from before");
  EXPECT_EQ(events[0]["message"]["sender"]["userName"], "resender");

  // Another member's ids, of this session or any, are never his.
  const std::int64_t last = events[0]["seq"].get<std::int64_t>();
  EXPECT_EQ(send(again, *ChatMessage::textMessage("taken"), 1, receiver.name, other.freshId()),
            898003);
  EXPECT_EQ(send(again, *ChatMessage::textMessage("unknown"), 1, receiver.name, "m999999.1"),
            898003);
  EXPECT_EQ(send(again, *ChatMessage::textMessage("too long"), 1, receiver.name,
                 "m" + std::string(20, '9') + ".1"),
            898003);
  EXPECT_TRUE(waiting(receiver, last).empty());
}

TEST_F(ImDeliveryTest, AGroupSendCutShortByAKillReachesEveryMemberOrNone) {
  auto [owner, members, groupId] = groupOf("kill", 5);
  ASSERT_FALSE(groupId.empty());
  const std::string voice(2 * 1024 * 1024 - 64, '\x80');
  std::vector<std::string> ids;
  for (int round = 0; round < 6; ++round) {
    ChatMessage message = *ChatMessage::voiceMessage(voice, 60);
    message.messageId = owner.freshId();
    message.conversationKind = 2;
    message.targetId = groupId;
    ids.push_back(message.messageId);
    const std::string body =
        services::ImWire::text({{"message", services::ImWire::message(message)}});
    {
      // The whole request is written, and the sandbox is killed at once:
      // somewhere in reading, checking or delivering it.
      const int fd = support::connectLoopback(sandbox.port());
      ASSERT_GE(fd, 0);
      const std::string request =
          "POST /im/send HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: "
          "Bearer " +
          owner.token +
          "\r\nContent-Type: application/json\r\n"
          "Content-Length: " +
          std::to_string(body.size()) + "\r\n\r\n" + body;
      std::size_t sent = 0;
      while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::kill(sandbox.pid(), SIGKILL);
      ::close(fd);
    }
    sandbox.stop();
    ASSERT_TRUE(sandbox.start());
  }
  // Each send reached all five members or none of them.
  for (const auto& id : ids) {
    int reached = 0;
    for (const auto& member : members) {
      for (const auto& event : waiting(member)) {
        if (event.contains("message") && event["message"].value("messageId", "") == id) ++reached;
      }
    }
    EXPECT_TRUE(reached == 0 || reached == 5) << id << " reached " << reached << " of 5";
  }
}

TEST_F(ImDeliveryTest, HundredsOfWaitingPollsHoldNoThreadAndAMessageToTheLastArrivesAtOnce) {
  ImMember idle = join("idlepoller");
  ImMember last = join("lastpoller");
  ImMember sender = join("pollsender");
  const int before = sandboxThreads();
  ASSERT_GT(before, 0);
  constexpr int kWaiting = 300;
  std::vector<std::unique_ptr<HeldPollSocket>> polls;
  for (int i = 0; i < kWaiting; ++i) {
    polls.push_back(std::make_unique<HeldPollSocket>(sandbox.port(), idle.token, 25));
    ASSERT_TRUE(polls.back()->sent());
  }
  HeldPollSocket lastPoll(sandbox.port(), last.token, 25);
  ASSERT_TRUE(lastPoll.sent());

  ASSERT_EQ(send(sender, *ChatMessage::textMessage("to the last"), 1, last.name), 0);
  const auto answer = lastPoll.answer(support::kForEverSeconds);
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->body.find("to the last"), std::string::npos) << answer->body;
  // It came while every other poll still waits: none waited for another.
  int answered = 0;
  for (const auto& poll : polls) answered += poll->answered() ? 1 : 0;
  EXPECT_EQ(answered, 0);
  EXPECT_LT(sandboxThreads(), before + 16) << "threads grew with the waiting polls";
}

// The thumbnail and the size a picture carries are the server's to make:
// what a sender fills in is dropped, and the picture is decoded, bounded,
// whatever it claims. A hostile picture dressed as a small one is refused
// as it is undressed.
TEST_F(ImDeliveryTest, ASendersThumbnailAndSizeAreIgnoredAndADressedHostilePictureIsRefused) {
  ImMember sender = join("dressedsender");
  ImMember receiver = join("dressedreceiver");
  const std::string claimedThumbnail = ui::Image::filled({2, 2}, 0, 255, 0)->jpegData(0.7);
  struct Case {
    const char* what;
    std::string picture;
    int code;
    int width, height;  // what the receiver is told, when it goes
  };
  const std::vector<Case> cases = {
      {"a picture of 40 x 30", ui::Image::filled({40, 30}, 200, 30, 30)->pngData(), 0, 40, 30},
      {"a camera's photo of 1600 x 1200", ui::testing::cameraJpeg(1600, 1200), 0, 1600, 1200},
      {"a 1-bit PNG of 14000 x 14000", ui::testing::blackPng(14000, 14000), 865001, 0, 0},
      {"a PNG declaring 65535 x 65535", ui::testing::pngDeclaring(65535, 65535), 865001, 0, 0},
      {"a JPEG of 14000 x 14000 whose scan ends early", ui::testing::greyJpeg(14000, 14000, 10),
       865001, 0, 0},
      {"a progressive JPEG of 1000 x 1000 in 3000 scans",
       ui::testing::progressiveJpeg(1000, 1000, 3000), 865001, 0, 0},
      {"a PNG whose text declares 512 MB and ends",
       ui::testing::pngWithTextChunkDeclaring(512u << 20), 865001, 0, 0},
      {"a PNG of 64 x 64 with four compressed texts", ui::testing::pngWithTextChunks(4, 1'000'000),
       0, 64, 64},
  };
  std::int64_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChatMessage dressed = *ChatMessage::imageMessage(c.picture);
    dressed.thumbnailData = claimedThumbnail;
    dressed.imageWidth = 2;
    dressed.imageHeight = 2;
    ASSERT_EQ(send(sender, dressed, 1, receiver.name), c.code);
    const auto got = waiting(receiver, seen);
    if (c.code != 0) {
      EXPECT_TRUE(got.empty()) << "a refused picture waits for nobody";
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    seen = got[0]["seq"].get<std::int64_t>();
    auto picture = services::ImWire::readMessage(got[0]["message"]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->imageData, c.picture);
    EXPECT_EQ(picture->imageWidth, c.width);
    EXPECT_EQ(picture->imageHeight, c.height);
    EXPECT_NE(picture->thumbnailData, claimedThumbnail);
    const auto thumbnail = ui::Image::fromData(picture->thumbnailData);
    ASSERT_TRUE(thumbnail);
    // Fitted into 200 pixels, never enlarged.
    const double fit = std::min(1.0, 200.0 / std::max(c.width, c.height));
    EXPECT_EQ(thumbnail->pixelWidth(), static_cast<int>(std::lround(c.width * fit)));
    EXPECT_EQ(thumbnail->pixelHeight(), static_cast<int>(std::lround(c.height * fit)));
  }
}

// One member's pictures are decoded one at a time, however many connections
// he sends them on: his second, while his first is read, is answered busy
// at once, and another member's photo goes meanwhile.
TEST_F(ImDeliveryTest, AMembersSecondPictureWhileHisFirstIsReadIsBusyAndAnothersPhotoGoes) {
  ImMember greedy = join("greedysender");
  ImMember camera = join("camerasender");
  ImMember receiver = join("sharedreceiver");
  // Admitted, and a long decoding: every scan a pass over 6600 x 6600.
  const std::string costly = ui::testing::progressiveJpeg(6600, 6600, 32);
  const std::string small = ui::Image::filled({4, 3}, 9, 9, 9)->pngData();
  ImMember second = greedy;
  second.nextId = 1000;
  // The costly picture, and his next ones on a connection of their own until
  // one finds it being read. Either may come first: when a small one was
  // being read as the costly one came, the costly one is the busy one, and
  // the round is made again.
  std::future<int> first;
  bool busy = false;
  for (int round = 0; round < 20 && !busy; ++round) {
    first = std::async(std::launch::async, [&] {
      return send(greedy, *ChatMessage::imageMessage(costly), 1, receiver.name);
    });
    while (first.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      const int code = send(second, *ChatMessage::imageMessage(small), 1, receiver.name);
      ASSERT_TRUE(code == 898030 || code == 0) << code;
      if (code == 898030) {
        busy = true;
        break;
      }
    }
    if (!busy) {
      const int costlyCode = first.get();
      ASSERT_TRUE(costlyCode == 898030 || costlyCode == 0) << costlyCode;
    }
  }
  ASSERT_TRUE(busy) << "no second picture came while the costly one was read";
  EXPECT_EQ(send(camera, *ChatMessage::imageMessage(ui::testing::cameraJpeg(4000, 3000)), 1,
                 receiver.name),
            0);
  EXPECT_EQ(first.get(), 0);
  // His turn ends with his picture, taken or refused.
  EXPECT_EQ(send(second, *ChatMessage::imageMessage(ui::testing::blackPng(14000, 14000)), 1,
                 receiver.name),
            865001);
  EXPECT_EQ(send(second, *ChatMessage::imageMessage(small), 1, receiver.name), 0);
  // His small pictures may fill more than one poll's page before the photo.
  int fromCamera = 0;
  for (const auto& event : allWaiting(receiver)) {
    if (event["message"]["sender"]["userName"] == camera.name) ++fromCamera;
  }
  EXPECT_EQ(fromCamera, 1);
}

// A member who never reads holds at most 64 MB of media waiting: past it
// another picture or voice for him is answered busy and nothing of it is
// stored; texts still reach him, others still receive media, a message sent
// again that already went is still taken, and once he reads, media reaches
// him again.
TEST_F(ImDeliveryTest, TheMediaWaitingForAReceiverIsBoundedAndPastItNothingIsStored) {
  ImMember sender = join("flooder");
  ImMember second = join("secondsender");  // nothing of his waits: only the receiver is full
  ImMember away = join("awaymember");
  ImMember other = join("readingmember");
  store::Database db(sandbox.folder() / "sandbox.db");
  auto count = [&](const std::string& sql) {
    auto row = db.query(sql, {away.name});
    return row.step() ? row.integer(0) : -1;
  };
  const std::string waitingRows = "SELECT count(*) FROM imWaiting WHERE userName = ?";
  auto mediaKept = [&] {
    auto row = db.query("SELECT count(*) FROM imMedia");
    return row.step() ? row.integer(0) : -1;
  };

  const std::string voice(2 * 1024 * 1024 - 64, '\x80');
  int sent = 0;
  int last = 0;
  std::string lastId;
  while (sent < 40) {
    const std::string id = sender.freshId();
    last = send(sender, *ChatMessage::voiceMessage(voice, 60), 1, away.name, id);
    if (last != 0) break;
    lastId = id;
    ++sent;
  }
  EXPECT_EQ(last, 898030);
  EXPECT_EQ(sent, 32) << "32 voices of 2 MB fill 64 MB";

  const auto rows = count(waitingRows);
  const auto media = mediaKept();
  const int files = mediaFiles();
  EXPECT_EQ(files, 32) << "one file for each voice that waits";
  // Its answer was lost: the voice that went is sent again, and taken.
  EXPECT_EQ(send(sender, *ChatMessage::voiceMessage(voice, 60), 1, away.name, lastId), 0);
  // Some kilobytes more than the room the voices left.
  const std::string photo = ui::testing::cameraJpeg(1600, 1200, 92, 4);
  EXPECT_EQ(send(second, *ChatMessage::imageMessage(photo), 1, away.name), 898030);
  EXPECT_EQ(count(waitingRows), rows);
  const std::string group = createGroup(second, {away.name, other.name});
  ASSERT_FALSE(group.empty());
  const auto withGroup = count(waitingRows);
  EXPECT_EQ(send(second, *ChatMessage::voiceMessage(services::silentWav(1), 1), 2, group), 898030)
      << "a group's media reaches every member or none";
  EXPECT_EQ(count(waitingRows), withGroup);
  EXPECT_EQ(mediaKept(), media) << "nothing refused is stored";
  EXPECT_EQ(mediaFiles(), files) << "no file is left of what was refused";

  EXPECT_EQ(send(sender, *ChatMessage::textMessage("still here?"), 1, away.name), 0);
  EXPECT_EQ(send(second, *ChatMessage::voiceMessage(voice, 60), 1, other.name), 0);

  // He reads everything: what waited is acknowledged, and media reaches him
  // again once the server has written that.
  const std::int64_t newest = count("SELECT max(seq) FROM imWaiting WHERE userName = ?");
  waiting(away, newest);
  int again = -1;
  support::pollUntil([&] {
    again = send(sender, *ChatMessage::imageMessage(photo), 1, away.name);
    return again == 0;
  });
  EXPECT_EQ(again, 0);
}

// A group's picture is kept until its last member has read it: the first
// members' acknowledgements leave its file to the others, and the last one's
// takes it away.
TEST_F(ImDeliveryTest, AGroupsPictureStaysUntilItsLastMemberHasReadIt) {
  auto [owner, members, groupId] = groupOf("ackgroup", 3);
  ASSERT_FALSE(groupId.empty());
  const std::vector<std::int64_t> seen = takeNews(members);
  const std::string picture = ui::Image::filled({40, 30}, 20, 120, 220)->pngData();
  ASSERT_EQ(send(owner, *ChatMessage::imageMessage(picture), 2, groupId), 0);
  ASSERT_EQ(mediaFiles(), 1);
  store::Database db(sandbox.folder() / "sandbox.db");
  auto rowsOf = [&](const std::string& name) {
    auto row = db.query("SELECT count(*) FROM imWaiting WHERE userName = ?", {name});
    return row.step() ? row.integer(0) : -1;
  };
  auto mediaKept = [&] {
    auto row = db.query("SELECT count(*) FROM imMedia");
    return row.step() ? row.integer(0) : -1;
  };
  for (std::size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(members[i].name);
    const auto events = waiting(members[i], seen[i]);
    ASSERT_EQ(events.size(), 1u);
    auto got = services::ImWire::readMessage(events[0]["message"]);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->imageData, picture);
    // He acknowledges it, and the server writes that.
    waiting(members[i], events[0]["seq"].get<std::int64_t>());
    const std::string name = members[i].name;
    support::pollUntil([&] { return rowsOf(name) == 0; });
    ASSERT_EQ(rowsOf(members[i].name), 0);
    if (i + 1 < members.size()) {
      EXPECT_EQ(mediaFiles(), 1) << "the picture's file stays for the others";
      EXPECT_EQ(mediaKept(), 1);
    }
  }
  support::pollUntil([&] { return mediaFiles() == 0 && mediaKept() == 0; });
  EXPECT_EQ(mediaKept(), 0);
  EXPECT_EQ(mediaFiles(), 0) << "the last member's read takes the file away";
}

// At a start, a media file no waiting row names (a run that ended between
// writing it and routing its message) is removed, and every file a waiting
// message names stays: what was sent before the restart reaches its
// receiver whole after it.
TEST_F(ImDeliveryTest, AtAStartOrphanMediaFilesGoAndTheWaitingOnesStay) {
  ImMember sender = join("beforerestart");
  ImMember receiver = join("afterrestart");
  const std::string voice = services::silentWav(2);
  const std::string picture = ui::Image::filled({8, 6}, 200, 100, 0)->pngData();
  ASSERT_EQ(send(sender, *ChatMessage::voiceMessage(voice, 2), 1, receiver.name), 0);
  ASSERT_EQ(send(sender, *ChatMessage::imageMessage(picture), 1, receiver.name), 0);
  const std::filesystem::path orphan =
      sandbox.folder() / "sandbox.db-media" / "0123456789abcdef0123456789abcdef";
  std::ofstream(orphan, std::ios::binary) << "written, never routed";
  ASSERT_EQ(mediaFiles(), 3);

  sandbox.stop();
  ASSERT_TRUE(sandbox.start());
  EXPECT_FALSE(std::filesystem::exists(orphan)) << "the orphan stays for good";
  EXPECT_EQ(mediaFiles(), 2);
  const auto events = waiting(receiver);
  ASSERT_EQ(events.size(), 2u) << "what waited was removed at the start";
  auto heard = services::ImWire::readMessage(events[0]["message"]);
  auto seen = services::ImWire::readMessage(events[1]["message"]);
  ASSERT_TRUE(heard && seen);
  EXPECT_EQ(heard->voiceData, voice);
  EXPECT_EQ(seen->imageData, picture);
}

// One sender's undelivered media are bounded across all his receivers,
// however many names he makes up to receive them: 64 MB, each counted once.
// Past it his picture or voice is answered busy and nothing of it is
// stored, while another sender's media still reach the same receivers, his
// texts still go and a resend of what went is still taken. Once a receiver
// reads, the weights of what he read leave the store with the media, and
// the sender has room again.
TEST_F(ImDeliveryTest, TheMediaOneSenderKeepsWaitingAreBoundedAcrossAllHisReceivers) {
  ImMember spreader = join("spreader");
  ImMember other = join("othersender");
  std::vector<ImMember> receivers;
  for (int i = 0; i < 4; ++i) receivers.push_back(join("madeup" + std::to_string(i)));
  store::Database db(sandbox.folder() / "sandbox.db");
  auto scalar = [&](const std::string& sql, const std::string& name = {}) {
    auto row = name.empty() ? db.query(sql) : db.query(sql, {name});
    return row.step() ? row.integer(0) : -1;
  };
  const std::string weights = "SELECT count(*) FROM imMediaBytes";

  const std::string voice(2 * 1024 * 1024 - 64, '\x80');
  int sent = 0;
  int last = 0;
  std::string lastId, lastTo;
  while (sent < 40) {
    const std::string to = receivers[static_cast<std::size_t>(sent) % receivers.size()].name;
    const std::string id = spreader.freshId();
    last = send(spreader, *ChatMessage::voiceMessage(voice, 60), 1, to, id);
    if (last != 0) break;
    lastId = id;
    lastTo = to;
    ++sent;
  }
  EXPECT_EQ(last, 898030);
  EXPECT_EQ(sent, 32) << "eight voices of 2 MB for each of four receivers fill his 64 MB";
  const int files = mediaFiles();
  EXPECT_EQ(files, 32);
  EXPECT_EQ(scalar(weights), 32);
  EXPECT_EQ(
      send(spreader, *ChatMessage::voiceMessage(services::silentWav(1), 1), 1, receivers[0].name),
      898030)
      << "a small one is past it too";
  EXPECT_EQ(mediaFiles(), files) << "nothing refused is stored";
  EXPECT_EQ(send(spreader, *ChatMessage::voiceMessage(voice, 60), 1, lastTo, lastId), 0)
      << "a resend of what went is taken";
  EXPECT_EQ(send(other, *ChatMessage::voiceMessage(voice, 60), 1, receivers[0].name), 0)
      << "another sender's media still reach his receivers";
  EXPECT_EQ(send(spreader, *ChatMessage::textMessage("texts still go"), 1, receivers[0].name), 0);

  // The first receiver reads everything: his eight voices of the spreader's
  // and the other's go, weights and files.
  waiting(receivers[0],
          scalar("SELECT max(seq) FROM imWaiting WHERE userName = ?", receivers[0].name));
  support::pollUntil([&] { return scalar(weights) == 24 && mediaFiles() == 24; });
  EXPECT_EQ(scalar(weights), 24) << "a weight goes with its media, not at the next start";
  EXPECT_EQ(mediaFiles(), 24);
  EXPECT_EQ(scalar("SELECT coalesce(sum(bytes), 0) FROM imMediaSenders"),
            scalar("SELECT coalesce(sum(bytes), 0) FROM imMediaBytes"));
  EXPECT_EQ(send(spreader, *ChatMessage::voiceMessage(voice, 60), 1, receivers[0].name), 0)
      << "room again once a receiver read";
}

// What waits for all receivers together is bounded too (--media-limit, 1 GiB
// unless set): past it anyone's picture or voice is answered busy and
// nothing of it is stored; texts go, a resend of what went is taken, and
// once media are read there is room again.
TEST_F(ImDeliveryTest, TheMediaWaitingForAllReceiversTogetherAreBoundedByTheMediaLimit) {
  sandbox.stop();
  ASSERT_TRUE(sandbox.start({"--media-limit", "5000000"}));
  // Members: the media of free names meet a smaller share (the next test).
  ImMember first = joinMember(10001);
  ImMember second = joinMember(10002);
  ImMember one = join("onereceiver");
  ImMember two = join("tworeceiver");
  const std::string voice(2 * 1024 * 1024 - 64, '\x80');
  const std::string secondId = second.freshId();
  ASSERT_EQ(send(first, *ChatMessage::voiceMessage(voice, 60), 1, one.name), 0);
  ASSERT_EQ(send(second, *ChatMessage::voiceMessage(voice, 60), 1, two.name, secondId), 0);
  EXPECT_EQ(mediaFiles(), 2);

  // 4 MB wait: 2 MB more would pass 5 MB, whoever sends them to whom.
  EXPECT_EQ(send(first, *ChatMessage::voiceMessage(voice, 60), 1, two.name), 898030);
  EXPECT_EQ(send(second, *ChatMessage::voiceMessage(voice, 60), 1, one.name), 898030);
  EXPECT_EQ(mediaFiles(), 2) << "nothing refused is stored";
  EXPECT_EQ(send(second, *ChatMessage::voiceMessage(voice, 60), 1, two.name, secondId), 0)
      << "a resend of what went is taken";
  EXPECT_EQ(send(first, *ChatMessage::textMessage("texts still go"), 1, two.name), 0);
  EXPECT_EQ(send(first, *ChatMessage::voiceMessage(services::silentWav(1), 1), 1, two.name), 0)
      << "what fits in the room left goes";

  // The first receiver reads his voice: room again.
  const auto read = waiting(one);
  ASSERT_FALSE(read.empty());
  waiting(one, read.back()["seq"].get<std::int64_t>());
  int again = -1;
  support::pollUntil([&] {
    again = send(first, *ChatMessage::voiceMessage(voice, 60), 1, two.name);
    return again == 0;
  });
  EXPECT_EQ(again, 0);
}

// Free names cost nothing to make: the media of all their senders together
// wait within half the media limit, so a stranger with many names never
// takes the room members' media need.
TEST_F(ImDeliveryTest, TheMediaOfFreeNamesTogetherTakeAtMostHalfTheMediaLimit) {
  sandbox.stop();
  ASSERT_TRUE(sandbox.start({"--media-limit", "9000000"}));
  const std::string voice(2 * 1024 * 1024 - 64, '\x80');
  ImMember receiver = join("patientreceiver");
  // 4 MB of two free names wait; a third name's 2 MB would pass 4.5 MB.
  ImMember one = join("strangerone");
  ImMember two = join("strangertwo");
  ImMember three = join("strangerthree");
  ASSERT_EQ(send(one, *ChatMessage::voiceMessage(voice, 60), 1, receiver.name), 0);
  ASSERT_EQ(send(two, *ChatMessage::voiceMessage(voice, 60), 1, receiver.name), 0);
  EXPECT_EQ(send(three, *ChatMessage::voiceMessage(voice, 60), 1, receiver.name), 898030);
  EXPECT_EQ(mediaFiles(), 2) << "nothing refused is stored";
  // A member's media still find room, to a free name as to another member.
  ImMember member = joinMember(10003);
  joinMember(10001);
  EXPECT_EQ(send(member, *ChatMessage::voiceMessage(voice, 60), 1, receiver.name), 0);
  EXPECT_EQ(send(member, *ChatMessage::voiceMessage(voice, 60), 1, "HDQ10001"), 0);
  EXPECT_EQ(mediaFiles(), 4);
}

// Names that are no platform member's are bounded in number (10 000 kept):
// past it a stranger's registration of a new one is answered busy, while a
// member's own name, the run's stand-ins (with its secret) and the names
// kept go on working.
TEST_F(ImDeliveryTest, FreeNamesAreBoundedInNumberAndAMemberNeverMeetsTheBound) {
  join("keptname");
  {
    // The names before the last, put in the store as if registered.
    store::Database db(sandbox.folder() / "sandbox.db");
    auto row = db.query(
        "SELECT count(*) FROM imAccounts WHERE NOT (userName GLOB 'HDQ[0-9]*' AND "
        "substr(userName, 4) NOT GLOB '*[^0-9]*')");
    ASSERT_TRUE(row.step());
    const std::int64_t kept = row.integer(0);
    store::Transaction filling(db, true);
    for (std::int64_t i = kept; i < 10000 - 1; ++i) {
      db.run("INSERT INTO imAccounts (userName, salt, secret, profile) VALUES (?, '', '', '{}')",
             {"filler" + std::to_string(i)});
    }
    filling.commit();
  }
  auto registration = [&](const std::string& name, sys::Value extra = sys::Value::object()) {
    extra["userName"] = name;
    extra["password"] = name + "-pw";
    return codeOf(post("register", extra));
  };
  EXPECT_EQ(registration("lastfreename"), 0);
  EXPECT_EQ(registration("onetoomany"), 898030);
  EXPECT_EQ(registration("HDQ12ab"), 898030) << "a name only like a member's is a free one";
  ASSERT_TRUE(sandbox.phoneSecret());
  EXPECT_EQ(registration("standin", {{"backstageSecret", *sandbox.phoneSecret()}}), 0)
      << "the run's own stand-ins";
  const auto platform = sandbox.login("13900000002", "test2016");
  ASSERT_TRUE(platform);
  EXPECT_EQ(
      registration("HDQ" + std::to_string(platform->second), {{"platformToken", platform->first}}),
      0)
      << "a member's own name";
  join("keptname", false);
  join("lastfreename", false);
}

// The texts and custom messages of free names' senders waiting unread are
// bounded all together (64 MiB of what the store keeps of them, a group's
// message once): past it any free name's message is answered busy and
// nothing of it is stored, while members' messages, a resend of what went
// and a short text that fits still go, and once the receiver reads there is
// room again. The sum is made again from its rows at the start.
TEST_F(ImDeliveryTest, TheTextsOfFreeNamesWaitingTogetherAreBoundedAndMembersNeverMeetIt) {
  ImMember stranger = join("textstranger");
  ImMember other = join("otherstranger");
  ImMember receiver = join("textreceiver");
  ImMember member = joinMember(10004);
  const std::string groupId = createGroup(stranger, {receiver.name, member.name});
  ASSERT_FALSE(groupId.empty());
  store::Database db(sandbox.folder() / "sandbox.db");
  auto scalar = [&](const std::string& sql) { return scalarOf(db, sql); };
  const std::string kept = kFreeTextBytes;
  // The group's news (counted too) read by its members: only texts wait.
  for (const ImMember* reader : {&stranger, &receiver, &member}) readNews(*reader);
  ASSERT_EQ(freeTextBytesOnceSettled(db, 0), 0);
  const std::string rows =
      "SELECT (SELECT count(*) FROM imWaiting) + (SELECT count(*) FROM "
      "imRecords)";
  auto custom = [](std::string data) {
    ChatMessage message;
    message.contentKind = services::ChatContentKind::Custom;
    message.customData = std::move(data);
    return message;
  };
  const std::string text(12000, 't');
  const std::string firstId = stranger.freshId();
  ASSERT_EQ(send(stranger, *ChatMessage::textMessage(text), 1, receiver.name, firstId), 0);
  EXPECT_GT(scalar(kept), 12000) << "a free name's waiting text is counted";
  const std::int64_t single = scalar(kept);
  ASSERT_EQ(send(stranger, *ChatMessage::textMessage(text), 2, groupId), 0);
  EXPECT_GT(scalar(kept), single + 12000) << "and his group's text, once";
  EXPECT_LT(scalar(kept), single + 2 * 12000);
  const std::int64_t freeKept = scalar(kept);
  ASSERT_EQ(send(member, *ChatMessage::textMessage(text), 1, receiver.name), 0);
  ASSERT_EQ(send(member, *ChatMessage::textMessage(text), 2, groupId), 0);
  EXPECT_EQ(scalar(kept), freeKept) << "a member's texts are not";
  // What others made wait, up to 6000 bytes short of the bound.
  db.run("INSERT INTO imFreeTexts (kept, id, bytes) VALUES ('filler', 1, ?)",
         {(std::int64_t{64} << 20) - 6000 - scalar(kept)});

  struct Case {
    const char* what;
    ImMember* from;
    ChatMessage message;
    int conversationKind;
    std::string target;
    std::string id;
    int code;
  };
  const std::vector<Case> cases = {
      {"a free name's text",
       &stranger,
       *ChatMessage::textMessage(text),
       1,
       receiver.name,
       {},
       898030},
      {"another free name's custom message", &other, custom(text), 1, receiver.name, {}, 898030},
      {"a free name's text to a group",
       &stranger,
       *ChatMessage::textMessage(text),
       2,
       groupId,
       {},
       898030},
      {"a member's text", &member, *ChatMessage::textMessage(text), 1, receiver.name, {}, 0},
      {"a member's custom message to a group", &member, custom(text), 2, groupId, {}, 0},
      {"a resend of what went", &stranger, *ChatMessage::textMessage(text), 1, receiver.name,
       firstId, 0},
      {"a short text that fits", &other, *ChatMessage::textMessage("hi"), 1, receiver.name, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int64_t before = scalar(rows);
    EXPECT_EQ(send(*c.from, c.message, c.conversationKind, c.target, c.id), c.code);
    if (c.code != 0) {
      EXPECT_EQ(scalar(rows), before) << "nothing refused is stored";
    }
  }
  EXPECT_EQ(scalar(kept), scalar("SELECT sum(bytes) FROM imFreeTexts"));

  // The receiver reads what waits for him: room again.
  const auto read = allWaiting(receiver);
  ASSERT_FALSE(read.empty());
  waiting(receiver, read.back()["seq"].get<std::int64_t>());
  int again = -1;
  support::pollUntil([&] {
    again = send(stranger, *ChatMessage::textMessage(text), 1, receiver.name);
    return again == 0;
  });
  EXPECT_EQ(again, 0);

  // At the start the sum is made again from the rows, and the rows from
  // what waits when they are new (a store kept from before the count).
  const std::int64_t waitingNow =
      scalar("SELECT sum(bytes) FROM imFreeTexts WHERE kept IN ('waiting', 'record')");
  EXPECT_GT(waitingNow, 2 * 12000);
  db.run("UPDATE imFreeTextBytes SET bytes = 0");
  sandbox.stop();
  ASSERT_TRUE(sandbox.start());
  EXPECT_EQ(scalar(kept), waitingNow);
  sandbox.stop();
  db.exec("DROP TABLE imFreeTexts");
  sandboxtest::stampWithout(db, "im");
  ASSERT_TRUE(sandbox.start());
  EXPECT_EQ(scalar(kept), waitingNow);
}

// A free name's group text is kept once, but a row for it waits in each
// member's queue: what those rows cost is counted in the free names' share
// with the text, so a stranger's tiny texts to his own large group stop near
// the bound rather than at some fifty times it, and go from the count as the
// members read them.
TEST_F(ImDeliveryTest, TheRowsAFreeNamesGroupTextPutsInEveryQueueAreCountedWithIt) {
  Group group = groupOf("tiny", 20);
  ASSERT_FALSE(group.id.empty());
  std::vector<ImMember> everyone = group.members;
  everyone.push_back(group.owner);
  for (const auto& reader : everyone) readNews(reader);
  store::Database db(sandbox.folder() / "sandbox.db");
  auto scalar = [&](const std::string& sql) { return scalarOf(db, sql); };
  const std::string kept = kFreeTextBytes;
  ASSERT_EQ(freeTextBytesOnceSettled(db, 0), 0);
  // What others made wait, up to 64 KiB short of the bound.
  const std::int64_t room = 64 << 10;
  db.run("INSERT INTO imFreeTexts (kept, id, bytes) VALUES ('filler', 1, ?)",
         {(std::int64_t{64} << 20) - room});
  const std::int64_t rowsBefore = scalar("SELECT count(*) FROM imWaiting");
  int taken = 0;
  int code = 0;
  // Counted as text alone, their rows pass the room.
  while (taken < 100 &&
         (code = send(group.owner, *ChatMessage::textMessage("x"), 2, group.id)) == 0)
    ++taken;
  EXPECT_EQ(code, 898030) << "refused near the bound, after " << taken;
  const std::int64_t rowsKept = scalar("SELECT count(*) FROM imWaiting") - rowsBefore;
  EXPECT_EQ(rowsKept, std::int64_t{taken} * 20);
  EXPECT_LE(rowsKept * 128, room + 20 * 128) << "the rows within the room, passed by one text's";
  EXPECT_EQ(scalar(kept), scalar("SELECT sum(bytes) FROM imFreeTexts"));

  // The members read: only the filler is left counted.
  for (auto& reader : group.members) {
    const auto read = allWaiting(reader);
    if (!read.empty()) waiting(reader, read.back()["seq"].get<std::int64_t>());
  }
  EXPECT_EQ(freeTextBytesOnceSettled(db, (std::int64_t{64} << 20) - room),
            (std::int64_t{64} << 20) - room);
}

// The avatars of free names are bounded all together (256 MiB): past it a
// free name's new avatar is answered busy and his profile stays as it was,
// while a member's avatar never meets the bound and a free name's own avatar
// kept is not counted twice when he changes it.
TEST_F(ImDeliveryTest, TheAvatarsOfFreeNamesTogetherAreBoundedAndAMembersNeverMeetsIt) {
  ImMember stranger = join("avatarstranger");
  ImMember other = join("avatarother");
  ImMember member = joinMember(10004);
  const std::string picture = ui::Image::filled({120, 120}, 10, 20, 30)->pngData();
  const auto size = static_cast<std::int64_t>(picture.size());
  auto changeAvatar = [&](const ImMember& who) {
    auto change = services::ImWire::change(services::ImProfileChange::avatar(picture));
    return codeOf(post("profile", {{"change", change}}, who.token));
  };
  auto hasAvatar = [&](const ImMember& who) {
    const sys::Value user = body(post("user", {{"userName", who.name}}, member.token))["user"];
    return user.is_object() && !user.value("avatarURL", "").empty();
  };
  ASSERT_EQ(changeAvatar(stranger), 0);
  store::Database db(sandbox.folder() / "sandbox.db");
  {
    auto row = db.query("SELECT bytes FROM imFreeAvatars WHERE userName = ?", {stranger.name});
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.integer(0), size);
  }
  // Other names' avatars, up to half a picture short of the bound.
  db.run("INSERT INTO imFreeAvatars (userName, bytes) VALUES ('filleravatars', ?)",
         {(std::int64_t{256} << 20) - size - size / 2});

  EXPECT_EQ(changeAvatar(stranger), 0) << "his own avatar, changed, is counted once";
  EXPECT_EQ(changeAvatar(other), 898030);
  EXPECT_FALSE(hasAvatar(other)) << "nothing refused is stored";
  EXPECT_EQ(changeAvatar(member), 0);
  EXPECT_TRUE(hasAvatar(member));

  // A store kept from before the count: it is made from the accounts.
  sandbox.stop();
  db.exec("DROP TABLE imFreeAvatars");
  sandboxtest::stampWithout(db, "im");
  ASSERT_TRUE(sandbox.start());
  auto counted = db.query("SELECT userName, bytes FROM imFreeAvatars");
  ASSERT_TRUE(counted.step());
  EXPECT_EQ(counted.text(0), stranger.name);
  EXPECT_EQ(counted.integer(1), size);
  EXPECT_FALSE(counted.step()) << "a member's avatar is not counted";
}

// A platform logout answers the held polls of the member whose session
// ended and reads no other member's: a watcher whose IM session was ended
// behind the server's back (so that a poll of his read again would be
// answered at once) keeps waiting.
TEST_F(ImDeliveryTest, APlatformLogoutWakesOnlyTheHeldPollsOfItsMember) {
  store::Database db(sandbox.folder() / "sandbox.db");
  const auto platform = sandbox.login("13900000002", "test2016");
  ASSERT_TRUE(platform);
  const std::string name = "HDQ" + std::to_string(platform->second);
  const sys::Value account = {
      {"userName", name}, {"password", "member-pw"}, {"platformToken", platform->first}};
  post("register", account);
  const std::string memberToken = sys::stringAt(body(post("login", account)), "token").value_or("");
  ASSERT_FALSE(memberToken.empty());
  // Named to sort before the member's: when both are read in one pass, the
  // watcher's answer is written first.
  ImMember watcher = join("AAwatcher");
  // The server has met his session (and keeps knowing it until sessions
  // end) before it leaves the store.
  ASSERT_EQ(codeOf(post("user", {{"userName", watcher.name}}, watcher.token)), 0);
  db.run("DELETE FROM imSessions WHERE userName = ?", {watcher.name});
  const auto watcherPoll = sandboxtest::heldPoll(sandbox.port(), watcher.name, watcher.token);
  const auto memberPoll = sandboxtest::heldPoll(sandbox.port(), name, memberToken);
  ASSERT_TRUE(watcherPoll && memberPoll);

  ASSERT_EQ(sandboxtest::codeOf(sandbox.command(
                "loginOut", 6002, {{"token", platform->first}, {"userId", platform->second}})),
            0);
  const auto answer = memberPoll->answer(18);
  ASSERT_TRUE(answer) << "the member's poll waited on";
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "{\"events\":[]}");
  EXPECT_FALSE(watcherPoll->answered()) << "another member's poll was read again";
}

// An avatar is shown by every client that lists its member: an upload and
// an IM avatar are kept only when they decode within the bounds the IM
// server's pictures do.
TEST_F(ImDeliveryTest, AnAvatarIsKeptOnlyWhenEveryClientCanShowIt) {
  ImMember member = join("avatarmember");
  const std::filesystem::path files = sandbox.folder() / "files";
  auto stored = [&] {
    std::size_t n = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(files, error), end; !error && it != end;
         it.increment(error))
      ++n;
    return n;
  };
  struct Case {
    const char* what;
    std::string picture;
    bool kept;
  };
  const std::string jpeg = ui::testing::cameraJpeg(640, 480);
  const std::vector<Case> cases = {
      {"a PNG of 120 x 120", ui::Image::filled({120, 120}, 10, 20, 30)->pngData(), true},
      {"a 1-bit PNG of 14000 x 14000", ui::testing::blackPng(14000, 14000), false},
      {"a PNG declaring 65535 x 65535", ui::testing::pngDeclaring(65535, 65535), false},
      {"a PNG's signature and nothing of a picture",
       std::string("\x89PNG\r\n\x1a\n", 8) + "picture-bytes", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = stored();
    const auto uploaded = sandbox.upload(c.picture,
                                         "13800000001"
                                         "20160301101500.png");
    EXPECT_EQ(uploaded.status, c.kept ? 200 : 400);
    EXPECT_EQ(stored(), before + (c.kept ? 1 : 0));

    auto change = services::ImWire::change(services::ImProfileChange::avatar(c.picture));
    EXPECT_EQ(codeOf(post("profile", {{"change", change}}, member.token)), c.kept ? 0 : 898003);
  }
  auto change = services::ImWire::change(services::ImProfileChange::avatar(jpeg));
  EXPECT_EQ(codeOf(post("profile", {{"change", change}}, member.token)), 0);
}

// The rows a store keeps for one name.
std::int64_t imRowsOf(const std::filesystem::path& store, const char* table,
                      const std::string& userName) {
  store::Database db(store);
  auto row =
      db.query(std::string("SELECT count(*) FROM ") + table + " WHERE userName = ?", {userName});
  return row.step() ? row.integer(0) : -1;
}

// A name keeps its newest eight sessions: a ninth login ends the oldest,
// whose next call is refused (401) and whose held poll is answered at once,
// empty; the others go on.
TEST_F(ImDeliveryTest, ANamesLoginsPastItsSessionsEndItsOldest) {
  const std::string name = "manylogins";
  std::vector<ImMember> logins = {join(name)};
  const auto oldest = sandboxtest::heldPoll(sandbox.port(), name, logins[0].token);
  ASSERT_TRUE(oldest);
  for (int i = 1; i < 8; ++i) logins.push_back(join(name, false));
  EXPECT_FALSE(oldest->answered()) << "eight sessions are kept";
  logins.push_back(join(name, false));
  const auto answer = oldest->answer(18);
  ASSERT_TRUE(answer) << "the oldest's poll waited on";
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "{\"events\":[]}");
  EXPECT_EQ(codeOf(post("user", {{"userName", name}}, logins[0].token)), 863004);
  for (std::size_t i = 1; i < logins.size(); ++i)
    EXPECT_EQ(codeOf(post("user", {{"userName", name}}, logins[i].token)), 0) << i;
  EXPECT_EQ(imRowsOf(sandbox.folder() / "sandbox.db", "imSessions", name), 8);
}

// A session keeps the serials of its newest four runs: a message that
// failed in one of them may be sent again under its id, one of an older run
// is refused as another's. Its serials go when it ends: a new login cannot
// send under them.
TEST_F(ImDeliveryTest, ASessionKeepsItsNewestRunsSerialsAndTheyEndWithIt) {
  ImMember sender = join("runs");
  ImMember reader = join("runsreader");
  const std::string ofTheLogin = sender.freshId();
  std::vector<std::string> ofRuns;
  for (int run = 0; run < 5; ++run) {
    const sys::Value resumed = body(post("resume", {{"userName", sender.name}}, sender.token));
    ASSERT_TRUE(resumed.contains("serial")) << sys::describe(resumed);
    sender.serial = resumed["serial"].get<std::int64_t>();
    ofRuns.push_back(sender.freshId());
  }
  const std::filesystem::path store = sandbox.folder() / "sandbox.db";
  EXPECT_EQ(imRowsOf(store, "imSerials", sender.name), 4);
  auto text = [](const char* words) { return *ChatMessage::textMessage(words); };
  EXPECT_EQ(send(sender, text("of the login"), 1, reader.name, ofTheLogin), 898003);
  EXPECT_EQ(send(sender, text("of the first run"), 1, reader.name, ofRuns[0]), 898003);
  EXPECT_EQ(send(sender, text("of the second run"), 1, reader.name, ofRuns[1]), 0);
  EXPECT_EQ(send(sender, text("of this run"), 1, reader.name, ofRuns[4]), 0);

  ASSERT_EQ(codeOf(post("logout", sys::Value::object(), sender.token)), 0);
  EXPECT_EQ(imRowsOf(store, "imSerials", sender.name), 0);
  ImMember again = join("runs", false);
  EXPECT_EQ(send(again, text("of the ended session"), 1, reader.name, ofRuns[3]), 898003);
  EXPECT_EQ(imRowsOf(store, "imSerials", sender.name), 1);
  const auto events = waiting(reader);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["message"]["text"], "of the second run");
  EXPECT_EQ(events[1]["message"]["text"], "of this run");
}

// What is past its age goes at start (and every minute): a member's IM
// session whose platform session ended without a call of its own meeting
// it, with its serials; and the ids sent more than an hour ago, so that a
// message sent again under one is delivered again. A recent id stays.
TEST_F(ImDeliveryTest, WhatIsPastItsAgeIsRemovedAtStart) {
  const auto platform = sandbox.login("13900000002", "test2016");
  ASSERT_TRUE(platform);
  const std::string name = "HDQ" + std::to_string(platform->second);
  const sys::Value account = {
      {"userName", name}, {"password", "member-pw"}, {"platformToken", platform->first}};
  ASSERT_EQ(codeOf(post("register", account)), 0);
  loggedIn(account);
  ASSERT_EQ(sandboxtest::codeOf(sandbox.command(
                "loginOut", 6002, {{"token", platform->first}, {"userId", platform->second}})),
            0);
  const std::filesystem::path store = sandbox.folder() / "sandbox.db";
  ASSERT_EQ(imRowsOf(store, "imSessions", name), 1) << "no call of his has met its end";
  ASSERT_EQ(imRowsOf(store, "imSerials", name), 1);

  ImMember sender = join("agedsender");
  ImMember reader = join("agedreader");
  const std::string old = sender.freshId();
  const std::string recent = sender.freshId();
  for (const auto& id : {old, recent})
    ASSERT_EQ(send(sender, *ChatMessage::textMessage(id), 1, reader.name, id), 0);
  auto sentRows = [&](const std::string& id) {
    store::Database db(store);
    auto row = db.query("SELECT count(*) FROM imSent WHERE messageId = ?", {id});
    return row.step() ? row.integer(0) : -1;
  };
  {
    store::Database db(store);
    db.run("UPDATE imSent SET sentAt = sentAt - 3601 WHERE messageId = ?", {old});
  }
  const auto read = waiting(reader);
  ASSERT_EQ(read.size(), 2u);

  sandbox.stop();
  ASSERT_TRUE(sandbox.start());
  support::pollUntil(
      [&] { return imRowsOf(store, "imSessions", name) == 0 && sentRows(old) == 0; });
  EXPECT_EQ(imRowsOf(store, "imSessions", name), 0);
  EXPECT_EQ(imRowsOf(store, "imSerials", name), 0);
  EXPECT_EQ(sentRows(old), 0);
  EXPECT_EQ(sentRows(recent), 1);

  for (const auto& id : {old, recent})
    ASSERT_EQ(send(sender, *ChatMessage::textMessage(id + " again"), 1, reader.name, id), 0);
  const auto again = waiting(reader, read.back()["seq"].get<std::int64_t>());
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]["message"]["text"], old + " again");
}

// A group's change (a new name here; a member removed after it) waits for
// its members as one record kept for the group, not as a copy of the group
// with every member's profile for each of them; each member still reads the
// event and the group whole, every profile in it, as a read of the group
// answers him (one removed reads it as no longer his).
TEST_F(ImDeliveryTest, AGroupsChangeIsKeptOnceAndEachMemberReadsTheWholeGroup) {
  Group kept = groupOf("kept", 7);
  ImMember& owner = kept.owner;
  std::vector<ImMember>& members = kept.members;
  const std::string& groupId = kept.id;
  ASSERT_FALSE(groupId.empty());
  const std::string field(256, 'p');
  std::vector<ImMember*> everyone = {&owner};
  for (auto& member : members) everyone.push_back(&member);
  for (const ImMember* who : everyone) {
    for (const auto& change :
         {services::ImProfileChange::nickname(field), services::ImProfileChange::signature(field),
          services::ImProfileChange::region(field)}) {
      ASSERT_EQ(codeOf(post("profile", {{"change", services::ImWire::change(change)}}, who->token)),
                0);
    }
  }
  std::vector<ImMember> readers(members);
  readers.push_back(owner);
  std::vector<std::int64_t> seen = takeNews(readers);
  store::Database db(sandbox.folder() / "sandbox.db");
  auto keptBytes = [&] {
    auto row = db.query(
        "SELECT (SELECT coalesce(sum(length(CAST(body AS BLOB))), 0) FROM imWaiting) + (SELECT "
        "coalesce(sum(length(CAST(body AS BLOB))), 0) FROM imRecords)");
    return row.step() ? row.integer(0) : -1;
  };
  // The group as a member reads it, written out.
  auto groupRead = [&](const ImMember& by) {
    return body(post("group", {{"groupId", groupId}}, by.token))["group"];
  };

  const std::int64_t before = keptBytes();
  ASSERT_EQ(codeOf(post("updateGroup", {{"groupId", groupId}, {"name", "renamed"}}, owner.token)),
            0);
  const std::string view = services::ImWire::text(groupRead(owner));
  ASSERT_GT(view.size(), 8 * 3 * field.size()) << "every profile is in the group";
  const std::int64_t grown = keptBytes() - before;
  EXPECT_LT(grown, static_cast<std::int64_t>(view.size()))
      << "the change is kept once, not as the group for each of its 8 members";
  for (std::size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE(readers[i].name);
    const auto events = waiting(readers[i], seen[i]);
    ASSERT_EQ(events.size(), 2u);
    const sys::Value& event = events[0]["message"];
    EXPECT_EQ(event.value("kind", 0), static_cast<int>(services::ChatContentKind::Event));
    EXPECT_EQ(event.value("eventType", 0), services::kChatEventGroupUpdated);
    EXPECT_EQ(event.value("eventDescription", ""), "keptowner修改了群组信息");
    EXPECT_EQ(services::ImWire::text(event["group"]), view);
    EXPECT_EQ(services::ImWire::text(events[1]["group"]), view);
    seen[i] = events[1]["seq"].get<std::int64_t>();
  }

  const ImMember removed = members.back();
  ASSERT_EQ(codeOf(post("removeMembers", {{"groupId", groupId}, {"members", {removed.name}}},
                        owner.token)),
            0);
  sys::Value theirs = groupRead(owner);
  ASSERT_EQ(theirs["members"].size(), 7u);
  theirs["isMember"] = false;
  const auto events = waiting(removed, seen[readers.size() - 2]);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["message"].value("eventDescription", ""), removed.name + "被移出了群组");
  EXPECT_EQ(services::ImWire::text(events[0]["message"]["group"]), services::ImWire::text(theirs));
  EXPECT_EQ(services::ImWire::text(events[1]["group"]), services::ImWire::text(theirs));
}

// What free names' group changes keep (each change once, for every member
// told of it) is counted in the free names' share of waiting texts, where
// its record is written: past the bound a free name's change is answered
// busy and nothing of it is kept or changed, while a member's changes never
// meet the bound and leaving a group is never refused; there is room again
// once the share has it.
TEST_F(ImDeliveryTest, FreeNamesGroupChangesAreCountedInTheirShareAndMembersNeverMeetIt) {
  ImMember stranger = join("changestranger");
  ImMember other = join("changeother");
  ImMember third = join("changethird");
  ImMember member = joinMember(10003);
  store::Database db(sandbox.folder() / "sandbox.db");
  auto scalar = [&](const std::string& sql) { return scalarOf(db, sql); };
  const std::string kept = kFreeTextBytes;
  const std::string strangers = createGroup(stranger, {other.name, member.name});
  ASSERT_FALSE(strangers.empty());
  const std::int64_t made = scalar(kept);
  EXPECT_GT(made, 0) << "a free name's new group is counted";
  const std::string members = createGroup(member, {stranger.name, other.name});
  ASSERT_FALSE(members.empty());
  EXPECT_EQ(scalar(kept), made) << "a member's is not";
  auto text = [&](const std::string& sql) {
    auto row = db.query(sql);
    return row.step() && !row.isNull(0) ? row.text(0) : std::string();
  };
  auto rename = [&](const ImMember& by, const std::string& groupId, const std::string& name) {
    return codeOf(post("updateGroup", {{"groupId", groupId}, {"name", name}}, by.token));
  };

  const std::int64_t before = scalar(kept);
  ASSERT_EQ(rename(stranger, strangers, "free"), 0);
  const std::int64_t afterFree = scalar(kept);
  EXPECT_GT(afterFree, before) << "a free name's change is counted";
  EXPECT_LT(afterFree, before + 1024 + 3 * 2 * 128)
      << "once, for the 3 members told of it, with the row of its news in each queue";
  ASSERT_EQ(rename(member, members, "member"), 0);
  EXPECT_EQ(scalar(kept), afterFree) << "a member's change is not";
  // What others made wait, up to 50 bytes short of the bound.
  db.run("INSERT INTO imFreeTexts (kept, id, bytes) VALUES ('filler', 1, ?)",
         {(std::int64_t{64} << 20) - 50 - scalar(kept)});

  auto call = [&](const ImMember& by, const char* name, const sys::Value& parameters) {
    return codeOf(post(name, parameters, by.token));
  };
  struct Case {
    const char* what;
    std::function<int()> change;
    int code;
  };
  const std::vector<Case> cases = {
      {"a free name renames his group", [&] { return rename(stranger, strangers, "again"); },
       898030},
      {"a free name makes a group",
       [&] {
         return call(stranger, "createGroup", {{"name", "new"}, {"members", {other.name}}});
       },
       898030},
      {"a free name adds a member",
       [&] {
         return call(stranger, "addMembers", {{"groupId", strangers}, {"members", {third.name}}});
       },
       898030},
      {"a free name renames a member's group", [&] { return rename(other, members, "theirs"); },
       898030},
      {"a free name leaves a member's group, never refused",
       [&] {
         return call(stranger, "leaveGroup", {{"groupId", members}});
       },
       0},
      {"a member renames his group", [&] { return rename(member, members, "still"); }, 0},
      {"a member removes a free name",
       [&] {
         return call(member, "removeMembers", {{"groupId", members}, {"members", {other.name}}});
       },
       0},
  };
  const std::string state =
      "SELECT (SELECT count(*) FROM imWaiting) || ' ' || (SELECT count(*) FROM imRecords) || ' ' "
      "|| (SELECT group_concat(groupId || record, ';') FROM imGroups)";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string stateBefore = text(state);
    EXPECT_EQ(c.change(), c.code);
    if (c.code != 0) {
      EXPECT_EQ(text(state), stateBefore) << "nothing of a refused change is kept";
    }
  }
  EXPECT_EQ(scalar(kept), scalar("SELECT sum(bytes) FROM imFreeTexts"));
  // A leave, never refused, may pass the bound by its record and its rows.
  EXPECT_LE(scalar(kept), (std::int64_t{64} << 20) + 1024 + 3 * 2 * 128);

  db.run("DELETE FROM imFreeTexts WHERE kept = 'filler'");
  EXPECT_EQ(rename(stranger, strangers, "room again"), 0);
}

// A group of 99 free names, each with a large avatar of his own, and a
// member: what the member reads of the group (its making and two changes in
// his polls, the group call) stays within its bound and carries each
// profile with its avatar named by the SHA-256 of its bytes, none of them
// inline; each avatar is fetched by that name, by any session's member (as
// the profile is), and only as long as it is the name's avatar.
TEST_F(ImDeliveryTest, AGroupsViewNamesEachMembersAvatarAndTheAvatarIsFetchedByItsName) {
  ImMember member = joinMember(10001);
  std::vector<ImMember> names;
  std::map<std::string, std::string> avatars;  // by name
  std::size_t allAvatars = 0;
  for (int i = 0; i < 99; ++i) {
    names.push_back(join("viewname" + std::to_string(i)));
    const std::string avatar = ui::testing::cameraJpeg(420 + i, 420, 95, 40);
    const auto change = services::ImWire::change(services::ImProfileChange::avatar(avatar));
    ASSERT_EQ(codeOf(post("profile", {{"change", change}}, names.back().token)), 0) << i;
    avatars[names.back().name] = avatar;
    allAvatars += avatar.size();
  }
  ASSERT_GT(allAvatars, std::size_t{12} << 20) << "inline, one view would pass the poll's bound";
  std::vector<std::string> others = {member.name};
  for (std::size_t i = 1; i < names.size(); ++i) others.push_back(names[i].name);
  const std::string groupId = createGroup(names[0], others);
  ASSERT_FALSE(groupId.empty());
  for (const char* name : {"first", "second"})
    ASSERT_EQ(codeOf(post("updateGroup", {{"groupId", groupId}, {"name", name}}, names[0].token)),
              0);

  // Each profile in a view: named, never carried.
  auto expectNamed = [&](const sys::Value& group) {
    const sys::Value* members = sys::find(group, "members");
    ASSERT_TRUE(members && members->is_array());
    ASSERT_EQ(members->size(), 100u);
    for (const auto& profile : *members) {
      const std::string name = profile.value("userName", "");
      SCOPED_TRACE(name);
      EXPECT_FALSE(profile.contains("avatar"));
      if (name == member.name) {
        EXPECT_FALSE(profile.contains("avatarDigest")) << "he has none";
      } else {
        EXPECT_EQ(profile.value("avatarDigest", ""), crypto::sha256Hex(avatars[name]));
      }
    }
  };
  httplib::Client client("127.0.0.1", sandbox.port());
  client.set_read_timeout(support::kForEverSeconds);
  auto poll =
      client.Get("/im/events?after=0&wait=0", {{"Authorization", "Bearer " + member.token}});
  ASSERT_TRUE(poll);
  EXPECT_LE(poll->body.size(), std::size_t{8} << 20);
  const sys::Value news = body(poll);
  ASSERT_EQ(news["events"].size(), 6u) << "made and changed twice: an event and the group each";
  for (const auto& event : news["events"]) {
    const sys::Value* message = sys::find(event, "message");
    expectNamed(message ? (*message)["group"] : event["group"]);
  }
  auto read = post("group", {{"groupId", groupId}}, member.token);
  ASSERT_EQ(codeOf(read), 0);
  EXPECT_LE(read->body.size(), std::size_t{1} << 20);
  expectNamed(body(read)["group"]);

  // A text in the group names its sender's avatar too.
  ChatMessage text;
  text.contentKind = services::ChatContentKind::Text;
  text.text = "大家好";
  ASSERT_EQ(send(names[1], text, services::kConversationGroup, groupId), 0);
  const auto said = waiting(member, news["events"].back()["seq"].get<std::int64_t>());
  ASSERT_EQ(said.size(), 1u);
  const sys::Value& sender = said[0]["message"]["sender"];
  EXPECT_FALSE(sender.contains("avatar"));
  EXPECT_EQ(sender.value("avatarDigest", ""), crypto::sha256Hex(avatars[names[1].name]));

  // The bytes by their name, to the member and to a name outside the group.
  ImMember outsider = join("viewoutsider");
  const std::string& name = names[5].name;
  const std::string digest = crypto::sha256Hex(avatars[name]);
  for (const ImMember* reader : {&member, &outsider}) {
    auto fetched = post("avatar", {{"userName", name}, {"avatarDigest", digest}}, reader->token);
    ASSERT_EQ(codeOf(fetched), 0);
    EXPECT_LE(fetched->body.size(), std::size_t{3} << 20);
    EXPECT_EQ(crypto::base64Decode(body(fetched).value("avatar", "")).value_or(""), avatars[name]);
  }
  struct Refusal {
    const char* what;
    sys::Value parameters;
    std::string token;
    int code;
  };
  const std::string another = crypto::sha256Hex(avatars[names[6].name]);
  const std::vector<Refusal> refusals = {
      {"no session", {{"userName", name}, {"avatarDigest", digest}}, "", 863004},
      {"another name's avatar",
       {{"userName", name}, {"avatarDigest", another}},
       member.token,
       860015},
      {"a name without one",
       {{"userName", member.name}, {"avatarDigest", digest}},
       member.token,
       860015},
      {"an unknown name",
       {{"userName", "nobodyhere"}, {"avatarDigest", digest}},
       member.token,
       860015},
      {"no digest", {{"userName", name}}, member.token, 898003},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    auto answer = post("avatar", refusal.parameters, refusal.token);
    EXPECT_EQ(codeOf(answer), refusal.code);
    EXPECT_FALSE(body(answer).contains("avatar"));
  }
  // A new avatar: the old name fetches nothing any more.
  const auto change = services::ImWire::change(
      services::ImProfileChange::avatar(ui::testing::cameraJpeg(64, 64, 90, 10)));
  ASSERT_EQ(codeOf(post("profile", {{"change", change}}, names[5].token)), 0);
  EXPECT_EQ(codeOf(post("avatar", {{"userName", name}, {"avatarDigest", digest}}, member.token)),
            860015);
}

// A group holds at most 100 members, its owner among them: a group made or
// grown past that is refused with the service's own code for it, and
// nothing is made or added; one made at the bound, or grown back to it, is
// taken.
TEST_F(ImDeliveryTest, AGroupHoldsAtMostAHundredMembers) {
  ImMember owner = join("sizeowner");
  std::vector<std::string> names;
  for (int i = 0; i < 101; ++i) {
    names.push_back("sizemember" + std::to_string(i));
    ASSERT_EQ(codeOf(post("register", {{"userName", names.back()}, {"password", "pw"}})), 0);
  }
  const std::vector<std::string> ninetyNine(names.begin(), names.begin() + 99);
  store::Database db(sandbox.folder() / "sandbox.db");
  auto groups = [&] {
    auto row = db.query("SELECT count(*) FROM imGroups");
    return row.step() ? row.integer(0) : -1;
  };
  auto membersOf = [&](const std::string& groupId) {
    const sys::Value group = body(post("group", {{"groupId", groupId}}, owner.token))["group"];
    return group.is_object() ? group.value("members", sys::Value::array()).size() : 0u;
  };

  EXPECT_EQ(codeOf(post("createGroup", {{"name", "too many"}, {"members", names}}, owner.token)),
            810009);
  EXPECT_EQ(groups(), 0) << "nothing is made";
  const std::string groupId = createGroup(owner, ninetyNine);
  ASSERT_FALSE(groupId.empty()) << "a group of 100 is made";
  EXPECT_EQ(membersOf(groupId), 100u);

  auto add = [&](const std::vector<std::string>& more) {
    return codeOf(post("addMembers", {{"groupId", groupId}, {"members", more}}, owner.token));
  };
  EXPECT_EQ(add({names[99]}), 810009);
  EXPECT_EQ(add({names[99], names[100]}), 810009);
  EXPECT_EQ(membersOf(groupId), 100u) << "nobody is added";
  EXPECT_EQ(add({names[0]}), 0) << "one there already adds nobody";
  ASSERT_EQ(
      codeOf(post("removeMembers", {{"groupId", groupId}, {"members", {names[0]}}}, owner.token)),
      0);
  EXPECT_EQ(add({names[99]}), 0);
  EXPECT_EQ(membersOf(groupId), 100u);
}

}  // namespace
