#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "engine/core/log.h"
#include "engine/prefs/data_folder.h"
#include "support/file_limits.h"
#include "test_support.h"

namespace {

using engine::LogCapture;
using engine::LogType;
using engine::PrefsStore;

class PrefsStoreTest : public test_support::DataFolderTest {
 protected:
  std::filesystem::path file() const { return data.path() / "prefs.db"; }
};

size_t ErrorCount(const LogCapture& log) {
  size_t n = 0;
  for (auto& e : log.entries())
    if (e.type == LogType::Error) ++n;
  return n;
}

std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// What SQLite itself says about a file, independent of the store's own checks.
std::string IntegrityOf(const std::filesystem::path& p) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    else
      result = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

std::vector<std::filesystem::path> AsideFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0 &&
        e.path().filename().string().find("-wal") == std::string::npos &&
        e.path().filename().string().find("-shm") == std::string::npos)
      out.push_back(e.path());
  return out;
}

TEST_F(PrefsStoreTest, KeepsTypesApartAndPersists) {
  // Keys are outside input: one that looks like SQL must be stored as a plain key.
  const std::string sqlKey = "x'); DROP TABLE prefs; --";
  {
    PrefsStore store(file());
    store.SetInt("count", 5);
    store.SetFloat("ratio", 0.1f);
    store.SetString("name", std::string("a\0b\"c", 5));
    store.SetInt(sqlKey, 42);
    store.SetString("retyped", "text");
    store.SetInt("retyped", 3);  // a write of another type replaces the value and its type
  }
  PrefsStore store(file());
  EXPECT_EQ(store.GetInt("count", -1), 5);
  EXPECT_EQ(store.GetFloat("ratio", -1), 0.1f);
  EXPECT_EQ(store.GetString("name", "?"), std::string("a\0b\"c", 5));
  EXPECT_EQ(store.GetInt(sqlKey, -1), 42);
  EXPECT_EQ(store.GetInt("retyped", -1), 3);
  EXPECT_EQ(store.GetString("retyped", "default"), "default");

  // Asked for as another type, a key reads as the default.
  EXPECT_EQ(store.GetFloat("count", -1.5f), -1.5f);
  EXPECT_EQ(store.GetString("count", "d"), "d");
  EXPECT_EQ(store.GetInt("ratio", 7), 7);
  EXPECT_EQ(store.GetString("ratio", "d"), "d");
  EXPECT_EQ(store.GetInt("name", 7), 7);
  EXPECT_EQ(store.GetFloat("name", 2.5f), 2.5f);
  EXPECT_EQ(store.GetInt("absent", 9), 9);
}

TEST_F(PrefsStoreTest, HasKeyDeleteKeyAndDeleteAll) {
  {
    PrefsStore store(file());
    EXPECT_FALSE(store.HasKey("Coin"));
    store.SetInt("Coin", 0);
    EXPECT_TRUE(store.HasKey("Coin"));
    EXPECT_FALSE(store.HasKey("coin")) << "keys are case-sensitive";
    store.SetString("keep", "me");
    store.SetFloat("gone", 1);
    store.DeleteKey("gone");
    store.DeleteKey("never-there");
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_EQ(store.GetFloat("gone", 4), 4);
  }
  PrefsStore store(file());
  EXPECT_TRUE(store.HasKey("Coin"));
  EXPECT_TRUE(store.HasKey("keep"));
  EXPECT_FALSE(store.HasKey("gone")) << "a delete is committed like any write";
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("Coin"));
  EXPECT_FALSE(store.HasKey("keep"));
}

TEST_F(PrefsStoreTest, DefaultStoreLivesInTheDataFolder) {
  engine::Prefs::SetInt("CURRENT_LEVEL", 4);
  EXPECT_EQ(PrefsStore::Default().file(), file());
  EXPECT_TRUE(std::filesystem::exists(file()));
  PrefsStore::ResetDefault();
  EXPECT_EQ(engine::Prefs::GetInt("CURRENT_LEVEL"), 4);
}

// A writer killed with SIGKILL in the middle of a stream of writes: every write it saw committed is
// in the store afterwards and the file is a sound database.
TEST_F(PrefsStoreTest, SurvivesAWriterKilledMidStream) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    engine::SetLogToStderr(false);
    PrefsStore store(file());
    for (int i = 0;; ++i) {
      store.SetInt("int" + std::to_string(i), i * 7);
      store.SetString("str" + std::to_string(i), std::string(100 + i % 50, 'a' + i % 26));
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
    }
  }
  close(fds[1]);
  int last = -1, value = 0;
  while (last < 200 && read(fds[0], &value, sizeof value) == sizeof value) last = value;
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  // Reports sent before the kill landed.
  while (read(fds[0], &value, sizeof value) == sizeof value) last = value;
  close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";
  ASSERT_GE(last, 200);

  EXPECT_EQ(IntegrityOf(file()), "ok");
  LogCapture log;
  PrefsStore store(file());
  EXPECT_EQ(ErrorCount(log), 0u) << log.Joined();
  for (int i = 0; i <= last; ++i) {
    ASSERT_EQ(store.GetInt("int" + std::to_string(i), -1), i * 7) << "key " << i;
    ASSERT_EQ(store.GetString("str" + std::to_string(i)), std::string(100 + i % 50, 'a' + i % 26)) << "key " << i;
  }
  EXPECT_TRUE(AsideFiles(data.path()).empty());
}

// Builds a real store with enough rows to span many pages, then damages one of its pages.
std::string DamagedDatabase(const std::filesystem::path& p) {
  {
    PrefsStore store(p);
    for (int i = 0; i < 300; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
  }  // closing the last connection checkpoints the log into the main file
  std::string bytes = ReadBytes(p);
  for (size_t i = 4096 * 3; i < 4096 * 3 + 512 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
  return bytes;
}

TEST_F(PrefsStoreTest, UnsoundFileIsMovedAsideAndAFreshStoreStarts) {
  struct Case {
    const char* what;
    std::function<std::string(const std::filesystem::path&)> make;
  } cases[] = {
      {"text file", [](const std::filesystem::path&) { return std::string("{\"CURRENT_LEVEL\": 7}\n not a database"); }},
      {"random header", [](const std::filesystem::path&) { return std::string(8192, '\x13'); }},
      {"damaged page", DamagedDatabase},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& e : std::filesystem::directory_iterator(data.path())) std::filesystem::remove(e.path());
    std::string bytes = c.make(file());
    WriteBytes(file(), bytes);
    // Leftover log bytes beside the broken file must not hinder the fresh start.
    WriteBytes(file().string() + "-wal", std::string(64, 'w'));
    {
      LogCapture log;
      PrefsStore store(file());
      EXPECT_EQ(ErrorCount(log), 1u) << log.Joined();
      EXPECT_TRUE(log.Contains(LogType::Error, "moved it to")) << log.Joined();
      EXPECT_FALSE(store.HasKey("key1"));
      store.SetInt("CURRENT_LEVEL", 2);
      EXPECT_EQ(store.GetInt("CURRENT_LEVEL"), 2);
    }
    auto aside = AsideFiles(data.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), bytes) << "the broken file is kept as it was";

    LogCapture log;
    PrefsStore reopened(file());
    EXPECT_EQ(ErrorCount(log), 0u) << log.Joined();
    EXPECT_EQ(reopened.GetInt("CURRENT_LEVEL"), 2);
  }
}

TEST_F(PrefsStoreTest, UnreachableFolderKeepsValuesInMemory) {
  // A regular file where the folder should be: nothing can be created below it, even as root.
  WriteBytes(data.path() / "blocker", "x");
  LogCapture log;
  PrefsStore store(data.path() / "blocker" / "prefs.db");
  EXPECT_EQ(ErrorCount(log), 1u) << log.Joined();
  EXPECT_TRUE(log.Contains(LogType::Error, "kept in memory")) << log.Joined();
  store.SetInt("Coin", 30);
  store.SetString("LEVEL_TO_LOAD", "mode_minigame");
  EXPECT_EQ(store.GetInt("Coin"), 30);
  EXPECT_EQ(store.GetString("LEVEL_TO_LOAD"), "mode_minigame");
  EXPECT_TRUE(store.HasKey("Coin"));
  store.DeleteKey("Coin");
  EXPECT_FALSE(store.HasKey("Coin"));
  EXPECT_EQ(ReadBytes(data.path() / "blocker"), "x");
}

// A folder that cannot be written: the stored progress is read and played, one line says it cannot
// be saved, and writes hold for the rest of the run without touching the file.
TEST_F(PrefsStoreTest, AReadOnlyFolderStillShowsTheStoredProgress) {
  for (bool leftByAKilledWriter : {false, true}) {
    SCOPED_TRACE(leftByAKilledWriter ? "log files present" : "cleanly closed");
    for (auto& e : std::filesystem::directory_iterator(data.path())) std::filesystem::remove(e.path());
    if (leftByAKilledWriter) {
      // The child's last writes live only in the -wal file.
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        engine::SetLogToStderr(false);
        auto* store = new PrefsStore(file());
        store->SetInt("CURRENT_LEVEL", 9);
        store->SetInt("Coin", 200);
        _exit(0);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(std::filesystem::exists(file().string() + "-wal"));
    } else {
      PrefsStore store(file());
      store.SetInt("CURRENT_LEVEL", 9);
      store.SetInt("Coin", 200);
    }
    const std::string bytes = ReadBytes(file());
    {
      test_support::ReadOnlyFolder readOnly(data.path());
      if (!readOnly.active()) GTEST_SKIP() << "cannot take write access away from this user";
      LogCapture log;
      PrefsStore store(file());
      EXPECT_EQ(store.GetInt("CURRENT_LEVEL", -1), 9);
      EXPECT_EQ(store.GetInt("Coin", -1), 200);
      EXPECT_TRUE(store.HasKey("Coin"));
      store.SetInt("Coin", 250);
      store.SetString("LEVEL_TO_LOAD", "mode_minigame");
      store.DeleteKey("CURRENT_LEVEL");
      EXPECT_EQ(store.GetInt("Coin", -1), 250);
      EXPECT_EQ(store.GetString("LEVEL_TO_LOAD"), "mode_minigame");
      EXPECT_FALSE(store.HasKey("CURRENT_LEVEL"));
      EXPECT_EQ(log.entries().size(), 1u) << log.Joined();
      EXPECT_TRUE(log.Contains("cannot be saved")) << log.Joined();
    }
    EXPECT_EQ(ReadBytes(file()), bytes);
    EXPECT_TRUE(AsideFiles(data.path()).empty());
    PrefsStore writable(file());
    EXPECT_EQ(writable.GetInt("Coin", -1), 200);
  }
}

// Writes that fail for want of space: one warning per key, the values hold for the run, and the next
// write that succeeds saves them too.
TEST_F(PrefsStoreTest, AFullDiskWarnsOncePerKeyAndSavesWhenSpaceReturns) {
  {
    PrefsStore store(file());
    store.SetInt("CURRENT_LEVEL", 4);
    LogCapture log;
    {
      test_support::FullDisk full;
      store.SetInt("Coin", 10);
      store.SetInt("Coin", 20);
      store.SetInt("CURRENT_LEVEL", 5);
      store.SetString("LEVEL_TO_LOAD", "mode_minigame");
      store.SetInt("Coin", 30);
      EXPECT_EQ(store.GetInt("Coin", -1), 30);
      EXPECT_EQ(store.GetInt("CURRENT_LEVEL", -1), 5);
      EXPECT_EQ(store.GetString("LEVEL_TO_LOAD"), "mode_minigame");
    }
    EXPECT_EQ(log.entries().size(), 3u) << log.Joined();
    EXPECT_EQ(log.Count("'Coin'"), 1u) << log.Joined();
    EXPECT_EQ(log.Count("'CURRENT_LEVEL'"), 1u) << log.Joined();
    store.SetInt("MUSIC_STATUS", 0);  // space is back
  }
  LogCapture log;
  PrefsStore store(file());
  EXPECT_EQ(store.GetInt("Coin", -1), 30);
  EXPECT_EQ(store.GetInt("CURRENT_LEVEL", -1), 5);
  EXPECT_EQ(store.GetString("LEVEL_TO_LOAD"), "mode_minigame");
  EXPECT_EQ(store.GetInt("MUSIC_STATUS", -1), 0);
  EXPECT_EQ(ErrorCount(log), 0u) << log.Joined();
  EXPECT_EQ(IntegrityOf(file()), "ok");
}

// A disk that is already full when the game starts: the stored progress is played, one warning says
// so, and the run's values are saved by the first write after space comes back.
TEST_F(PrefsStoreTest, AFullDiskAtStartPlaysTheStoredProgressAndSavesItLater) {
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored progress" : "first run");
    for (auto& e : std::filesystem::directory_iterator(data.path())) std::filesystem::remove(e.path());
    if (stored) {
      PrefsStore store(file());
      store.SetInt("CURRENT_LEVEL", 6);
      store.SetInt("Coin", 120);
    }
    LogCapture log;
    {
      std::optional<PrefsStore> store;
      {
        test_support::FullDisk full;
        store.emplace(file());
        EXPECT_EQ(store->GetInt("CURRENT_LEVEL", -1), stored ? 6 : -1);
        EXPECT_EQ(store->GetInt("Coin", -1), stored ? 120 : -1);
        store->SetInt("Coin", 150);
        store->SetInt("CURRENT_LEVEL", 7);
        store->DeleteKey("gone");
        EXPECT_EQ(store->GetInt("Coin", -1), 150);
        EXPECT_EQ(store->GetInt("CURRENT_LEVEL", -1), 7);
      }
      store->SetInt("MUSIC_STATUS", 0);  // space is back
    }
    EXPECT_EQ(ErrorCount(log), 0u) << log.Joined();
    size_t warnings = 0;
    for (auto& e : log.entries()) warnings += e.type == LogType::Warning;
    EXPECT_EQ(warnings, 1u) << log.Joined();
    PrefsStore reopened(file());
    EXPECT_EQ(reopened.GetInt("Coin", -1), 150);
    EXPECT_EQ(reopened.GetInt("CURRENT_LEVEL", -1), 7);
    EXPECT_EQ(reopened.GetInt("MUSIC_STATUS", -1), 0);
    EXPECT_EQ(IntegrityOf(file()), "ok");
  }
}

// A log left beside the store by another database must not be replayed into it: the file and that
// log are kept aside as they were, and a fresh store starts.
TEST_F(PrefsStoreTest, ALogFromAnotherDatabaseIsKeptAsideNotApplied) {
  {
    PrefsStore store(file());
    store.SetInt("CURRENT_LEVEL", 8);
  }
  const std::string ours = ReadBytes(file());
  ASSERT_FALSE(std::filesystem::exists(file().string() + "-wal"));
  std::string foreignLog;
  {
    const auto other = data.path() / "other.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                           " CREATE TABLE songs (title TEXT); INSERT INTO songs VALUES ('x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    foreignLog = ReadBytes(other.string() + "-wal");
    sqlite3_close(db);
    for (const char* f : {"other.db", "other.db-wal", "other.db-shm"}) std::filesystem::remove(data.path() / f);
  }
  ASSERT_FALSE(foreignLog.empty());
  WriteBytes(file().string() + "-wal", foreignLog);
  {
    LogCapture log;
    PrefsStore store(file());
    EXPECT_EQ(ErrorCount(log), 1u) << log.Joined();
    EXPECT_TRUE(log.Contains(LogType::Error, "moved it to")) << log.Joined();
    EXPECT_FALSE(store.HasKey("CURRENT_LEVEL"));
    store.SetInt("Coin", 3);
  }
  auto aside = AsideFiles(data.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside[0]), ours) << "the progress is kept as it was";
  EXPECT_EQ(ReadBytes(aside[0].string() + "-wal"), foreignLog);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "SELECT * FROM songs", nullptr, nullptr, nullptr), SQLITE_ERROR)
      << "the other database's table is not in the fresh store";
  sqlite3_close(db);
  LogCapture log;
  PrefsStore reopened(file());
  EXPECT_EQ(ErrorCount(log), 0u) << log.Joined();
  EXPECT_EQ(reopened.GetInt("Coin", -1), 3);
}

// Stores written before they carried the game's stamp are still the player's.
TEST_F(PrefsStoreTest, AnUnstampedStoreWithOurTableIsKept) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode = WAL; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
                         " type INTEGER NOT NULL, value); INSERT INTO prefs VALUES ('CURRENT_LEVEL', 1, 9);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  LogCapture log;
  {
    PrefsStore store(file());
    EXPECT_EQ(store.GetInt("CURRENT_LEVEL", -1), 9);
  }
  PrefsStore again(file());
  EXPECT_EQ(again.GetInt("CURRENT_LEVEL", -1), 9);
  EXPECT_TRUE(log.entries().empty()) << log.Joined();
  EXPECT_TRUE(AsideFiles(data.path()).empty());
}

}  // namespace
