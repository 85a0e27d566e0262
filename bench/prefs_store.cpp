// Cost of one preferences write (each is its own committed transaction) and of one read; max_us is
// the slowest single call, over_1ms the number of calls that took longer than 1 ms, wal_kb the size
// of the write-ahead log at the end.
// The store lives in a temporary folder under $SPANFOLK_BENCH_DIR, or the current folder, so the
// numbers are those of a real disk rather than a memory file system.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"

namespace {

class TempDir {
 public:
  TempDir() {
    const char* env = std::getenv("SPANFOLK_BENCH_DIR");
    std::filesystem::path base = env && *env ? std::filesystem::path(env) : std::filesystem::current_path();
    std::string pattern = (base / "bench-prefs-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// The slowest single call and the calls over 1 ms, since one slow write is what drops a frame.
class Slowest {
 public:
  void Start() { start_ = std::chrono::steady_clock::now(); }
  void Stop() {
    auto us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start_).count();
    max_ = std::max(max_, us);
    if (us > 1000) ++over1ms_;
  }
  void Report(benchmark::State& state) const {
    state.counters["max_us"] = max_;
    state.counters["over_1ms"] = over1ms_;
  }

 private:
  std::chrono::steady_clock::time_point start_;
  double max_ = 0;
  int over1ms_ = 0;
};

void BM_PrefsStoreSetInt(benchmark::State& state) {
  TempDir dir;
  engine::PrefsStore store(dir.path / "prefs.db");
  Slowest slowest;
  int i = 0;
  for (auto _ : state) {
    std::string key = "KEY_" + std::to_string(i % 16);
    slowest.Start();
    store.SetInt(key, i);
    slowest.Stop();
    ++i;
  }
  slowest.Report(state);
  // Back-to-back writes outrun the checkpoints beside them, so the log grows until the writes pause.
  std::error_code ec;
  state.counters["wal_kb"] = static_cast<double>(std::filesystem::file_size(dir.path / "prefs.db-wal", ec)) / 1024;
}
// A fixed 50,000 writes, so max_us covers many checkpoints and runs compare.
BENCHMARK(BM_PrefsStoreSetInt)->Iterations(50000)->Unit(benchmark::kMicrosecond);

void BM_PrefsStoreGetInt(benchmark::State& state) {
  TempDir dir;
  engine::PrefsStore store(dir.path / "prefs.db");
  for (int k = 0; k < 16; ++k) store.SetInt("KEY_" + std::to_string(k), k);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("KEY_" + std::to_string(i++ % 16)));
}
BENCHMARK(BM_PrefsStoreGetInt)->Unit(benchmark::kMicrosecond);

// The same upsert on a bare connection, with synchronous NORMAL (1) and FULL (2), to show what the
// choice costs. In WAL mode NORMAL keeps writes through a killed process but may lose the last
// ones on power loss.
void BM_SqliteUpsertBySynchronous(benchmark::State& state) {
  TempDir dir;
  sqlite3* db = nullptr;
  sqlite3_open((dir.path / "raw.db").c_str(), &db);
  std::string setup = "PRAGMA journal_mode = WAL; PRAGMA synchronous = " + std::to_string(state.range(0)) +
                      "; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);";
  sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO prefs (key, type, value) VALUES (?1, 1, ?2)"
                     " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
                     -1, &put, nullptr);
  Slowest slowest;
  int i = 0;
  for (auto _ : state) {
    std::string key = "KEY_" + std::to_string(i % 16);
    slowest.Start();
    sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(put, 2, i++);
    if (sqlite3_step(put) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(put);
    slowest.Stop();
  }
  slowest.Report(state);
  sqlite3_finalize(put);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteUpsertBySynchronous)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
