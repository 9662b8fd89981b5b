/*
 * Reads one answer in two steps: head() keeps its Content-Length in length_, and body() takes that
 * many bytes and clears it, so body() without a head() first gives nothing.
 */
#include "support/net/SlowReader.h"

#include <algorithm>
#include <cstdlib>

#include "support/foundation/ForEver.h"

namespace support {

std::optional<SlowReader::Head> SlowReader::head() {
  if (!connected()) return std::nullopt;
  const auto answer = connection_.head(kForEverSeconds);
  if (!answer) return std::nullopt;
  Head head;
  head.status = answer->status;
  // A missing or unreadable Content-Length counts as 0.
  head.length =
      static_cast<std::size_t>(std::atoll(answer->header("Content-Length").value_or("0").c_str()));
  const std::string& come = connection_.answers().buffered();
  head.start = come.substr(0, std::min(come.size(), head.length));
  length_ = head.length;
  return head;
}

std::optional<std::string> SlowReader::body() {
  if (!connected() || !length_) return std::nullopt;
  auto body = connection_.answers().take(*length_, kForEverSeconds);
  length_.reset();
  return body;
}

}  // namespace support
