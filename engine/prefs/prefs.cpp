#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <system_error>

#include "engine/core/log.h"
#include "engine/prefs/data_folder.h"

namespace engine {

namespace {

// The type column keeps the three value kinds apart, so a key written as one kind reads as the
// default when asked for as another (the value column has no affinity and is never converted).
enum ValueType : int { kInt = 1, kFloat = 2, kString = 3 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"
    " value)";

// How opening a file went: usable, not a sound store (moved aside), or not reachable (kept in memory).
enum class OpenResult { Ok, Unsound, Unavailable };

bool IsUnsoundCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Timestamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

}  // namespace

struct PrefsStore::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* has = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* clear = nullptr;
  std::string error;  // why the last open step failed

  ~Impl() { Close(); }

  void Close() {
    for (sqlite3_stmt** s : {&get, &put, &has, &del, &clear}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (db) sqlite3_close(db);
    db = nullptr;
  }

  std::string Message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  // Runs a statement that may return rows and hands back the first column of the first row.
  int Exec(const char* sql, std::string* firstValue = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
      error = Message();
      return rc;
    }
    bool first = true;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      if (first && firstValue) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        *firstValue = text ? reinterpret_cast<const char*>(text) : "";
      }
      first = false;
    }
    if (rc != SQLITE_DONE) error = Message();
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  int Prepare() {
    struct {
      sqlite3_stmt** stmt;
      const char* sql;
    } list[] = {
        {&get, "SELECT type, value FROM prefs WHERE key = ?1"},
        {&put,
         "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"
         " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&has, "SELECT 1 FROM prefs WHERE key = ?1"},
        {&del, "DELETE FROM prefs WHERE key = ?1"},
        {&clear, "DELETE FROM prefs"},
    };
    for (auto& s : list) {
      int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
      if (rc != SQLITE_OK) {
        error = Message();
        return rc;
      }
    }
    return SQLITE_OK;
  }

  OpenResult OpenFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      error = Message();
      return OpenResult::Unavailable;
    }
    sqlite3_extended_result_codes(db, 1);
    // Another instance of the game may hold the write lock for a moment.
    sqlite3_busy_timeout(db, 1000);

    std::string mode;
    // The first statement reads the header: a file that is not a database fails here.
    rc = Exec("PRAGMA journal_mode = WAL", &mode);
    if (rc != SQLITE_OK) return IsUnsoundCode(rc) ? OpenResult::Unsound : OpenResult::Unavailable;
    if (mode != "wal") {
      error = "cannot switch to WAL mode (" + mode + ")";
      return OpenResult::Unavailable;
    }
    // FULL syncs the log on every commit, so a write survives power loss as well as a killed process.
    rc = Exec("PRAGMA synchronous = FULL");
    if (rc != SQLITE_OK) return IsUnsoundCode(rc) ? OpenResult::Unsound : OpenResult::Unavailable;

    std::string check;
    rc = Exec("PRAGMA integrity_check", &check);
    if (rc != SQLITE_OK) return IsUnsoundCode(rc) ? OpenResult::Unsound : OpenResult::Unavailable;
    if (check != "ok") {
      error = "integrity check: " + check;
      return OpenResult::Unsound;
    }

    rc = Exec(kSchema);
    if (rc != SQLITE_OK) return IsUnsoundCode(rc) ? OpenResult::Unsound : OpenResult::Unavailable;
    // A database whose prefs table has another shape is not ours to use.
    rc = Prepare();
    if (rc != SQLITE_OK) return (rc & 0xff) == SQLITE_ERROR || IsUnsoundCode(rc) ? OpenResult::Unsound
                                                                                  : OpenResult::Unavailable;
    return OpenResult::Ok;
  }

  bool OpenMemory() {
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        Exec(kSchema) != SQLITE_OK || Prepare() != SQLITE_OK) {
      LogError("Preferences store: cannot create an in-memory store: " + Message());
      Close();
      return false;
    }
    return true;
  }

  // Moves the file and its log files aside under one suffix; false when the file is still in the way.
  static bool MoveAside(const std::filesystem::path& file, std::filesystem::path& aside) {
    std::string base = file.string() + ".corrupt-" + Timestamp();
    std::string name = base;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(name, ec) && n < 1000; ++n) name = base + "-" + std::to_string(n);
    aside = name;
    std::filesystem::rename(file, aside, ec);
    if (ec) return false;
    for (const char* suffix : {"-wal", "-shm"}) {
      std::filesystem::path side = file.string() + suffix;
      if (!std::filesystem::exists(side, ec)) continue;
      // A stale log must never be replayed into the fresh store: move it, or failing that remove it.
      std::filesystem::rename(side, aside.string() + suffix, ec);
      if (ec) std::filesystem::remove(side, ec);
    }
    return true;
  }

  // Resets a cached statement and binds the key as ?1.
  static void BindKey(sqlite3_stmt* stmt, const std::string& key) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  }

  void Fail(const char* what, const std::string& key) {
    LogError(std::string("Preferences store: cannot ") + what + " '" + key + "': " + Message());
  }

  // Steps a cached write statement to completion; each write is its own committed transaction.
  void RunWrite(sqlite3_stmt* stmt, const char* what, const std::string& key) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) Fail(what, key);
    sqlite3_reset(stmt);
  }

  // The row of a key when it holds the wanted type; the statement stays positioned on it.
  bool Find(const std::string& key, ValueType type, int storageClass) {
    if (!get) return false;
    BindKey(get, key);
    int rc = sqlite3_step(get);
    if (rc == SQLITE_ROW)
      return sqlite3_column_int(get, 0) == type && sqlite3_column_type(get, 1) == storageClass;
    if (rc != SQLITE_DONE) Fail("read", key);
    return false;
  }

  void Put(const std::string& key, ValueType type, const std::function<void(sqlite3_stmt*)>& bindValue) {
    if (!put) return;
    BindKey(put, key);
    sqlite3_bind_int(put, 2, type);
    bindValue(put);
    RunWrite(put, "write", key);
  }
};

PrefsStore::PrefsStore(std::filesystem::path file) : file_(std::move(file)), impl_(std::make_unique<Impl>()) {
  OpenResult result = impl_->OpenFile(file_);
  if (result == OpenResult::Unsound) {
    std::string reason = impl_->error;
    impl_->Close();
    std::filesystem::path aside;
    if (Impl::MoveAside(file_, aside)) {
      LogError("Preferences store " + file_.string() + " is not a sound database (" + reason + "); moved it to " +
               aside.string() + " and started a fresh store");
      result = impl_->OpenFile(file_);
    } else {
      impl_->error = "cannot move the unsound file aside (" + reason + ")";
      result = OpenResult::Unavailable;
    }
  }
  if (result != OpenResult::Ok) {
    LogError("Preferences store " + file_.string() + " cannot be used (" + impl_->error +
             "); values are kept in memory for this run");
    impl_->Close();
    impl_->OpenMemory();
  }
}

PrefsStore::~PrefsStore() = default;

namespace {
std::unique_ptr<PrefsStore>& DefaultSlot() {
  static std::unique_ptr<PrefsStore> store;
  return store;
}
}  // namespace

PrefsStore& PrefsStore::Default() {
  auto& slot = DefaultSlot();
  if (!slot) slot = std::make_unique<PrefsStore>(DataFolder::Path() / "prefs.db");
  return *slot;
}

void PrefsStore::ResetDefault() { DefaultSlot().reset(); }

int PrefsStore::GetInt(const std::string& key, int defaultValue) {
  int value = defaultValue;
  if (impl_->Find(key, kInt, SQLITE_INTEGER)) value = sqlite3_column_int(impl_->get, 1);
  if (impl_->get) sqlite3_reset(impl_->get);
  return value;
}

float PrefsStore::GetFloat(const std::string& key, float defaultValue) {
  float value = defaultValue;
  if (impl_->Find(key, kFloat, SQLITE_FLOAT)) value = static_cast<float>(sqlite3_column_double(impl_->get, 1));
  if (impl_->get) sqlite3_reset(impl_->get);
  return value;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) {
  std::string value = defaultValue;
  if (impl_->Find(key, kString, SQLITE_TEXT)) {
    const unsigned char* text = sqlite3_column_text(impl_->get, 1);
    int bytes = sqlite3_column_bytes(impl_->get, 1);
    value.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
  }
  if (impl_->get) sqlite3_reset(impl_->get);
  return value;
}

void PrefsStore::SetInt(const std::string& key, int value) {
  impl_->Put(key, kInt, [value](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

void PrefsStore::SetFloat(const std::string& key, float value) {
  impl_->Put(key, kFloat, [value](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); });
}

void PrefsStore::SetString(const std::string& key, const std::string& value) {
  impl_->Put(key, kString, [&value](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

bool PrefsStore::HasKey(const std::string& key) {
  if (!impl_->has) return false;
  Impl::BindKey(impl_->has, key);
  int rc = sqlite3_step(impl_->has);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) impl_->Fail("look up", key);
  sqlite3_reset(impl_->has);
  return rc == SQLITE_ROW;
}

void PrefsStore::DeleteKey(const std::string& key) {
  if (!impl_->del) return;
  Impl::BindKey(impl_->del, key);
  impl_->RunWrite(impl_->del, "delete", key);
}

void PrefsStore::DeleteAll() {
  if (!impl_->clear) return;
  sqlite3_reset(impl_->clear);
  impl_->RunWrite(impl_->clear, "delete", "*");
}

}  // namespace engine
