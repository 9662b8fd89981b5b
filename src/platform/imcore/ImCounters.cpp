/*
 * Hands out ids by raising a named row in imCounters and reading it back: the upsert starts a
 * counter at 1, then gives 2, 3 and so on.
 */
#include "platform/imcore/ImCounters.h"

#include "platform/store/Database.h"

namespace services {

std::int64_t ImCounters::nextCount(const char* counter) {
  db_.run(
      "INSERT INTO imCounters (name, value) VALUES (?, 1) "
      "ON CONFLICT(name) DO UPDATE SET value = value + 1",
      {std::string(counter)});
  auto row = db_.query("SELECT value FROM imCounters WHERE name = ?", {std::string(counter)});
  row.step();
  return row.integer(0);
}

std::string ImCounters::newMessageId() {
  // Example: the third message gives m3.
  return "m" + std::to_string(nextCount("message"));
}

std::int64_t ImCounters::newSerial() {
  return nextCount("serial");
}

}  // namespace services
