#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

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

// Stamped on every store this game creates, so a database that only looks like one (a stray log
// replayed onto our file, say) is told apart. Stores made before the stamp have 0 and a prefs table.
constexpr int kApplicationId = 0x53464B42;

// Log pages after which the checkpoint worker copies the log back into the file (SQLite's own
// automatic checkpoint does it at 1000, on the thread that writes). Small checkpoints keep each
// sync short, and a write to a file being synced may wait for it. The log starts over at the first
// write after a checkpoint has caught up; a long unbroken stream of writes grows it meanwhile (the
// file is not cut back then: a truncation would fall on the writing thread).
constexpr int kCheckpointPages = 100;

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

// A stored value with its kind.
struct Value {
  ValueType type;
  std::variant<int, double, std::string> data;
};

// A path as an SQLite URI (file:...), so characters such as '?' and '#' stay part of the name.
std::string FileUri(const std::filesystem::path& file, const char* query) {
  std::string out = "file:";
  for (unsigned char c : std::filesystem::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + "?" + query;
}

// Copies the write-ahead log back into the database on a thread of its own, with its own connection,
// so no write on the game's thread pays for a checkpoint. A passive checkpoint never blocks a writer,
// and the log stays valid until its frames are in the file, so a killed process loses nothing.
class Checkpointer {
 public:
  explicit Checkpointer(std::filesystem::path file) : file_(std::move(file)) {}
  ~Checkpointer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  void Request() {
    {
      std::lock_guard lock(mutex_);
      wanted_ = true;
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    sqlite3* db = nullptr;
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stop_ || wanted_; });
      if (stop_) break;
      wanted_ = false;
      lock.unlock();
      // A connection learns the file is in WAL mode on its first read; until then it cannot checkpoint.
      if (!db && (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
                  sqlite3_exec(db, "PRAGMA journal_mode", nullptr, nullptr, nullptr) != SQLITE_OK)) {
        sqlite3_close(db);
        db = nullptr;
      }
      // A failure (full disk, a reader holding old frames) leaves the log as it is; the next request retries.
      if (db) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
    lock.unlock();
    sqlite3_close(db);
  }

  std::filesystem::path file_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false, stop_ = false;
  std::thread thread_;
};

int OnWalCommit(void* checkpointer, sqlite3*, const char*, int pages) {
  if (pages >= kCheckpointPages) static_cast<Checkpointer*>(checkpointer)->Request();
  return SQLITE_OK;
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
  bool readOnly = false;  // the last open failed because the file or folder may not be written
  std::unique_ptr<Checkpointer> checkpointer;

  // Reads answered from a copy in memory: the file could not be opened for writing (a full disk at
  // start). With `retry` every write tries the file again and, once it opens, saves the run's values.
  bool detached = false;
  bool retry = false;
  std::filesystem::path file;

  // Writes that could not be saved (full disk, I/O error): they answer reads for the run and go to
  // the file with the next write that succeeds. A key mapped to nothing was deleted.
  std::map<std::string, std::optional<Value>> pending;
  bool pendingClear = false;  // a DeleteAll that is not saved yet
  std::set<std::string> warned;  // keys already named in a warning since the last save

  ~Impl() {
    if (detached) {
      if (retry && (!pending.empty() || pendingClear)) Reattach(nullptr);
    } else if ((!pending.empty() || pendingClear) && db) {
      Flush(nullptr);
    }
    Close();
  }

  void Close() {
    checkpointer.reset();  // its connection goes first, so closing ours checkpoints what is left
    for (sqlite3_stmt** s : {&get, &put, &has, &del, &clear}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (db) sqlite3_close(db);
    db = nullptr;
  }

  void SwapConnection(Impl& other) {
    std::swap(db, other.db);
    for (auto [mine, theirs] : {std::pair{&get, &other.get}, {&put, &other.put}, {&has, &other.has},
                                {&del, &other.del}, {&clear, &other.clear}})
      std::swap(*mine, *theirs);
    std::swap(checkpointer, other.checkpointer);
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
    readOnly = false;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      error = Message();
      readOnly = (rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_PERM;
      return OpenResult::Unavailable;
    }
    sqlite3_extended_result_codes(db, 1);
    // SQLite falls back to reading a file it may not write; such a store is read as a copy instead.
    if (sqlite3_db_readonly(db, "main") == 1) {
      error = "the file is read-only";
      readOnly = true;
      return OpenResult::Unavailable;
    }
    // Until the file is known to be ours, closing must not copy a log into it: a stray log moves
    // aside with the file, as it was.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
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
    // With WAL, NORMAL keeps every committed write through a killed process (the log is written at
    // each commit and synced at checkpoints); only a power loss can take the last writes, never the
    // file's soundness. FULL's sync on every commit cost up to 10 ms of a main-thread frame.
    rc = Exec("PRAGMA synchronous = NORMAL");
    if (rc != SQLITE_OK) return IsUnsoundCode(rc) ? OpenResult::Unsound : OpenResult::Unavailable;

    std::string check;
    rc = Exec("PRAGMA integrity_check", &check);
    if (rc != SQLITE_OK) return IsUnsoundCode(rc) ? OpenResult::Unsound : OpenResult::Unavailable;
    if (check != "ok") {
      error = "integrity check: " + check;
      return OpenResult::Unsound;
    }

    std::string id, tables, prefsTables;
    if ((rc = Exec("PRAGMA application_id", &id)) != SQLITE_OK ||
        (rc = Exec("SELECT count(*) FROM sqlite_schema", &tables)) != SQLITE_OK ||
        (rc = Exec("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", &prefsTables)) != SQLITE_OK)
      return IsUnsoundCode(rc) ? OpenResult::Unsound : OpenResult::Unavailable;
    const bool stamped = id == std::to_string(kApplicationId), hasPrefs = prefsTables == "1";
    if (id != "0" && !stamped) {
      error = "application id " + id + " is another program's";
      return OpenResult::Unsound;
    }
    if (stamped ? !hasPrefs : tables != "0" && !hasPrefs) {
      error = stamped ? "the prefs table is missing" : "it holds another database's tables";
      return OpenResult::Unsound;
    }
    rc = Exec(kSchema);
    if (rc != SQLITE_OK) return IsUnsoundCode(rc) ? OpenResult::Unsound : OpenResult::Unavailable;
    // A database whose prefs table has another shape is not ours to use.
    rc = Prepare();
    if (rc != SQLITE_OK) return (rc & 0xff) == SQLITE_ERROR || IsUnsoundCode(rc) ? OpenResult::Unsound
                                                                                  : OpenResult::Unavailable;
    if (!stamped) {
      rc = Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
      if (rc != SQLITE_OK) return IsUnsoundCode(rc) ? OpenResult::Unsound : OpenResult::Unavailable;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // Checkpoints run on the worker instead of inside a commit on the game's thread.
    checkpointer = std::make_unique<Checkpointer>(file);
    sqlite3_wal_hook(db, OnWalCommit, checkpointer.get());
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

  // Reads a store that cannot be written into memory. With its log files present the last committed
  // writes are in them, so the plain read-only open comes first; without them the file is read as
  // immutable, which needs no shared-memory file beside it.
  bool OpenReadOnlyCopy(const std::filesystem::path& file) {
    std::error_code ec;
    // An empty file is a store not yet written: nothing to read.
    if (std::filesystem::file_size(file, ec) == 0 && !ec) return OpenMemory();
    // An empty log (left by an open that found no space for its index) holds no writes.
    const auto logSize = std::filesystem::file_size(file.string() + "-wal", ec);
    const bool haveLog = !ec && logSize > 0;
    // Without room for the log's index the plain read fails; the file alone still holds all but
    // the writes since the last checkpoint.
    std::vector<const char*> modes = {"mode=ro", "mode=ro&immutable=1"};
    if (!haveLog) modes.erase(modes.begin());
    for (const char* query : modes) {
      sqlite3* src = nullptr;
      std::string uri = FileUri(file, query);
      int rc = sqlite3_open_v2(uri.c_str(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      sqlite3_stmt* rows = nullptr;
      if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(src, "SELECT key, type, value FROM prefs", -1, &rows, nullptr);
      if (rc != SQLITE_OK) error = src ? sqlite3_errmsg(src) : "out of memory";
      if (rc == SQLITE_OK && OpenMemory()) {
        bool ok = Exec("BEGIN") == SQLITE_OK;
        while (ok && (rc = sqlite3_step(rows)) == SQLITE_ROW) {
          const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
          BindKey(put, key ? std::string(key, static_cast<size_t>(sqlite3_column_bytes(rows, 0))) : std::string());
          sqlite3_bind_int(put, 2, sqlite3_column_int(rows, 1));
          sqlite3_bind_value(put, 3, sqlite3_column_value(rows, 2));
          ok = Step(put);
        }
        ok = ok && rc == SQLITE_DONE && Exec("COMMIT") == SQLITE_OK;
        sqlite3_finalize(rows);
        sqlite3_close(src);
        if (ok) return true;
        Close();
        continue;
      }
      sqlite3_finalize(rows);
      sqlite3_close(src);
    }
    return false;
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

  // Steps a cached write statement to completion.
  bool Step(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) error = Message();
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
  }

  // One write or delete of a key, inside whatever transaction is open (or its own).
  bool Apply(const std::string& key, const std::optional<Value>& value) {
    if (!value) {
      BindKey(del, key);
      return Step(del);
    }
    BindKey(put, key);
    sqlite3_bind_int(put, 2, value->type);
    if (auto* i = std::get_if<int>(&value->data)) sqlite3_bind_int(put, 3, *i);
    else if (auto* d = std::get_if<double>(&value->data)) sqlite3_bind_double(put, 3, *d);
    else {
      auto& text = std::get<std::string>(value->data);
      sqlite3_bind_text(put, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    return Step(put);
  }

  void Warn(const std::string& key) {
    if (!warned.insert(key).second) return;
    LogWarning("Preferences store: cannot save '" + key + "' (" + error +
               "); it holds for this run and is saved with the next write that succeeds");
  }

  // Saves every unsaved write in one transaction; on failure they all stay unsaved.
  bool Flush(const std::string* key) {
    bool ok = Exec("BEGIN IMMEDIATE") == SQLITE_OK;
    if (ok && pendingClear) {
      sqlite3_reset(clear);
      ok = Step(clear);
    }
    for (auto it = pending.begin(); ok && it != pending.end(); ++it) ok = Apply(it->first, it->second);
    if (ok) ok = Exec("COMMIT") == SQLITE_OK;
    if (!ok) {
      std::string why = error;
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      error = why;
      if (key) Warn(*key);
      return false;
    }
    pending.clear();
    pendingClear = false;
    warned.clear();
    return true;
  }

  // Opens the file again and saves every write of the run; false while it still cannot be written.
  bool Reattach(const std::string* key) {
    Impl trial;
    if (trial.OpenFile(file) != OpenResult::Ok) return false;
    SwapConnection(trial);  // the copy in memory closes with `trial`
    detached = false;
    retry = false;
    Log("Preferences store " + file.string() + " can be written again; the values of this run are saved");
    return Flush(key);
  }

  // Each write is its own committed transaction, unless earlier ones wait to be saved with it.
  void Write(const std::string& key, std::optional<Value> value) {
    if (detached) {
      pending[key] = std::move(value);
      if (retry) Reattach(&key);
      return;
    }
    if (!put) return;
    if (pending.empty() && !pendingClear) {
      if (Apply(key, value)) return;
      pending[key] = std::move(value);
      Warn(key);
      return;
    }
    pending[key] = std::move(value);
    Flush(&key);
  }

  void WriteClear() {
    pending.clear();
    if (detached) {
      pendingClear = true;
      std::string all = "*";
      if (retry) Reattach(&all);
      return;
    }
    if (!clear) return;
    if (!pendingClear) {
      sqlite3_reset(clear);
      if (Step(clear)) return;
      pendingClear = true;
      Warn("*");
      return;
    }
    std::string all = "*";
    Flush(&all);
  }

  // The value of a key as the store answers it: unsaved writes first, then the file.
  std::optional<Value> Lookup(const std::string& key) {
    if (auto it = pending.find(key); it != pending.end()) return it->second;
    if (pendingClear || !get) return std::nullopt;
    BindKey(get, key);
    std::optional<Value> out;
    int rc = sqlite3_step(get);
    if (rc == SQLITE_ROW) {
      int type = sqlite3_column_int(get, 0), storage = sqlite3_column_type(get, 1);
      if (type == kInt && storage == SQLITE_INTEGER) out = Value{kInt, sqlite3_column_int(get, 1)};
      else if (type == kFloat && storage == SQLITE_FLOAT) out = Value{kFloat, sqlite3_column_double(get, 1)};
      else if (type == kString && storage == SQLITE_TEXT) {
        const unsigned char* text = sqlite3_column_text(get, 1);
        int bytes = sqlite3_column_bytes(get, 1);
        out = Value{kString, std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))};
      }
    } else if (rc != SQLITE_DONE) {
      Fail("read", key);
    }
    sqlite3_reset(get);
    return out;
  }

  bool Has(const std::string& key) {
    if (auto it = pending.find(key); it != pending.end()) return it->second.has_value();
    if (pendingClear || !has) return false;
    BindKey(has, key);
    int rc = sqlite3_step(has);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("look up", key);
    sqlite3_reset(has);
    return rc == SQLITE_ROW;
  }
};

PrefsStore::PrefsStore(std::filesystem::path file) : file_(std::move(file)), impl_(std::make_unique<Impl>()) {
  impl_->file = file_;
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
  if (result == OpenResult::Ok) return;
  std::string reason = impl_->error;
  const bool readOnly = impl_->readOnly;
  impl_->Close();
  std::error_code ec;
  // A store that cannot be written may still be read: the player's progress is shown and played.
  // Unless the file or folder is read-only (a full disk, say), each write tries the file again.
  if (std::filesystem::is_regular_file(file_, ec) && impl_->OpenReadOnlyCopy(file_)) {
    impl_->detached = true;
    impl_->retry = !readOnly;
    LogWarning("Preferences store " + file_.string() + " cannot be written (" + reason + "); the stored progress is played" +
               (readOnly ? " but progress cannot be saved in this run" : " and saved once a write succeeds again"));
    return;
  }
  if (impl_->error != reason) reason += "; reading it: " + impl_->error;
  LogError("Preferences store " + file_.string() + " cannot be used (" + reason +
           "); values are kept in memory for this run");
  impl_->Close();
  impl_->OpenMemory();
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
  auto v = impl_->Lookup(key);
  return v && v->type == kInt ? std::get<int>(v->data) : defaultValue;
}

float PrefsStore::GetFloat(const std::string& key, float defaultValue) {
  auto v = impl_->Lookup(key);
  return v && v->type == kFloat ? static_cast<float>(std::get<double>(v->data)) : defaultValue;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) {
  auto v = impl_->Lookup(key);
  return v && v->type == kString ? std::get<std::string>(std::move(v->data)) : defaultValue;
}

void PrefsStore::SetInt(const std::string& key, int value) { impl_->Write(key, Value{kInt, value}); }

void PrefsStore::SetFloat(const std::string& key, float value) {
  impl_->Write(key, Value{kFloat, static_cast<double>(value)});
}

void PrefsStore::SetString(const std::string& key, const std::string& value) {
  impl_->Write(key, Value{kString, value});
}

bool PrefsStore::HasKey(const std::string& key) { return impl_->Has(key); }

void PrefsStore::DeleteKey(const std::string& key) { impl_->Write(key, std::nullopt); }

void PrefsStore::DeleteAll() { impl_->WriteClear(); }

}  // namespace engine
