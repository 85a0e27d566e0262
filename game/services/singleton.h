#pragma once
// Singleton bases for behaviours that exactly one object should carry. Instance() finds or creates
// the object; the creation step (Awake) decides who is registered. Derived classes that override
// Awake call the base's first.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/time/time.h"
#include "game/publish.h"

namespace VoloSDK::Singleton {

namespace detail {
// The registered object if it is live; otherwise a loaded one found by type, else a new object
// carrying a T (whose creation step runs before this returns).
template <class T>
T* FindOrCreate(engine::Ref<T>& registered) {
  if (registered) return registered.get();
  if (T* found = engine::FindObjectOfType<T>()) {
    registered = found;
    return found;
  }
  engine::World* world = engine::World::Current();
  if (!world) return nullptr;
  T* created = world->CreateObject()->template AddComponent<T>();
  registered = created;
  return created;
}
}  // namespace detail

// Lives with its scene; the most recently created object is the registered one.
template <class T>
class Kiva_Singleton : public engine::Behaviour {
 public:
  static T* Instance() { return detail::FindOrCreate(_instance); }

  void Awake() override { _instance = static_cast<T*>(this); }

 protected:
  static inline engine::Ref<T> _instance;
};

// Survives scene loads; the first object keeps the registration and later ones remove themselves.
template <class T>
class Kiva_PersistentSingleton : public engine::Behaviour {
 public:
  static T* Instance() { return detail::FindOrCreate(_instance); }

  void Awake() override {
    if (Spanfolk::PublishOrLeave(*static_cast<T*>(this), _instance)) engine::DontDestroyOnLoad(&gameObject());
  }

 protected:
  static inline engine::Ref<T> _instance;
};

// Survives scene loads; the newest object wins and removes every older one.
template <class T>
class Kiva_PersistentHumbleSingleton : public engine::Behaviour {
 public:
  float InitializationTime = 0;

  static T* Instance() { return detail::FindOrCreate(_instance); }

  void Awake() override {
    T* self = static_cast<T*>(this);
    InitializationTime = engine::Time::time();
    engine::DontDestroyOnLoad(&gameObject());
    for (T* other : engine::FindObjectsOfType<T>(/*includeInactive=*/true))
      if (other != self && other->InitializationTime < InitializationTime) engine::Destroy(&other->gameObject());
    if (!_instance) _instance = self;
  }

 protected:
  static inline engine::Ref<T> _instance;
};

}  // namespace VoloSDK::Singleton
