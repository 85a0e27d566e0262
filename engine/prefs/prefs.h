#pragma once
// The persistent preferences store: key → int, float or string, one SQLite row per key (WAL mode,
// synchronous NORMAL). Every write is committed at once, so nothing written is lost when the process
// is killed; a power loss may take the last writes but never the file's soundness.
// A file that is not a database, or a database that is not this game's store (a stray log replayed
// onto it), is moved aside with its log files and an error line, and a fresh store is started.
// A file that cannot be written is read into memory: the stored values are played, one warning says
// so. On a read-only file or folder progress cannot be saved in that run; otherwise (a disk full at
// start) every write tries the file again and the first that gets through saves the run's values.
// A write that fails later (full disk) is warned about once per key, holds for the run and is saved
// with the next write that succeeds. Checkpoints run on a worker thread, never inside a write.
#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PrefsStore {
 public:
  explicit PrefsStore(std::filesystem::path file);
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // The store the game uses: <DataFolder>/prefs.db, opened on first use.
  static PrefsStore& Default();
  // Closes the default store; the next Default() opens it again (e.g. after the data folder changed).
  static void ResetDefault();

  // A key stored with another type reads as the default.
  int GetInt(const std::string& key, int defaultValue = 0);
  float GetFloat(const std::string& key, float defaultValue = 0);
  std::string GetString(const std::string& key, const std::string& defaultValue = "");
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key);
  void DeleteKey(const std::string& key);
  void DeleteAll();

  const std::filesystem::path& file() const { return file_; }

 private:
  struct Impl;
  std::filesystem::path file_;
  std::unique_ptr<Impl> impl_;
};

// Static facade over PrefsStore::Default(), the way behaviours call it.
struct Prefs {
  static int GetInt(const std::string& key, int defaultValue = 0) { return PrefsStore::Default().GetInt(key, defaultValue); }
  static float GetFloat(const std::string& key, float defaultValue = 0) {
    return PrefsStore::Default().GetFloat(key, defaultValue);
  }
  static std::string GetString(const std::string& key, const std::string& defaultValue = "") {
    return PrefsStore::Default().GetString(key, defaultValue);
  }
  static void SetInt(const std::string& key, int value) { PrefsStore::Default().SetInt(key, value); }
  static void SetFloat(const std::string& key, float value) { PrefsStore::Default().SetFloat(key, value); }
  static void SetString(const std::string& key, const std::string& value) { PrefsStore::Default().SetString(key, value); }
  static bool HasKey(const std::string& key) { return PrefsStore::Default().HasKey(key); }
  static void DeleteKey(const std::string& key) { PrefsStore::Default().DeleteKey(key); }
  static void DeleteAll() { PrefsStore::Default().DeleteAll(); }
};

}  // namespace engine
