#pragma once
// The service's id counters, kept with its data: a service started again
// never hands out an id it gave before.
#include <cstdint>
#include <string>

namespace store {
class Database;
}

namespace services {

class ImCounters {
 public:
  explicit ImCounters(store::Database& db) : db_(db) {}

  // The counter's next value, from 1.
  std::int64_t nextCount(const char* counter);
  // A fresh message id ("m<n>").
  std::string newMessageId();
  // A fresh number for a device's login.
  std::int64_t newSerial();

 private:
  store::Database& db_;
};

}  // namespace services
