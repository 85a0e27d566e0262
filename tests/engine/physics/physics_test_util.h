#pragma once
// Small scene builders for the physics tests.
#include <string>

#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace physics_test {

inline engine::SceneObject* Box(engine::World& w, const std::string& name, glm::vec2 pos, glm::vec2 size,
                                engine::RigidbodyType2D type, float mass = 1, int layer = 0) {
  auto* obj = w.CreateObject(name);
  obj->SetLayer(layer);
  obj->transform().SetPosition({pos, 0});
  auto* rb = obj->AddComponent<engine::Rigidbody2D>();
  rb->SetBodyType(type);
  rb->SetMass(mass);
  obj->AddComponent<engine::BoxCollider2D>()->SetSize(size);
  return obj;
}

inline engine::SceneObject* Ground(engine::World& w, const std::string& name, glm::vec2 pos, glm::vec2 size,
                                   int layer = 0) {
  auto* obj = w.CreateObject(name);
  obj->SetLayer(layer);
  obj->transform().SetPosition({pos, 0});
  obj->AddComponent<engine::BoxCollider2D>()->SetSize(size);
  return obj;
}

// Runs whole fixed steps of 0.02 s.
inline void Steps(engine::World& w, int n) {
  for (int i = 0; i < n; ++i) w.Step(0.02f);
}

}  // namespace physics_test
