// Level, template and scene data that Box2D would assert on: refused with one error line, the rest
// of the world keeps working.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

namespace {

// Adds each comparison as 0 or 1, so warnings and plain messages don't count towards the one error
// a case may log.
size_t Errors(const LogCapture& log) {
  size_t n = 0;
  for (auto& e : log.entries()) n += e.type == LogType::Error;
  return n;
}

// Sums over the object and its children, because some cases put the bad collider on a child called
// Foot. A refused collider stays as a component but adds no fixture.
size_t FixtureCount(const SceneObject& obj) {
  size_t n = 0;
  for (auto* c : obj.GetComponentsInChildren<Collider2D>()) n += c->fixtures().size();
  return n;
}

}  // namespace

TEST(PhysicsHostileData, NonFiniteOrHugeValuesNeverReachBox2D) {
  const std::string body = R"({"type": "Rigidbody2D", "mass": 1})";
  const std::string box = R"({"type": "BoxCollider2D", "size": [1, 0.12]})";
  struct Case {
    const char* what;
    std::string node;
    bool bodyRefused;  // else only the colliders are
  };
  // The largest float is about 3.4e38, so 1e39 can't be held as a finite float, while 1e30 can but
  // is far too large for a simulation. Both kinds must be refused, whether they come from the node
  // itself, from a collider's shape or from a child's rotation or scale.
  const Case cases[] = {
      {"position", R"("position": [1e39, 0], "components": [)" + body + "," + box + "]", true},
      {"huge position", R"("position": [0, 1e30], "components": [)" + body + "," + box + "]", true},
      {"rotation", R"("rotation": [0, 0, 1e39], "components": [)" + body + "," + box + "]", true},
      {"box size", R"("components": [)" + body + R"(, {"type": "BoxCollider2D", "size": [1e39, 1]}])", false},
      {"huge box", R"("components": [)" + body + R"(, {"type": "BoxCollider2D", "size": [1e30, 1e30]}])", false},
      {"radius", R"("components": [)" + body + R"(, {"type": "CircleCollider2D", "radius": 1e39}])", false},
      {"offset", R"("components": [)" + body + R"(, {"type": "BoxCollider2D", "offset": [1e39, 0]}])", false},
      {"polygon",
       R"("components": [)" + body + R"(, {"type": "PolygonCollider2D", "points": [[0, 0], [1e39, 0], [0, 1]]}])",
       false},
      {"capsule", R"("components": [)" + body + R"(, {"type": "CapsuleCollider2D", "size": [0.5, 1e39]}])", false},
      {"collider angle",
       R"("components": [)" + body + R"(], "children": [{"name": "Foot", "rotation": [0, 0, 1e39], "components": [)" +
           box + "]}]",
       false},
      {"collider scale",
       R"("components": [)" + body + R"(], "children": [{"name": "Foot", "scale": [1e30, 1, 1], "components": [)" +
           box + "]}]",
       false},
      {"fixed collider", R"("position": [1e39, 0], "components": [)" + box + "]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    auto* ground = Ground(w, "Ground", {0, -1}, {10, 1});
    auto* fine = Box(w, "Fine", {0, 2}, {1, 1}, RigidbodyType2D::Dynamic);
    // The fragments leave out the outer braces, so they are wrapped here before parsing.
    json node = json::parse("{" + c.node + "}");
    node["name"] = "Piece";
    // Capturing starts before the template is built, so the count below covers building, copying
    // and all the steps together.
    LogCapture log;
    TreeBuilder builder(w, "test");
    SceneObject* tmpl = builder.Build(node, nullptr);
    builder.Finish();
    ASSERT_NE(tmpl, nullptr);
    SceneObject* piece = w.Instantiate(*tmpl);
    ASSERT_NE(piece, nullptr);
    Steps(w, 60);
    // Exactly one error over 60 steps also shows that a refused value isn't reported again on each
    // step.
    EXPECT_EQ(Errors(log), 1u) << log.Joined();
    EXPECT_EQ(FixtureCount(*piece), 0u);
    // The "fixed collider" case has no Rigidbody2D, so the pointer is tested first.
    if (auto* rb = piece->GetComponent<Rigidbody2D>(); rb && c.bodyRefused) EXPECT_EQ(rb->body(), nullptr);
    // The rest of the world is untouched.
    EXPECT_EQ(FixtureCount(*ground), 1u);
    // The ground's top is at -1 + 0.5 = -0.5 and the box is 1 high, so it comes to rest with its
    // centre at 0. Falling 2 units takes about 0.64 s of the 1.2 s simulated.
    EXPECT_NEAR(fine->transform().position().y, 0.0f, 0.05f);
  }
}

TEST(PhysicsHostileData, MovesAndSettersOutOfRangeAreRefused) {
  World w;
  auto* piece = Box(w, "Piece", {0, 0}, {1, 1}, RigidbodyType2D::Dynamic);
  auto* rb = piece->GetComponent<Rigidbody2D>();
  auto* box = piece->GetComponent<BoxCollider2D>();
  LogCapture log;
  // Five bad calls follow, and each must log its own error and leave the earlier value in place,
  // which the getters below confirm for size and offset.
  box->SetSize({1e39f, 1});
  box->SetOffset({0, 1e39f});
  piece->AddComponent<CircleCollider2D>()->SetRadius(1e39f);
  rb->SetPosition({1e30f, 0});
  rb->SetDrag(1e39f);
  EXPECT_EQ(box->size(), glm::vec2(1, 1));
  EXPECT_EQ(box->offset(), glm::vec2(0));
  EXPECT_EQ(Errors(log), 5u) << log.Joined();
  log.Clear();
  // A transform moved where no body can go leaves the body where it was, said once.
  piece->transform().SetPosition({std::numeric_limits<float>::infinity(), 0, 0});
  // The transform stays infinite through all five steps, yet only one error is allowed.
  Steps(w, 5);
  EXPECT_EQ(Errors(log), 1u) << log.Joined();
  EXPECT_TRUE(std::isfinite(rb->body()->GetPosition().x));
  // A refused move must not cut the body off from its transform: the next finite position is taken
  // up again within one step. Gravity changes only y, so x can be compared closely.
  piece->transform().SetPosition({3, 0, 0});
  Steps(w, 1);
  EXPECT_NEAR(rb->position().x, 3.0f, 1e-4f);
}

TEST(PhysicsHostileData, ShapesFarFromTheirBodyKeepTheSetMass) {
  // A thin collider far from its body's origin: Box2D's own float mass sum loses the inertia.
  World w;
  auto* hero = w.CreateObject("Hero");
  auto* rb = hero->AddComponent<Rigidbody2D>();
  // The mass is set before there is any shape, and the collider added later must not replace it.
  rb->SetMass(40);
  // The foot has no Rigidbody2D of its own, so its collider belongs to the hero's body.
  auto* foot = w.CreateObject("Foot", &hero->transform());
  foot->transform().SetLocalPosition({3000, 0, 0});
  // About the body's origin the inertia is near 40 * 3000 * 3000 = 3.6e8, about the box's own
  // centre only 40 * (0.0001 + 0.0001) / 12, or 6.7e-4. A float's seven or so digits can't keep
  // the small one when it is found by subtracting large ones.
  foot->AddComponent<BoxCollider2D>()->SetSize({0.01f, 0.01f});
  EXPECT_FLOAT_EQ(rb->body()->GetMass(), 40.0f);
  Steps(w, 5);
  EXPECT_TRUE(std::isfinite(rb->position().y));
}
