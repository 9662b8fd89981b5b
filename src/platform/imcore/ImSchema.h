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

  // A file of the service's own (the client's in-process service, between
  // runs): stamped with its version (PRAGMA user_version), so the shape is
  // brought up once, by the step above, and not looked at again. A file made
  // before the stamp (0) is brought up; a newer stamp is left as it is.
  static constexpr int kFileVersion = 1;
  static void bringFileUp(store::Database& db);
};

}  // namespace services
