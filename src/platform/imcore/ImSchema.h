#pragma once
// The IM service's tables: made when absent, and those of an earlier shape
// brought to today's.
namespace store {
class Database;
}

namespace services {

class ImSchema {
 public:
  // Today's tables: those of the two steps below, made when absent.
  static void makeTables(store::Database& db);

  // The tables of the service before its member's sessions each received on
  // their own acknowledgement, when absent, and those of an earlier version
  // brought to that shape: inside the caller's transaction when one is
  // open, in writes of their own otherwise.
  static void createTables(store::Database& db);
  // The step after it: the sessions receiving what waits (ImReceivers.h),
  // none yet.
  static void addReceivers(store::Database& db);

  // A file of the service's own (the client's in-process service, between
  // runs): stamped with its version (PRAGMA user_version), so its shape is
  // brought up once, by the steps above from the version it was stamped
  // with, and not looked at again. A file made before the stamp (0) takes
  // every step; a newer stamp is left as it is.
  static constexpr int kFileVersion = 2;
  static void bringFileUp(store::Database& db);
};

}  // namespace services
