#pragma once
// Engine log: Log, Warning and Error lines to stderr and to any listeners (tests, on-screen console).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Log, Warning, Error };

const char* LogTypeName(LogType type);

struct LogEntry {
  LogType type;
  std::string message;
};

void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);
void LogMessage(LogType type, std::string_view message);

// Listeners receive every line; the id removes them again.
using LogListener = std::function<void(const LogEntry&)>;
int AddLogListener(LogListener listener);
void RemoveLogListener(int id);

// Silences stderr output (listeners still run); for noisy benchmarks.
void SetLogToStderr(bool on);

// Collects lines while alive; used by tests to assert on what was logged.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& entries() const { return entries_; }
  bool Contains(std::string_view fragment) const;
  bool Contains(LogType type, std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  std::string Joined() const;
  void Clear() { entries_.clear(); }

 private:
  int id_;
  std::vector<LogEntry> entries_;
};

}  // namespace engine
