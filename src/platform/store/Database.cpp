/*
 * Wraps one SQLite connection. Opening for writing first tightens the file's mode, then opens it
 * and turns foreign keys on. `run` and `query` each build a `Statement` that takes a compiled
 * statement from the connection's shared `StatementCache` or prepares a new one. When that
 * `Statement` is destroyed, the compiled statement is reset and goes back to the cache. Statements
 * hold the cache only weakly, so one that outlives its `Database` finalizes its compiled statement
 * itself. Every SQLite failure surfaces as a `DatabaseError` that carries SQLite's message and
 * code.
 */
#include "platform/store/Database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace store {

namespace {
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  // A null handle has no error text of its own, so it is reported as SQLITE_MISUSE.
  if (!db) throw DatabaseError(what + ": no database", SQLITE_MISUSE);
  throw DatabaseError(what + ": " + sqlite3_errmsg(db), sqlite3_errcode(db));
}

// The file made for its user alone, and it and the files SQLite keeps beside
// it kept so. Only names are used, never a descriptor: closing one of a file
// that SQLite has open in this process (another connection's) would let go
// of that connection's locks on it.
void keepFileToOwner(const std::filesystem::path& file) {
  // An empty path and ":memory:" name no file on disk, so there is nothing to tighten.
  if (file.empty() || file == ":memory:") return;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    const std::string path = file.string() + suffix;
    struct stat status {};
    // Only regular files owned by the effective user that give group or others any bit are
    // changed. The mask keeps the owner and special bits, so 0644 becomes 0600 and 0755 becomes
    // 0700.
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_uid == ::geteuid() && (status.st_mode & 077) != 0) {
      ::chmod(path.c_str(), status.st_mode & 07700);
    }
  }
  // Made here only when absent (O_EXCL), so never a file SQLite has open.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // The open fails when the file already exists; SQLite then opens it as it is.
  if (fd < 0) return;
  // The umask may have narrowed it further still.
  ::fchmod(fd, 0600);
  ::close(fd);
}
}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql,
                     const std::shared_ptr<StatementCache>& cache)
    : db_(db), cache_(cache), sql_(sql) {
  {
    // A cached statement is erased from `idle` while taken, so two live Statements never share one
    // compiled statement.
    std::lock_guard lock(cache->mutex);
    auto kept = cache->idle.find(sql_);
    if (kept != cache->idle.end()) {
      stmt_ = kept->second;
      cache->idle.erase(kept);
      return;
    }
  }
  // On a cache miss the text is compiled. Its length is passed, so `sql` need not end in a null
  // character.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    fail(db, "prepare");
  }
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_),
      stmt_(std::exchange(other.stmt_, nullptr)),
      cache_(std::move(other.cache_)),
      sql_(std::move(other.sql_)) {}

Statement::~Statement() {
  if (!stmt_) return;
  // When the database is gone the weak pointer is empty, and the statement is finalized instead of
  // being returned to the cache.
  if (auto cache = cache_.lock()) {
    // Back to the connection, ready for the next use; a copy already kept
    // (the same SQL used twice at once) is not kept twice.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    std::lock_guard lock(cache->mutex);
    // `emplace` fails when a copy of the same SQL is already idle; that case falls through and
    // this copy is finalized.
    if (cache->idle.emplace(std::move(sql_), stmt_).second) return;
  }
  sqlite3_finalize(stmt_);
}

Statement& Statement::bind(const std::vector<SqlValue>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers its parameters from 1, so `values[0]` binds to `?1`.
    int index = static_cast<int>(i) + 1;
    int rc = std::visit(
        [&](const auto& v) -> int {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>) {
            return sqlite3_bind_null(stmt_, index);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return sqlite3_bind_int64(stmt_, index, v);
          } else if constexpr (std::is_same_v<T, double>) {
            return sqlite3_bind_double(stmt_, index, v);
          } else {
            // SQLITE_TRANSIENT makes SQLite copy the text, so `values` may go away before `step`.
            // Passing the size keeps embedded null characters.
            return sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()),
                                     SQLITE_TRANSIENT);
          }
        },
        values[i]);
    if (rc != SQLITE_OK) fail(db_, "bind");
  }
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any other result code, such as busy or a constraint failure, throws. `fail` never returns, so
  // nothing follows it.
  fail(db_, "step");
}

int Statement::columnCount() const {
  return sqlite3_column_count(stmt_);
}

std::string Statement::columnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
  return sqlite3_column_double(stmt_, column);
}

std::string Statement::text(int column) const {
  const auto* bytes = sqlite3_column_text(stmt_, column);
  // A NULL column reads as an empty string here; only `isNull` tells the two apart.
  if (!bytes) return {};
  return std::string(reinterpret_cast<const char*>(bytes),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

SqlValue Statement::value(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_INTEGER:
      return integer(column);
    case SQLITE_FLOAT:
      return real(column);
    default:
      // Text and blobs both land here and are read as text.
      return text(column);
  }
}

Database::Database(const std::filesystem::path& file, Access access) : file_(file) {
  const bool look = access == Access::look;
  // The mode is fixed before SQLite opens or creates the file; a look leaves the file untouched.
  if (!look) keepFileToOwner(file);
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | (look ? 0 : SQLITE_OPEN_CREATE),
                      nullptr) != SQLITE_OK) {
    // A failed open may still hand back a handle, which must be closed. A null handle means SQLite
    // could not allocate one.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    int code = db_ ? sqlite3_errcode(db_) : SQLITE_NOMEM;
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("cannot open " + file.string() + ": " + message, code);
  }
  // A look does not wait for a file another connection holds: it fails at
  // once with SQLITE_BUSY.
  sqlite3_busy_timeout(db_, look ? 0 : 2000);
  try {
    if (look) {
      // Before anything is read: the write-ahead log's index in memory only.
      exec("PRAGMA locking_mode = EXCLUSIVE");
      sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    exec("PRAGMA foreign_keys = ON");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

Database::~Database() {
  {
    // Idle statements are finalized before the connection closes. Releasing the cache then makes
    // any Statement still alive finalize its own statement.
    std::lock_guard lock(statements_->mutex);
    for (auto& [sql, statement] : statements_->idle) sqlite3_finalize(statement);
    statements_->idle.clear();
  }
  statements_.reset();
  sqlite3_close(db_);
}

void Database::exec(std::string_view sql) {
  char* error = nullptr;
  // `sqlite3_exec` runs every statement in the text. Its error message is allocated by SQLite and
  // must be freed with `sqlite3_free`.
  int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw DatabaseError("exec: " + message, sqlite3_errcode(db_));
  }
}

int Database::run(std::string_view sql, const std::vector<SqlValue>& values) {
  Statement statement(db_, sql, statements_);
  statement.bind(values);
  // Rows are stepped through and discarded. `sqlite3_changes` counts the rows changed by the last
  // statement completed.
  while (statement.step()) {
  }
  return sqlite3_changes(db_);
}

Statement Database::query(std::string_view sql, const std::vector<SqlValue>& values) {
  Statement statement(db_, sql, statements_);
  statement.bind(values);
  // The statement is returned unstepped, and it goes back to the cache when the caller's copy is
  // destroyed.
  return statement;
}

std::int64_t Database::lastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}

Transaction::Transaction(Database& db, bool immediate) : db_(db) {
  db_.run(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (!done_) {
    try {
      // A destructor must not throw, so a failed rollback is ignored.
      db_.run("ROLLBACK");
    } catch (const DatabaseError&) {
    }
  }
}

void Transaction::commit() {
  db_.run("COMMIT");
  // `done_` is set only after COMMIT succeeds, so a commit that throws is still rolled back by the
  // destructor.
  done_ = true;
}

bool hasColumn(Database& db, const std::string& table, const std::string& column) {
  return db.query("SELECT 1 FROM pragma_table_info(?) WHERE name = ?", {table, column}).step();
}

bool hasTable(Database& db, const std::string& table) {
  return db.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {table}).step();
}

std::vector<std::string> tableNames(Database& db) {
  std::vector<std::string> tables;
  // The escaped underscore matches only a literal "_". "sqlite_sequence" is skipped, but a table
  // named "sqliteX" is kept.
  for (auto row = db.query(
           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
           "ESCAPE '\\'");
       row.step();) {
    tables.push_back(row.text(0));
  }
  return tables;
}

std::string quoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    // Each double quote is doubled, so a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace store
