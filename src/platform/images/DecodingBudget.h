#pragma once
// Memory that the decodings running at once may hold together.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "platform/images/DecodingBounds.h"

namespace images {

// A decoding takes its share before it starts and gives it back when done,
// so that a burst of pictures waits for room, or is refused, rather than
// growing the process.
class DecodingBudget {
 public:
  explicit DecodingBudget(std::size_t bytes) : bytes_(bytes) {}
  DecodingBudget(const DecodingBudget&) = delete;
  DecodingBudget& operator=(const DecodingBudget&) = delete;

  // Bytes of the budget held until it ends; empty (false) when refused.
  class Share {
   public:
    Share() = default;
    Share(Share&& other) noexcept;
    Share& operator=(Share&& other) noexcept;
    ~Share();
    explicit operator bool() const { return budget_ != nullptr; }

   private:
    friend class DecodingBudget;
    Share(DecodingBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
    DecodingBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
  };
  // `bytes` of the budget, once that many are free, waiting at most
  // `mostWait`; refused at once when they are more than the whole budget.
  Share take(std::size_t bytes, std::chrono::milliseconds mostWait);
  std::size_t held() const;

  // The process's own: room for two of the largest decodings at once.
  // Decodings wait at most kMostWait for their share.
  static constexpr std::size_t kProcessBytes = 2 * kMostDecodingBytes;
  static constexpr std::chrono::milliseconds kMostWait{2000};
  static DecodingBudget& process();

 private:
  void give(std::size_t bytes);

  const std::size_t bytes_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t held_ = 0;
};

}  // namespace images
