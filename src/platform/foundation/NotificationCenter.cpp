/*
 * Keeps one flat list of registrations, each with an owner, a name, a shared handler and a shared
 * alive flag. post() first drops weak owners that have expired, then copies the matching entries
 * and calls each whose flag is still set and whose owner lives. Removal clears the flag, so a post
 * already under way skips the entry. A replacement in add() swaps the shared handler pointer, so
 * the snapshot keeps the old handler.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

#include "platform/foundation/Contract.h"

namespace sys {

NotificationCenter& NotificationCenter::standard() {
  // Never destroyed: observers dying at process exit still remove themselves.
  static auto* center = new NotificationCenter();
  return *center;
}

void NotificationCenter::add(Entry entry) {
  // Main loop only: the observers are the loop's, unguarded.
  HALDREN_EXPECT_MAIN_LOOP();
  for (auto& e : entries_) {
    if (e.owner == entry.owner && e.name == entry.name) {
      // One registration per owner and name: the newer handler wins. A post
      // already under way keeps the handler it took its snapshot with.
      e.handler = std::move(entry.handler);
      e.life = std::move(entry.life);
      e.weak = entry.weak;
      return;
    }
  }
  entries_.push_back(std::move(entry));
}

void NotificationCenter::addObserver(const std::shared_ptr<void>& owner, const std::string& name,
                                     Handler handler) {
  // Weak entry: the owner's address is the key, and `life` lets post() drop the entry once the
  // owner is gone.
  add(Entry{owner.get(), owner, true, name, std::make_shared<Handler>(std::move(handler)),
            std::make_shared<bool>(true)});
}

void NotificationCenter::addObserver(const void* owner, const std::string& name, Handler handler) {
  // Raw owner: there is no lifetime to track, so the entry stays until removeObserver() or
  // reset().
  add(Entry{owner,
            {},
            false,
            name,
            std::make_shared<Handler>(std::move(handler)),
            std::make_shared<bool>(true)});
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
  std::erase_if(entries_, [&](const Entry& e) {
    if (e.owner != owner || e.name != name) return false;
    *e.alive = false;
    return true;
  });
}

void NotificationCenter::removeObserver(const void* owner) {
  std::erase_if(entries_, [&](const Entry& e) {
    if (e.owner != owner) return false;
    *e.alive = false;
    return true;
  });
}

void NotificationCenter::post(const std::string& name, const Value& userInfo, const void* sender) {
  HALDREN_EXPECT_MAIN_LOOP();
  // Prune owners that died without removing themselves.
  std::erase_if(entries_, [](const Entry& e) {
    if (!e.weak || !e.life.expired()) return false;
    *e.alive = false;
    return true;
  });
  std::vector<Entry> snapshot;
  for (const auto& e : entries_) {
    if (e.name == name) snapshot.push_back(e);
  }
  Notification note{name, sender, userInfo};
  for (const auto& e : snapshot) {
    if (!*e.alive) continue;
    std::shared_ptr<void> keep;
    if (e.weak) {
      // Holds the owner for the handler's run, so a handler that drops the last other reference to
      // its owner does not destroy it mid-call.
      keep = e.life.lock();
      if (!keep) continue;
    }
    (*e.handler)(note);
  }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(),
      [&](const Entry& e) { return e.name == name && (!e.weak || !e.life.expired()); }));
}

void NotificationCenter::reset() {
  for (auto& e : entries_) *e.alive = false;
  entries_.clear();
}

}  // namespace sys
