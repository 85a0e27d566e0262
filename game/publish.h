#pragma once
// How a behaviour publishes itself in its static `Instance` at creation. A published object whose scene
// object is gone reads as absent, so the copy in the next scene publishes itself. The singleton bases
// of services/singleton.h are built on the same two steps.
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace Spanfolk {

// Publish: the first live object keeps the place; a later one stays, unpublished.
template <class T>
bool Publish(T& self, engine::Ref<T>& instance) {
  if (instance && instance.get() != &self) return false;
  instance = &self;
  return true;
}

// PublishOrLeave: as Publish, but a later object destroys its own scene object.
template <class T>
bool PublishOrLeave(T& self, engine::Ref<T>& instance) {
  if (Publish(self, instance)) return true;
  engine::Destroy(&self.gameObject());
  return false;
}

}  // namespace Spanfolk
