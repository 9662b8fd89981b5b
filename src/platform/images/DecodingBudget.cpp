/*
 * Hands out shares of a fixed byte budget: take() waits until enough is free, and a move-only
 * Share gives its bytes back through give() when destroyed or overwritten.
 */
#include "platform/images/DecodingBudget.h"

#include <utility>

namespace images {

DecodingBudget::Share::Share(Share&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

DecodingBudget::Share& DecodingBudget::Share::operator=(Share&& other) noexcept {
  if (this != &other) {
    // Returns this share's own bytes before taking over the other's.
    if (budget_) budget_->give(bytes_);
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

DecodingBudget::Share::~Share() {
  if (budget_) budget_->give(bytes_);
}

DecodingBudget::Share DecodingBudget::take(std::size_t bytes, std::chrono::milliseconds mostWait) {
  // A request larger than the whole budget could never fit, so it is refused without waiting.
  if (bytes > bytes_) return {};
  std::unique_lock lock(mutex_);
  if (!freed_.wait_for(lock, mostWait, [&] { return bytes_ - held_ >= bytes; })) return {};
  held_ += bytes;
  return Share(this, bytes);
}

void DecodingBudget::give(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
  }
  // notify_all, since freed bytes may fit several waiters.
  freed_.notify_all();
}

std::size_t DecodingBudget::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

DecodingBudget& DecodingBudget::process() {
  static DecodingBudget budget(kProcessBytes);
  return budget;
}

}  // namespace images
