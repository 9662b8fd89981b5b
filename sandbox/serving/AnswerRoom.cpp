/*
 * Keeps the byte count of answers in flight under one mutex. take() checks a new answer against
 * the overall, reading-lane, free-name and per-address limits and records it; takeRefusal()
 * records a busy answer unchecked; give() returns a Charge. A refused take marks its holder, or
 * all free names, as full, and fullFor() reports that mark until give() returns one of their
 * reading charges.
 */
#include "serving/AnswerRoom.h"

#include <algorithm>

namespace sandbox {

std::size_t AnswerRoom::heldIn(const std::unordered_map<std::string, std::size_t>& held,
                               const std::string& key) {
  const auto it = held.find(key);
  // A missing key counts as zero, and the lookup inserts nothing.
  return it == held.end() ? 0 : it->second;
}

void AnswerRoom::lessIn(std::unordered_map<std::string, std::size_t>& held, const std::string& key,
                        std::size_t bytes) {
  const auto it = held.find(key);
  if (it == held.end()) return;
  // Clamped at zero so that over-giving never wraps; an entry that reaches zero is erased, which
  // keeps the maps to holders that hold bytes.
  it->second -= std::min(it->second, bytes);
  if (it->second == 0) held.erase(it);
}

std::optional<AnswerRoom::Charge> AnswerRoom::take(std::size_t bytes, bool read,
                                                   const Asker& asker) {
  const std::string holder = asker.sessionKey();
  std::lock_guard lock(mutex_);
  // With nothing held, any answer is taken, even one larger than mostAnswerBytes.
  const bool alone = figures_.heldBytes == 0;
  const bool holds = read && heldIn(byHolder_, holder) > 0;
  // The address share is checked only for a holder who already holds reading bytes: with a limit
  // of 100 and 90 held by another holder, a new holder's 50 fits.
  const bool ownFits = !holds || within(heldIn(byAddress_, asker.address), bytes,
                                        limits_.mostReadAnswerBytesEachAddress);
  const bool freeFits =
      !read || asker.member || within(freeReadHeld_, bytes, limits_.mostFreeReadAnswerBytes);
  const bool fits = within(figures_.heldBytes, bytes, limits_.mostAnswerBytes) &&
                    (!read || within(figures_.readHeldBytes, bytes, limits_.mostReadAnswerBytes)) &&
                    freeFits && ownFits;
  if (!alone && !fits) {
    // Whoever holds his share waits for it: until some of his answers are
    // read, his next would find no room either. Free names hold theirs
    // together, so they wait together, until one of theirs is read or goes.
    if (!ownFits) full_.insert(holder);
    // freeFull_ is set only while free names hold bytes, so a later give() of theirs can clear it.
    if (!freeFits && freeReadHeld_ > 0) freeFull_ = true;
    return std::nullopt;
  }
  Charge charge{bytes, read, asker.member, asker.address, holder};
  figures_.heldBytes += bytes;
  figures_.mostHeldBytes = std::max(figures_.mostHeldBytes, figures_.heldBytes);
  if (read) {
    figures_.readHeldBytes += bytes;
    figures_.mostReadHeldBytes = std::max(figures_.mostReadHeldBytes, figures_.readHeldBytes);
    if (!asker.member) freeReadHeld_ += bytes;
    byAddress_[asker.address] += bytes;
    byHolder_[holder] += bytes;
  }
  return charge;
}

AnswerRoom::Charge AnswerRoom::takeRefusal(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  ++figures_.refused;
  figures_.heldBytes += bytes;
  figures_.mostHeldBytes = std::max(figures_.mostHeldBytes, figures_.heldBytes);
  Charge charge;
  charge.bytes = bytes;
  return charge;
}

void AnswerRoom::give(const Charge& charge) {
  std::lock_guard lock(mutex_);
  // A default Charge has zero bytes, so giving it changes nothing.
  figures_.heldBytes -= std::min(figures_.heldBytes, charge.bytes);
  if (!charge.read) return;
  figures_.readHeldBytes -= std::min(figures_.readHeldBytes, charge.bytes);
  if (!charge.member) {
    freeReadHeld_ -= std::min(freeReadHeld_, charge.bytes);
    freeFull_ = false;
  }
  lessIn(byAddress_, charge.address, charge.bytes);
  lessIn(byHolder_, charge.holder, charge.bytes);
  full_.erase(charge.holder);
}

bool AnswerRoom::fullFor(const Asker& asker) const {
  const std::string holder = asker.sessionKey();
  std::lock_guard lock(mutex_);
  return full_.count(holder) > 0 || (!asker.member && freeFull_);
}

AnswerFigures AnswerRoom::figures() const {
  std::lock_guard lock(mutex_);
  return figures_;
}

}  // namespace sandbox
