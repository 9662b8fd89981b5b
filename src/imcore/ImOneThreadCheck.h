#pragma once
// "One thread at a time", checked: a class whose comment states it holds one
// of these and takes a Turn in each of its calls. A second thread that calls
// while another is inside stops the program there, naming the class, so a
// caller that breaks the contract is caught where he breaks it rather than
// by what the two threads later spoil. A call made from inside a call on the
// same thread (a device told of a message calling back) is the same turn.
//
// Checked in debug and sanitized builds (HALDREN_IM_CHECKS); a release build
// keeps no check, and the class holding it neither the check nor its turns.
// This is the IM core's own until the project has one way of checking a
// stated contract.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HALDREN_IM_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HALDREN_IM_CHECKS 1
#endif
#endif
#ifndef HALDREN_IM_CHECKS
#define HALDREN_IM_CHECKS 0
#endif

namespace services {

class ImOneThreadCheck {
 public:
  // `owner` names the class in what a break writes.
  explicit ImOneThreadCheck(const char* owner) : owner_(owner) {}
  ImOneThreadCheck(const ImOneThreadCheck&) = delete;
  ImOneThreadCheck& operator=(const ImOneThreadCheck&) = delete;

  // A call's turn, from its start to its end.
  class Turn {
   public:
    explicit Turn(const ImOneThreadCheck& check) : check_(check) {
      // Relaxed: the check orders nothing between the threads, so that a
      // race it does not see (two threads one after the other, with no lock
      // between them) is still one for ThreadSanitizer.
      const std::thread::id self = std::this_thread::get_id();
      std::thread::id holder;
      if (check_.holder_.compare_exchange_strong(holder, self, std::memory_order_relaxed)) {
        outer_ = true;
      } else if (holder != self) {
        std::fprintf(stderr,
                     "%s called by a second thread while another is inside it: one thread at a "
                     "time\n",
                     check_.owner_);
        std::abort();
      }
    }
    ~Turn() {
      if (outer_) check_.holder_.store(std::thread::id(), std::memory_order_relaxed);
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    const ImOneThreadCheck& check_;
    bool outer_ = false;  // the turn's first call (not one made from inside it)
  };

 private:
  const char* owner_;
  mutable std::atomic<std::thread::id> holder_{};  // the thread inside, if any
};

}  // namespace services
