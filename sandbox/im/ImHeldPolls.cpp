#include "im/ImHeldPolls.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "Bounds.h"
#include "im/ImMedia.h"
#include "platform/foundation/Log.h"
#include "platform/imwire/ImWire.h"
#include "platform/store/Database.h"

namespace sandbox {

namespace {

using services::ImWire;

// Held polls' answers read before they are written, at most about this much.
constexpr std::size_t kAnswerBatchBytes = 256 * 1024;
// What devices acknowledged is written by the poll thread, many members at
// once, at most this long after the first of them (at once when this many
// members are noted): a text's call and its poll write nothing of it. It is
// written a short write at a time, a moment apart, so that no call waits
// long for the store: a message arriving meanwhile waits for one at most.
constexpr auto kAcknowledgementDelay = std::chrono::milliseconds(100);
constexpr std::size_t kMostNotedAcknowledgements = 256;
constexpr std::size_t kAcknowledgedRowsAtOnce = 32;
constexpr auto kBetweenAcknowledgementWrites = std::chrono::milliseconds(1);
// The writes of a sweep that has more to remove, a moment apart.
constexpr auto kBetweenSweepWrites = std::chrono::milliseconds(5);

void pollLog(const std::string& line) {
  sys::Log::write("sandbox: im " + line);
}

}  // namespace

// A record that waits whole is put in as it was written when it was queued:
// a message's JSON is built once, however many members' polls carry it. An
// answer stops before the item that would take it past kMostPollAnswerBytes
// (one alone is always sent: every event fits, Bounds.h).
std::string ImHeldPolls::answerText(const std::vector<services::ImService::Waiting>& items) const {
  static const std::string head = "{\"events\":[";
  static const std::string tail = "]}";
  // Each event is written straight into the answer, a picture's Base64 with
  // it, in room made once: a picture costs about the copying of its bytes.
  std::size_t expected = head.size() + tail.size();
  for (const auto& item : items) {
    expected +=
        64 + item.stored.size() +
        (item.message ? 4 * static_cast<std::size_t>(ImMedia::mediaBytes(*item.message)) / 3 + 1024
                      : 0);
  }
  std::string text;
  text.reserve(std::min(expected, bounds::kMostPollAnswerBytes + (1 << 20)));
  text = head;
  for (const auto& item : items) {
    const std::size_t before = text.size();
    const bool first = before == head.size();
    if (!first) text += ',';
    text += "{\"seq\":";
    text += std::to_string(item.seq);
    text += item.isMessage ? ",\"message\":" : ",\"group\":";
    if (item.change) {
      writeChange_(text, item);
    } else if (!item.stored.empty()) {
      text += item.stored;
    } else if (item.message) {
      ImWire::appendMessageText(text, *item.message);
    } else {
      text += ImWire::text(ImWire::group(*item.group));
    }
    text += '}';
    // What is left comes in the device's next poll, which asks after the
    // last one here.
    if (!first && text.size() + tail.size() > bounds::kMostPollAnswerBytes) {
      text.resize(before);
      break;
    }
  }
  text += tail;
  return text;
}

ImHeldPolls::ImHeldPolls(std::mutex& lock, Database& db, services::ImService& service,
                         ImSessions& sessions,
                         std::function<void(std::unique_lock<std::mutex>&)> betweenRounds,
                         std::function<bool()> sweep, ChangeWriter writeChange)
    : lock_(lock),
      db_(db),
      service_(service),
      sessions_(sessions),
      betweenRounds_(std::move(betweenRounds)),
      sweep_(std::move(sweep)),
      writeChange_(std::move(writeChange)) {}

ImHeldPolls::~ImHeldPolls() {
  join();
}

void ImHeldPolls::start() {
  thread_ = std::thread([this] { run(); });
}

void ImHeldPolls::stop() {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImHeldPolls");
  stopping_ = true;
  writeAcknowledgements(true);
  due_.notify_all();
}

void ImHeldPolls::join() {
  if (thread_.joinable()) thread_.join();
}

void ImHeldPolls::hold(const std::string& userName, const std::string& token, std::int64_t after,
                       Clock::time_point deadline, HeldAnswer answer) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImHeldPolls");
  held_.emplace(userName, HeldPoll{token, after, deadline, std::move(answer), false});
  changed();
}

void ImHeldPolls::markDue(const std::string& userName, bool wake) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImHeldPolls");
  auto [first, last] = held_.equal_range(userName);
  if (first == last) return;
  for (auto it = first; it != last; ++it) it->second.due = true;
  rescan_ = true;
  if (wake) due_.notify_all();
}

void ImHeldPolls::acknowledgementsNoted(std::size_t noted, Clock::time_point now) {
  sys::OneThreadAtATime::Inside inside(oneThread_, "ImHeldPolls");
  if (noted > 0 && (!acknowledgementsDue_ || noted >= kMostNotedAcknowledgements)) {
    const auto due = noted >= kMostNotedAcknowledgements ? now : now + kAcknowledgementDelay;
    if (!acknowledgementsDue_ || due < *acknowledgementsDue_) {
      acknowledgementsDue_ = due;
      due_.notify_all();
    }
  }
}

void ImHeldPolls::run() {
  std::unique_lock guard(lock_);
  // The held polls are looked through when they changed or one's time is
  // up, not when only the acknowledgements are due (with thousands held,
  // looking through them all holds the lock a while).
  auto pollsDue = Clock::time_point::min();
  while (!stopping_) {
    auto now = Clock::now();
    // What a session's end or silence let go is written as acknowledgements
    // are.
    if (!acknowledgementsDue_ && service_.notedAcknowledgements() > 0)
      acknowledgementsDue_ = now + kAcknowledgementDelay;
    if (acknowledgementsDue_ && *acknowledgementsDue_ <= now) {
      writeAcknowledgements();
      now = Clock::now();
    }
    if (sweepDue_ <= now) {
      sweep(now);
      now = Clock::now();
    }
    // What the acknowledgements (or a logout's) left unnamed goes, the lock
    // let go meanwhile.
    betweenRounds_(guard);
    ReadyPolls ready;
    if (rescan_ || pollsDue <= now) {
      rescan_ = false;
      pollsDue = Clock::time_point::max();
      for (auto it = held_.begin(); it != held_.end();) {
        if (it->second.due || it->second.deadline <= now || !it->second.answer.pending()) {
          ready.emplace_back(it->first, std::move(it->second));
          it = held_.erase(it);
        } else {
          pollsDue = std::min(pollsDue, it->second.deadline);
          ++it;
        }
      }
    }
    if (ready.empty()) {
      const auto wakeAt =
          std::min({pollsDue, acknowledgementsDue_.value_or(Clock::time_point::max()), sweepDue_});
      due_.wait_until(guard, wakeAt);
      continue;
    }
    answer(guard, ready);
  }
  // Stopping: every held poll ends now, empty.
  for (auto& [userName, poll] : held_) {
    poll.answer.send(200, "application/json", answerText({}));
  }
  held_.clear();
}

void ImHeldPolls::answer(std::unique_lock<std::mutex>& guard, ReadyPolls& ready) {
  const auto now = Clock::now();
  std::vector<std::pair<HeldAnswer*, std::vector<services::ImService::Waiting>>> answers;
  std::size_t bytes = 0;
  // The answers are read a batch at a time under the lock, in one read of
  // the store, and the batch is written out and sent outside it, one answer
  // at a time: a group's text reaches its members one write after another,
  // not one store's read and lock apart, and a group's change is written
  // out with its members' profiles with no lock held. A batch is cut at a
  // few hundred kilobytes, so a picture to a large group is never held in
  // memory for all of them at once.
  auto writeBatch = [&] {
    guard.unlock();
    for (auto& [answer, items] : answers) {
      // A peer that went meanwhile is answered nothing: nothing is built.
      if (!answer->pending()) continue;
      std::string text;
      try {
        text = answerText(items);
      } catch (const std::exception& error) {
        // Answered empty: the device asks again, and what waits stays.
        pollLog(std::string("poll answered empty: ") + error.what());
        text = answerText({});
      }
      items.clear();
      answer->send(200, "application/json", text);
    }
    guard.lock();
    answers.clear();
    bytes = 0;
  };
  std::optional<store::Transaction> reading;
  for (auto& [userName, poll] : ready) {
    if (!poll.answer.pending()) continue;
    std::vector<services::ImService::Waiting> items;
    try {
      const auto session = stopping_ ? std::nullopt : sessions_.find(poll.token);
      if (session) {
        if (!reading) reading.emplace(db_, false);
        items = service_.waitingRecordsAfter(userName, session->tokenHash, poll.after,
                                             bounds::kMostImPollEvents);
        // Taken meanwhile by another poll of his: this one waits on.
        if (items.empty() && poll.deadline > now) {
          poll.due = false;
          held_.emplace(userName, std::move(poll));
          changed();
          continue;
        }
      }
    } catch (const store::DatabaseError& error) {
      // Answered empty: the device asks again, and what waits stays.
      pollLog(std::string("poll answered empty: ") + error.what());
      items.clear();
    }
    for (const auto& item : items) {
      bytes += item.stored.size() +
               (item.message ? static_cast<std::size_t>(ImMedia::mediaBytes(*item.message)) : 0);
    }
    answers.emplace_back(&poll.answer, std::move(items));
    if (bytes >= kAnswerBatchBytes) {
      reading.reset();  // the read ends before the lock is let go
      writeBatch();
    }
  }
  reading.reset();
  if (!answers.empty()) writeBatch();
}

void ImHeldPolls::answerDue() {
  std::unique_lock guard(lock_);
  ReadyPolls ready;
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->second.due) {
      ready.emplace_back(it->first, std::move(it->second));
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
  answer(guard, ready);
}

void ImHeldPolls::sweep(Clock::time_point now) {
  sweepDue_ = now + std::chrono::seconds(bounds::kImRowsSweepSeconds);
  try {
    // What is left goes a moment later, in another short write: no call
    // waits long for the store.
    if (!sweep_()) sweepDue_ = now + kBetweenSweepWrites;
  } catch (const store::DatabaseError& error) {
    pollLog(std::string("rows past their age not removed: ") + error.what());
  }
}

void ImHeldPolls::writeAcknowledgements(bool all) {
  acknowledgementsDue_.reset();
  const auto now = Clock::now();
  try {
    if (service_.applyAcknowledgements(all ? std::numeric_limits<std::size_t>::max()
                                           : kAcknowledgedRowsAtOnce))
      return;
    acknowledgementsDue_ = now + kBetweenAcknowledgementWrites;
  } catch (const store::DatabaseError& error) {
    // Left in the store, behind each device's cursor: a device that asks
    // from an earlier point is answered them again, and knows them. The
    // notes are kept and tried again.
    pollLog(std::string("acknowledgements not written: ") + error.what());
    acknowledgementsDue_ = now + kAcknowledgementDelay;
  }
  if (stopping_) acknowledgementsDue_.reset();
}

}  // namespace sandbox
