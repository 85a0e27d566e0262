/*
 * Builds simple objects for physics tests, advances their world and records what physics tells
 * them. A test usually creates its objects with Box and Ground, calls Steps, then reads positions
 * or a Recorder's entries. Recorder overrides the engine's notification methods and funnels the
 * collision and trigger ones through Add, while broken joints go to a list of their own.
 */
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

// Has no Rigidbody2D, so its collider stays fixed in the world and nothing pushes it.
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
  // For example, 50 steps simulate one second.
  for (int i = 0; i < n; ++i) w.Step(0.02f);
}

}  // namespace physics_test

namespace physics_test {

// Records every physics notification its object receives.
struct Recorder : engine::Behaviour {
  struct Entry {
    std::string what;
    std::string other;
    glm::vec2 normal{0};
  };
  // Names are stored as text, so an entry stays readable after the other object has been
  // destroyed.
  std::vector<Entry> log;
  // Compare these pointers only: a broken joint is removed at the end of its frame.
  std::vector<engine::Joint2D*> broken;

  void Add(const std::string& what, const engine::Collider2D& other, glm::vec2 normal = {}) {
    log.push_back({what, other.gameObject().name(), normal});
  }
  void OnTriggerEnter2D(engine::Collider2D& o) override { Add("TriggerEnter", o); }
  void OnTriggerStay2D(engine::Collider2D& o) override { Add("TriggerStay", o); }
  void OnTriggerExit2D(engine::Collider2D& o) override { Add("TriggerExit", o); }
  void OnCollisionEnter2D(const engine::Collision2D& c) override {
    // A collision may carry no contact points, and then the normal is recorded as zero instead of
    // reading contact 0.
    Add("CollisionEnter", *c.collider(), c.contactCount() ? c.GetContact(0).normal : glm::vec2(0));
  }
  void OnCollisionStay2D(const engine::Collision2D& c) override {
    Add("CollisionStay", *c.collider(), c.contactCount() ? c.GetContact(0).normal : glm::vec2(0));
  }
  void OnCollisionExit2D(const engine::Collision2D& c) override { Add("CollisionExit", *c.collider()); }
  void OnJointBreak2D(engine::Joint2D& j) override { broken.push_back(&j); }

  int Count(const std::string& what) const {
    int n = 0;
    for (auto& e : log) n += e.what == what;
    return n;
  }
  // Empties the log alone; joints gathered in broken stay.
  void Clear() { log.clear(); }
};

}  // namespace physics_test
