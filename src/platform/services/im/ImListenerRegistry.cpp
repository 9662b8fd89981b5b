/*
 * Keeps two sets of listener entries: one list for every conversation, and one list for each
 * (member, conversation id) pair. An entry made from a shared pointer holds only a weak pointer
 * and stops counting once that listener is gone. An entry made from a bare address always counts
 * as alive. Dead entries are never pruned: they stay until remove erases them, and every lookup
 * filters them out through living.
 */
#include "platform/services/im/ImListenerRegistry.h"

#include <algorithm>
#include <iterator>

namespace services {

// Duplicates are found by address alone, whether the earlier entry is alive or not, so a second
// registration at an address already listed is dropped.
void ImListenerRegistry::addOnce(std::vector<Entry>& list, Entry entry) {
  if (std::any_of(list.begin(), list.end(),
                  [&](const Entry& other) { return other.key == entry.key; })) {
    return;
  }
  list.push_back(std::move(entry));
}

// Keeps the list's order and leaves the list untouched: dead entries are skipped here, not
// removed.
std::vector<ImListener*> ImListenerRegistry::living(const std::vector<Entry>& list) {
  std::vector<ImListener*> out;
  for (const auto& entry : list) {
    if (entry.alive()) out.push_back(entry.key);
  }
  return out;
}

void ImListenerRegistry::add(const std::shared_ptr<ImListener>& listener) {
  // A listener that died keeps its entry until it is removed: one registered
  // again at the same address is the new one.
  if (!listener || has(listener.get())) return;
  all_.push_back({listener.get(), listener, true});
}

void ImListenerRegistry::add(ImListener* listener) {
  if (!listener || has(listener)) return;
  all_.push_back({listener, {}, false});
}

// Erases every entry at the address, a dead one and its live successor alike.
void ImListenerRegistry::remove(const ImListener* listener) {
  std::erase_if(all_, [listener](const Entry& entry) { return entry.key == listener; });
}

bool ImListenerRegistry::has(const ImListener* listener) const {
  return std::any_of(all_.begin(), all_.end(), [listener](const Entry& entry) {
    return entry.key == listener && entry.alive();
  });
}

std::vector<ImListener*> ImListenerRegistry::all() const {
  return living(all_);
}

void ImListenerRegistry::add(const std::string& owner, const std::string& conversationId,
                             const std::shared_ptr<ImListener>& listener) {
  if (!listener) return;
  addOnce(byConversation_[{owner, conversationId}], {listener.get(), listener, true});
}

void ImListenerRegistry::add(const std::string& owner, const std::string& conversationId,
                             ImListener* listener) {
  if (!listener) return;
  addOnce(byConversation_[{owner, conversationId}], {listener, {}, false});
}

void ImListenerRegistry::remove(const ImListener* listener, const std::string& conversationId) {
  for (auto it = byConversation_.begin(); it != byConversation_.end();) {
    if (it->first.second == conversationId) {
      std::erase_if(it->second, [listener](const Entry& item) { return item.key == listener; });
    }
    // Any list left empty is erased here, whatever its conversation, so the map keeps no empty
    // lists.
    it = it->second.empty() ? byConversation_.erase(it) : std::next(it);
  }
}

void ImListenerRegistry::move(const ImListener* listener, const std::string& from,
                              const std::string& to) {
  // Entries are collected first and filed under `to` only after the walk, so when `to` equals
  // `from` none is taken out and put back in the same pass. Example: member m's entry under {m,
  // a}, moving to b, lands in {m, b}; it is dropped there if that list already holds its address.
  std::vector<std::pair<std::string, Entry>> moved;
  for (auto it = byConversation_.begin(); it != byConversation_.end();) {
    if (it->first.second == from) {
      std::erase_if(it->second, [&](const Entry& item) {
        if (item.key != listener) return false;
        moved.push_back({it->first.first, item});
        return true;
      });
    }
    it = it->second.empty() ? byConversation_.erase(it) : std::next(it);
  }
  for (auto& [owner, item] : moved) addOnce(byConversation_[{owner, to}], std::move(item));
}

void ImListenerRegistry::claimUnowned(const std::string& owner) {
  if (owner.empty()) return;
  for (auto it = byConversation_.begin(); it != byConversation_.end();) {
    if (!it->first.first.empty()) {
      ++it;
      continue;
    }
    // Keys with an empty owner sort first, and the target key's owner is not empty, so the walk
    // never reaches a list it has just merged into; a listener already in the target list is not
    // added twice.
    auto& target = byConversation_[{owner, it->first.second}];
    for (auto& entry : it->second) addOnce(target, std::move(entry));
    it = byConversation_.erase(it);
  }
}

std::vector<ImListener*> ImListenerRegistry::of(const std::string& owner,
                                                const std::string& conversationId) const {
  auto it = byConversation_.find({owner, conversationId});
  if (it == byConversation_.end()) return {};
  return living(it->second);
}

}  // namespace services
