#pragma once
// The IM service's tables: made when absent, and those of an earlier shape
// brought to today's.
namespace store {
class Database;
}

namespace services {

class ImSchema {
 public:
  // The service's tables, when absent, and those of an earlier version
  // brought to today's shape: inside the caller's transaction when one is
  // open, in writes of their own otherwise.
  static void createTables(store::Database& db);
};

}  // namespace services
