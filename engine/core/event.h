#pragma once
// A static event: raising it with no subscribers is a no-op. Subscribers are keyed by owner so a
// behaviour can add itself when enabled and remove itself when disabled. A handler that throws is
// logged (with the event's name, when it has one) and the other handlers still run.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  explicit Event(std::string name) : name_(std::move(name)) {}

  void Subscribe(const void* owner, Handler handler) {
    subscribers_.push_back(std::make_shared<Entry>(Entry{owner, std::move(handler), true}));
  }
  void Unsubscribe(const void* owner) {
    for (auto& s : subscribers_)
      if (s->owner == owner) s->live = false;
    std::erase_if(subscribers_, [owner](const auto& s) { return s->owner == owner; });
  }
  void Clear() {
    for (auto& s : subscribers_) s->live = false;
    subscribers_.clear();
  }
  size_t size() const { return subscribers_.size(); }

  // Handlers added during a raise wait for the next one; handlers removed during it are skipped.
  void Raise(Args... args) {
    auto snapshot = subscribers_;
    for (auto& s : snapshot) {
      if (!s->live || !s->handler) continue;
      try {
        s->handler(args...);
      } catch (const std::exception& e) {
        Report(e.what());
      } catch (...) {
        Report("an exception of unknown type");
      }
    }
  }
  void operator()(Args... args) { Raise(args...); }

 private:
  struct Entry {
    const void* owner;
    Handler handler;
    bool live;
  };
  void Report(const char* what) const {
    LogError("Exception in an event handler" + (name_.empty() ? std::string() : " of " + name_) + ": " + what);
  }
  std::vector<std::shared_ptr<Entry>> subscribers_;
  std::string name_;
};

}  // namespace engine
