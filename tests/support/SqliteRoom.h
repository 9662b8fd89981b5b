#pragma once
// A database file's room on its disk, as a test sets it. While a SqliteRoom
// lives, every connection this process opens on its file (the code under
// test opens its own) is known to it; fill() lets none of them grow the file
// by a page (PRAGMA max_page_count at the file's size), so a write that needs
// one is answered "database or disk is full" as on a full disk, and a
// connection opened while it is full starts so; free() gives the room back.
// Rows that fit in the pages already there still go in: a disk is full once
// a write is refused, which a test waits for.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace support {

class SqliteRoom {
 public:
  explicit SqliteRoom(std::filesystem::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex());
    rooms().push_back(this);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&opened));
  }
  ~SqliteRoom() {
    std::lock_guard lock(mutex());
    std::erase(rooms(), this);
    if (rooms().empty()) sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&opened));
    for (sqlite3* db : connections_) sqlite3_trace_v2(db, 0, nullptr, nullptr);
  }
  SqliteRoom(const SqliteRoom&) = delete;
  SqliteRoom& operator=(const SqliteRoom&) = delete;

  void fill() { setFull(true); }
  void free() { setFull(false); }
  // Connections open on the file now.
  std::size_t connections() const {
    std::lock_guard lock(mutex());
    return connections_.size();
  }

 private:
  void setFull(bool full) {
    std::lock_guard lock(mutex());
    full_ = full;
    for (sqlite3* db : connections_) limit(db, full);
  }
  static void limit(sqlite3* db, bool full) {
    // Never below the file's size: SQLite keeps the larger of the two.
    sqlite3_exec(db, full ? "PRAGMA max_page_count = 1" : "PRAGMA max_page_count = 1073741823",
                 nullptr, nullptr, nullptr);
  }
  static int opened(sqlite3* db, char** /*error*/, const sqlite3_api_routines* /*api*/) {
    const char* name = sqlite3_db_filename(db, "main");
    if (!name || !*name) return SQLITE_OK;
    std::error_code error;
    const auto path = std::filesystem::weakly_canonical(name, error);
    std::lock_guard lock(mutex());
    for (SqliteRoom* room : rooms()) {
      if (std::filesystem::weakly_canonical(room->file_, error) != path) continue;
      room->connections_.push_back(db);
      sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, &closed, room);
      if (room->full_) limit(db, true);
    }
    return SQLITE_OK;
  }
  static int closed(unsigned, void* context, void* db, void*) {
    auto* room = static_cast<SqliteRoom*>(context);
    std::lock_guard lock(mutex());
    if (std::find(rooms().begin(), rooms().end(), room) != rooms().end())
      std::erase(room->connections_, static_cast<sqlite3*>(db));
    return 0;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<SqliteRoom*>& rooms() {
    static std::vector<SqliteRoom*> all;
    return all;
  }

  std::filesystem::path file_;
  std::vector<sqlite3*> connections_;
  bool full_ = false;
};

}  // namespace support
