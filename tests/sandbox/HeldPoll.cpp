/*
 * Gets an event poll that the IM server is known to hold. heldPoll has a helper account
 * (registered and logged in afresh) send the user a message, then reads the seqs waiting for his
 * session through a poll that does not wait. It opens a raw poll asking after the largest of those
 * seqs, and repeats the non-waiting poll until nothing waits: only then has the server held the
 * raw poll and noted what it acknowledges. A refused session, a send that fails or a loop that
 * gives up yields null.
 */
#include "HeldPoll.h"

#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/foundation/JsonText.h"
#include "platform/imwire/ChatRecords.h"
#include "platform/imwire/ImWire.h"
#include "support/foundation/Waits.h"

namespace sandboxtest {

namespace {

// No response, or a body that is not JSON, both give an empty value.
sys::Value bodyOf(const httplib::Result& result) {
  return result ? sys::JsonText::read(result->body).value_or(sys::Value()) : sys::Value();
}

httplib::Result post(int port, const std::string& call, const sys::Value& parameters,
                     const std::string& token = {}) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(support::kForEverSeconds);
  httplib::Headers headers;
  // Register and login pass no token, so they go without the header.
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  return client.Post("/im/" + call, headers, services::ImWire::text(parameters),
                     "application/json");
}

// The seq of each event waiting for the session `token` (a poll that does not
// wait); nothing when the session is refused.
std::optional<std::vector<std::int64_t>> waitingSeqs(int port, const std::string& token) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(support::kForEverSeconds);
  // after=0 lists every waiting event; wait=0 makes the server answer at once.
  const auto result =
      client.Get("/im/events?after=0&wait=0", {{"Authorization", "Bearer " + token}});
  if (!result || result->status != 200) return std::nullopt;
  const sys::Value answer = bodyOf(result);
  const sys::Value* events = sys::find(answer, "events");
  if (!events || !events->is_array()) return std::nullopt;
  std::vector<std::int64_t> seqs;
  // An event without a seq counts as seq 0.
  for (const auto& event : *events) seqs.push_back(event.value("seq", std::int64_t{0}));
  return seqs;
}

// Sends a text to `userName` from this helper's own name, logged in afresh.
bool sendTo(int port, const std::string& userName) {
  const sys::Value account = {{"userName", "heldpollsender"}, {"password", "heldpollsender-pw"}};
  // The answer is ignored: after the first run the name is taken, yet login still works.
  post(port, "register", account);  // refused once the name is taken
  const sys::Value login = bodyOf(post(port, "login", account));
  const auto token = sys::stringAt(login, "token");
  const sys::Value* serial = sys::find(login, "serial");
  if (!token || !serial || !serial->is_number_integer()) return false;
  services::ChatMessage message = *services::ChatMessage::textMessage("a poll is held");
  // The id is built from the login's serial, e.g. serial 7 gives "m7.1".
  message.messageId = "m" + std::to_string(serial->get<std::int64_t>()) + ".1";
  message.conversationKind = services::kConversationSingle;
  message.targetId = userName;
  const auto sent = post(port, "send", {{"message", services::ImWire::message(message)}}, *token);
  return sent && sent->status == 200;
}

}  // namespace

HeldPollSocket::HeldPollSocket(int port, const std::string& token, int wait, long long after)
    : RawConnection(port) {
  sent_ = send("GET /im/events?after=" + std::to_string(after) + "&wait=" + std::to_string(wait) +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n");
}

std::unique_ptr<HeldPollSocket> heldPoll(int port, const std::string& userName,
                                         const std::string& token, int wait) {
  if (!sendTo(port, userName)) return nullptr;
  const auto waiting = waitingSeqs(port, token);
  if (!waiting || waiting->empty()) return nullptr;
  // Polling after the largest seq acknowledges all of them, e.g. waiting {3, 5, 4} gives after=5.
  const std::int64_t last = *std::max_element(waiting->begin(), waiting->end());
  auto poll = std::make_unique<HeldPollSocket>(port, token, wait, last);
  if (!poll->sent()) return nullptr;
  bool refused = false;
  const bool held = support::runLoopUntil([&] {
    const auto now = waitingSeqs(port, token);
    // Reset on each pass, so only the last check decides.
    refused = !now;
    return refused || now->empty();
  });
  return held && !refused ? std::move(poll) : nullptr;
}

}  // namespace sandboxtest
