#pragma once
// Who listens to an IM client: listeners of every conversation, and listeners
// of one conversation of one member. A listener is held either strongly
// (registered by shared pointer: it is reached while it lives, and its
// registration does not keep it alive) or by its address alone (the caller
// removes it before it dies). A listener is registered at most once per
// place; registering it again changes nothing.
//
// A conversation's registration belongs to the member logged in when it is
// made: another member's conversation of the same id on the same device never
// reaches it. One made while nobody is logged in belongs to nobody until a
// member claims it at his login.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/im/ImClient.h"

namespace services {

class ImListenerRegistry {
 public:
  // Listeners of every conversation.
  void add(const std::shared_ptr<ImListener>& listener);
  void add(ImListener* listener);
  void remove(const ImListener* listener);
  bool has(const ImListener* listener) const;
  // Those still alive, in the order they came.
  std::vector<ImListener*> all() const;
  // Calls `f` with each of them in that order, skipping one that an earlier
  // call removed (or that died) in the meantime.
  template <class F>
  void eachGlobal(F&& f) const {
    for (ImListener* listener : all()) {
      if (has(listener)) f(*listener);
    }
  }

  // Listeners of `conversationId` of `owner` ("" for nobody yet).
  void add(const std::string& owner, const std::string& conversationId,
           const std::shared_ptr<ImListener>& listener);
  void add(const std::string& owner, const std::string& conversationId, ImListener* listener);
  // Ends the listener's registration of the conversation, whoever it
  // belongs to.
  void remove(const ImListener* listener, const std::string& conversationId);
  // The listener's registrations of `from` become registrations of `to`,
  // each staying its member's.
  void move(const ImListener* listener, const std::string& from, const std::string& to);
  // Registrations that belong to nobody become `owner`'s.
  void claimUnowned(const std::string& owner);
  // Those of the conversation of `owner` still alive, in the order they came.
  std::vector<ImListener*> of(const std::string& owner, const std::string& conversationId) const;

 private:
  struct Entry {
    ImListener* key;
    std::weak_ptr<ImListener> life;
    bool weak;
    bool alive() const { return !weak || !life.expired(); }
  };
  static void addOnce(std::vector<Entry>& list, Entry entry);
  static std::vector<ImListener*> living(const std::vector<Entry>& list);

  std::vector<Entry> all_;
  // By member and conversation id.
  std::map<std::pair<std::string, std::string>, std::vector<Entry>> byConversation_;
};

}  // namespace services
