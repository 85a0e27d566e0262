/*
 * Sends each log line to stderr, if that is on, and then to the registered listeners. One mutex
 * guards the shared listener table, id counter and stderr switch. A capture is a listener that
 * stores entries for later searching, from its construction to its destruction.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace engine {
namespace {
struct LogState {
  std::mutex mutex;
  std::map<int, LogListener> listeners;
  int nextId = 1;
  bool toStderr = true;
};
// Built on first use, so logging already works while other static objects are being constructed.
LogState& State() {
  static LogState state;
  return state;
}
}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Log: return "Log";
    case LogType::Warning: return "Warning";
    case LogType::Error: return "Error";
  }
  return "Log";
}

void LogMessage(LogType type, std::string_view message) {
  LogEntry entry{type, std::string(message)};
  std::vector<LogListener> listeners;
  bool toStderr;
  {
    // Lines may come from the push-messaging thread; listeners are copied so they can unsubscribe.
    std::lock_guard lock(State().mutex);
    for (auto& [id, fn] : State().listeners) listeners.push_back(fn);
    toStderr = State().toStderr;
  }
  if (toStderr) {
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(message.size()), message.data());
  }
  // Runs after the lock is released: the mutex is not recursive, so a listener adding or removing
  // listeners under it would deadlock.
  for (auto& fn : listeners) fn(entry);
}

void Log(std::string_view message) { LogMessage(LogType::Log, message); }
void LogWarning(std::string_view message) { LogMessage(LogType::Warning, message); }
void LogError(std::string_view message) { LogMessage(LogType::Error, message); }

int AddLogListener(LogListener listener) {
  std::lock_guard lock(State().mutex);
  // Ids rise from 1 and are not reused after removal; the map's ordering therefore calls listeners
  // in order of registration.
  int id = State().nextId++;
  State().listeners.emplace(id, std::move(listener));
  return id;
}

void RemoveLogListener(int id) {
  std::lock_guard lock(State().mutex);
  State().listeners.erase(id);
}

void SetLogToStderr(bool on) {
  std::lock_guard lock(State().mutex);
  State().toStderr = on;
}

LogCapture::LogCapture() {
  // The listener holds this object's address, so the destructor must unregister it.
  id_ = AddLogListener([this](const LogEntry& e) { entries_.push_back(e); });
}
LogCapture::~LogCapture() { RemoveLogListener(id_); }

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

bool LogCapture::Contains(LogType type, std::string_view fragment) const {
  for (auto& e : entries_)
    if (e.type == type && e.message.find(fragment) != std::string::npos) return true;
  return false;
}

// Counts matching entries, not occurrences: "a" in one entry "banana" gives 1.
size_t LogCapture::Count(std::string_view fragment) const {
  size_t n = 0;
  for (auto& e : entries_)
    if (e.message.find(fragment) != std::string::npos) ++n;
  return n;
}

std::string LogCapture::Joined() const {
  std::string out;
  for (auto& e : entries_) {
    out += LogTypeName(e.type);
    out += ": ";
    out += e.message;
    out += '\n';
  }
  return out;
}

}  // namespace engine
