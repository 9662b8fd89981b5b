#pragma once
// A thin layer over SQLite shared by the client's object store and the
// sandbox: one connection, statements with bound parameters only (no value is
// ever pasted into SQL text), errors as exceptions.
//
// A statement is compiled once per connection and kept: when it is done it
// goes back to the connection, reset and unbound, and the next run() or
// query() of the same SQL text takes it up again instead of compiling it
// anew (compiling costs more than a small query itself). A statement still in
// use is never handed out twice: the same SQL asked for meanwhile gets one of
// its own.
//
// A database file holds its user's data (a member's history, the sandbox's
// codes): it is made for him alone (0600, whatever the umask) before SQLite
// first opens it, and SQLite gives its journal, write-ahead log and index the
// file's own mode. A file of his from before that his group or others could
// read loses that when it is opened, and so do those beside it.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace store {

class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& what, int code = SQLITE_ERROR)
      : std::runtime_error(what), code_(code) {}
  // The SQLite result code (SQLITE_NOTADB, SQLITE_CORRUPT, ...).
  int code() const { return code_; }

 private:
  int code_;
};

// A parameter or column value.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// The compiled statements a connection keeps, by SQL text.
struct StatementCache {
  std::mutex mutex;
  std::unordered_map<std::string, sqlite3_stmt*> idle;
};

class Statement {
 public:
  // One of the connection's kept statements, or a new one kept when done.
  Statement(sqlite3* db, std::string_view sql, const std::shared_ptr<StatementCache>& cache);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  // Binds parameters 1..n in order.
  Statement& bind(const std::vector<SqlValue>& values);
  // Moves to the next row; false when done.
  bool step();

  int columnCount() const;
  std::string columnName(int column) const;
  bool isNull(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  // The column as it is stored (null, integer, real or text; a blob as text).
  SqlValue value(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::weak_ptr<StatementCache> cache_;  // where it goes back when done
  std::string sql_;
};

class Database {
 public:
  // What a connection is for. `look` reads a file before it is worked on
  // (to refuse one of another program's): it never makes the file, and
  // leaves it and the files SQLite keeps beside it (the write-ahead log and
  // its index) byte for byte. A connection in write-ahead-log mode that
  // wrote nothing still moves the log into the file and removes the log and
  // its index when it closes, and rebuilds the index when it opens; a look
  // keeps the index in memory (its file is never opened) and moves nothing
  // at its close. It holds the file alone while open, and a file another
  // connection has open refuses its first read with SQLITE_BUSY at once.
  enum class Access { readWrite, look };

  // Opens `file` read-write, creating it (0600) when absent (unless
  // `access` is look); ":memory:" is a database in memory. Throws
  // DatabaseError.
  explicit Database(const std::filesystem::path& file, Access access = Access::readWrite);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs SQL without parameters (schema statements only).
  void exec(std::string_view sql);
  // Runs one statement with `values` bound; returns the changed row count.
  int run(std::string_view sql, const std::vector<SqlValue>& values = {});
  Statement query(std::string_view sql, const std::vector<SqlValue>& values = {});
  std::int64_t lastInsertId() const;

  const std::filesystem::path& file() const { return file_; }
  sqlite3* handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  std::shared_ptr<StatementCache> statements_ = std::make_shared<StatementCache>();
};

// BEGIN ... COMMIT, rolled back unless commit() ran. `immediate` takes the
// write lock at the start, so a writer never fails half-way on a busy file.
class Transaction {
 public:
  explicit Transaction(Database& db, bool immediate = false);
  ~Transaction();
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

// An SQL identifier in double quotes (quotes inside doubled). For the names
// of tables and columns a program defines, never for values.
std::string quoteIdentifier(std::string_view name);

// Whether `table` has a column named `column` (a store made by an earlier
// version may lack one).
bool hasColumn(Database& db, const std::string& table, const std::string& column);
// Whether the file holds a table named `table` (a store made by an earlier
// version, or by another area, may lack it).
bool hasTable(Database& db, const std::string& table);
// The file's own tables, SQLite's aside (those named "sqlite_..."), in the
// order the file lists them: the one reading of what a file holds.
std::vector<std::string> tableNames(Database& db);

}  // namespace store
