#pragma once
// A static event: raising it with no subscribers is a no-op. Subscribers are keyed by owner so a
// behaviour can add itself when enabled and remove itself when disabled.
#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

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
    for (auto& s : snapshot)
      if (s->live && s->handler) s->handler(args...);
  }
  void operator()(Args... args) { Raise(args...); }

 private:
  struct Entry {
    const void* owner;
    Handler handler;
    bool live;
  };
  std::vector<std::shared_ptr<Entry>> subscribers_;
};

}  // namespace engine
