#pragma once
// The one way to check a contract that a class states and a caller can break
// (called on the main loop's thread; one thread at a time; with a lock held).
// A broken contract stops the program where it is broken: the check prints
// what broke, with the condition, file and line, on stderr and aborts, so a
// test that breaks one fails at the call rather than later in a race.
//
//   HALDREN_EXPECT(count_ > 0, "release() after a retain()");
//   HALDREN_EXPECT_MAIN_LOOP();               // "main loop only"
//   sys::OneThreadAtATime::Inside inside(oneThread_, "SandboxStore");
//
// Checks are on where HALDREN_CONTRACTS is 1: a build without NDEBUG (Debug)
// and the sanitized builds (make check, make tsan: CMakeLists.txt sets it).
// The default build (make run, make test, make bench share it) has them off:
// each check compiles to nothing and its condition is never evaluated, so a
// condition must not do work the code needs.
#include <atomic>
#include <thread>

#if !defined(HALDREN_CONTRACTS)
#if defined(NDEBUG)
#define HALDREN_CONTRACTS 0
#else
#define HALDREN_CONTRACTS 1
#endif
#endif

namespace sys {

inline constexpr bool kContractsChecked = HALDREN_CONTRACTS != 0;

// Prints "contract broken: WHAT (CONDITION) at FILE:LINE" and aborts.
[[noreturn]] void contractBroken(const char* what, const char* condition, const char* file,
                                 int line);

// Whether the caller is the thread that runs the main loop (RunLoop's own
// query, RunLoop::isLoopThread()).
bool onMainLoopThread();

// "Not thread-safe: one thread at a time". A member of the class; each public
// entry holds an Inside for its call. A second thread entering while another
// is inside breaks the contract; the thread inside may enter again (a method
// calling another). Which thread comes next is free: threads that take turns
// under a lock of their own keep the contract. With checks off it holds no
// state that is written and costs nothing.
class OneThreadAtATime {
 public:
  OneThreadAtATime() = default;
  OneThreadAtATime(const OneThreadAtATime&) = delete;
  OneThreadAtATime& operator=(const OneThreadAtATime&) = delete;

  // Whether the calling thread is inside (checks on; always true off).
  bool insideHere() const {
    if constexpr (kContractsChecked)
      return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    return true;
  }

  class Inside {
   public:
    // `what` names the class (or the call) for the message, which gives
    // the file and line of the entry.
    Inside(OneThreadAtATime& checker, const char* what, const char* file = __builtin_FILE(),
           int line = __builtin_LINE())
        : checker_(checker) {
      if constexpr (kContractsChecked) checker_.enter(what, file, line);
    }
    ~Inside() {
      if constexpr (kContractsChecked) checker_.leave();
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    OneThreadAtATime& checker_;
  };

 private:
  void enter(const char* what, const char* file, int line);
  void leave();

  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // the owner's alone: how deep it is inside
};

}  // namespace sys

#if HALDREN_CONTRACTS
#define HALDREN_EXPECT(condition, what) \
  ((condition) ? void(0) : ::sys::contractBroken((what), #condition, __FILE__, __LINE__))
#else
// Not evaluated; still compiled, so a check cannot rot while it is off.
#define HALDREN_EXPECT(condition, what) ((void)sizeof(static_cast<bool>(condition)))
#endif

// "Main loop only": the caller runs on the main loop's thread.
#define HALDREN_EXPECT_MAIN_LOOP() \
  HALDREN_EXPECT(::sys::onMainLoopThread(), "called on the main loop's thread")
