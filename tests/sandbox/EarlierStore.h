#pragma once
// A store as an earlier build left it: its schema stamp without an area the
// build did not yet record there (the area's tables, if any, kept outside
// the stamp).
#include <gtest/gtest.h>

#include <string>

#include "platform/store/Database.h"

namespace sandboxtest {

// Takes " AREA@N" out of the stamp of the store open on `db`.
inline void stampWithout(store::Database& db, const std::string& area) {
  std::string stamp;
  {
    auto row = db.query("SELECT value FROM meta WHERE key = 'schemaVersion'");
    ASSERT_TRUE(row.step());
    stamp = row.text(0);
  }
  const auto at = stamp.find(" " + area + "@");
  ASSERT_NE(at, std::string::npos) << stamp;
  const auto end = stamp.find(' ', at + 1);
  stamp.erase(at, end == std::string::npos ? std::string::npos : end - at);
  db.run("UPDATE meta SET value = ? WHERE key = 'schemaVersion'", {stamp});
}

}  // namespace sandboxtest
