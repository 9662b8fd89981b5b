#pragma once
// Named in-app notifications. Delivery is synchronous on the main loop, over a
// snapshot of the observers taken when the post starts: an observer removed or
// destroyed during the post is skipped. Owners are held weakly.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace sys {

struct Notification {
  std::string name;
  const void* sender = nullptr;
  Value userInfo;  // null when none
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& standard();

  // Registers `owner` for `name`. Registering the same owner for the same name
  // again replaces the handler and keeps one registration.
  void addObserver(const std::shared_ptr<void>& owner, const std::string& name, Handler handler);
  // For owners not held by a shared pointer: they must remove themselves
  // before they are destroyed.
  void addObserver(const void* owner, const std::string& name, Handler handler);
  void removeObserver(const void* owner, const std::string& name);
  void removeObserver(const void* owner);  // every name

  void post(const std::string& name, const Value& userInfo = Value(), const void* sender = nullptr);

  std::size_t observerCount(const std::string& name) const;
  void reset();  // tests

 private:
  struct Entry {
    const void* owner;
    std::weak_ptr<void> life;
    bool weak;  // owner tracked through `life`
    std::string name;
    std::shared_ptr<Handler> handler;
    std::shared_ptr<bool> alive;  // cleared on removal
  };
  void add(Entry entry);
  std::vector<Entry> entries_;
};

}  // namespace sys
