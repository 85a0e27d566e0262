#pragma once
// Weak handles to scene objects and behaviours. A destroyed object reads as absent.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace engine {

struct LifeToken {
  bool alive = true;
};
using LifeTokenPtr = std::shared_ptr<LifeToken>;

// Base of everything a Ref can point at.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const LifeTokenPtr& lifeToken() const { return token_; }
  bool IsAlive() const { return token_->alive; }
  uint64_t GetInstanceID() const { return instanceId_; }

 protected:
  friend class World;
  void MarkDestroyed() { token_->alive = false; }

 private:
  LifeTokenPtr token_;
  uint64_t instanceId_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), token_(p ? p->lifeToken() : nullptr) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : ptr_(other.get()), token_(other.get() ? other.token() : nullptr) {}

  T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  const LifeTokenPtr& token() const { return token_; }
  void reset() {
    ptr_ = nullptr;
    token_.reset();
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  T* ptr_ = nullptr;
  LifeTokenPtr token_;
};

// True when the handle points at a live object; for raw pointers, true when non-null.
template <class T>
bool IsLive(const Ref<T>& r) {
  return static_cast<bool>(r);
}

}  // namespace engine
