#include <gtest/gtest.h>

#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

namespace {
// A column of unit boxes along x at 2, 4 and 6 on layers 3, 5 and 3, and a trigger at 8 on layer 5.
struct Row {
  World w;
  PhysicsWorld2D& p = w.GetSystem<PhysicsWorld2D>();
  Row() {
    Ground(w, "A3", {2, 0}, {1, 1}, 3);
    Ground(w, "B5", {4, 0}, {1, 1}, 5);
    Ground(w, "C3", {6, 0}, {1, 1}, 3);
    Ground(w, "T5", {8, 0}, {1, 1}, 5)->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
  }
  static std::string Name(Collider2D* c) { return c ? c->gameObject().name() : "none"; }
  static std::string Names(const std::vector<Collider2D*>& cs) {
    std::string s;
    for (auto* c : cs) s += Name(c) + " ";
    return s;
  }
};
constexpr int L3 = 1 << 3, L5 = 1 << 5;
}  // namespace

TEST(Queries, RayCastsRespectMasksAndOrderHitsByDistance) {
  Row r;
  struct Case {
    int mask;
    std::string first;
    float distance;
  };
  for (Case c : {Case{L3 | L5, "A3", 1.5f}, Case{L5, "B5", 3.5f}, Case{L3, "A3", 1.5f}, Case{1 << 7, "none", 0}}) {
    SCOPED_TRACE(c.mask);
    RaycastHit2D hit = r.p.Raycast({0, 0}, {1, 0}, 100, c.mask);
    EXPECT_EQ(Row::Name(hit.collider), c.first);
    if (hit) {
      EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
      EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    }
  }
  auto all = r.p.RaycastAll({0, 0}, {1, 0}, 100, L3 | L5);
  std::string order;
  for (auto& h : all) order += Row::Name(h.collider) + " ";
  EXPECT_EQ(order, "A3 B5 C3 T5 ");
  EXPECT_EQ(r.p.RaycastAll({0, 0}, {1, 0}, 3.0f, L3 | L5).size(), 1u);  // distance limits the ray
  r.p.SetQueriesHitTriggers(false);
  EXPECT_EQ(r.p.RaycastAll({0, 0}, {1, 0}, 100, L5).size(), 1u);
  // A ray that starts inside a collider hits it at once; a ray with no direction is a point test.
  EXPECT_EQ(Row::Name(r.p.Raycast({4, 0}, {1, 0}, 100, L3 | L5).collider), "B5");
  EXPECT_EQ(Row::Name(r.p.Raycast({6, 0.2f}, {0, 0}, 100, L3 | L5).collider), "C3");
  EXPECT_EQ(Row::Name(r.p.Raycast({5, 0}, {0, 0}, 100, L3 | L5).collider), "none");
}

TEST(Queries, CircleCastAndOverlapsRespectMasks) {
  Row r;
  // A circle of radius 0.5 moving right from x = 0 first touches A3 (face at 1.5) at distance 1.
  RaycastHit2D hit = r.p.CircleCast({0, 0}, 0.5f, {1, 0}, 100, L3 | L5);
  EXPECT_EQ(Row::Name(hit.collider), "A3");
  EXPECT_NEAR(hit.distance, 1.0f, 0.02f);
  EXPECT_NEAR(hit.point.x, 1.5f, 0.02f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);  // the face that was hit
  EXPECT_NEAR(hit.centroid.x, 1.0f, 0.02f);
  EXPECT_EQ(Row::Name(r.p.CircleCast({0, 0}, 0.5f, {1, 0}, 100, L5).collider), "B5");
  // Passing just above the row misses it; a bigger circle does not.
  EXPECT_FALSE(r.p.CircleCast({0, 1.2f}, 0.5f, {1, 0}, 100, L3 | L5));
  EXPECT_TRUE(r.p.CircleCast({0, 1.2f}, 0.8f, {1, 0}, 100, L3 | L5));
  // No direction: an overlap test at the start.
  EXPECT_EQ(r.p.CircleCastAll({5, 0}, 1.2f, {0, 0}, 0, L3 | L5).size(), 2u);

  EXPECT_EQ(Row::Names(r.p.OverlapCircleAll({5, 0}, 0.6f, L3 | L5)), "B5 C3 ");
  EXPECT_EQ(Row::Names(r.p.OverlapCircleAll({5, 0}, 0.6f, L3)), "C3 ");
  EXPECT_EQ(Row::Names(r.p.OverlapCircleAll({5, 0}, 0.4f, L3 | L5)), "");
  EXPECT_EQ(Row::Names(r.p.OverlapBoxAll({5, 0}, {3.2f, 0.1f}, 0, L3 | L5)), "B5 C3 ");
  EXPECT_EQ(Row::Names(r.p.OverlapBoxAll({5, 0}, {3.2f, 0.1f}, 90, L3 | L5)), "");  // turned upright
  EXPECT_EQ(Row::Name(r.p.OverlapPoint({8.4f, 0.4f}, L5)), "T5");
  EXPECT_EQ(Row::Name(r.p.OverlapPoint({8.4f, 0.4f}, L3)), "none");
  EXPECT_EQ(Row::Name(r.p.OverlapPoint({8.6f, 0}, L5)), "none");
}

TEST(Queries, SeeBodiesWhereTheirTransformsWereMoved) {
  World w;
  auto* box = Box(w, "Piece", {0, 0}, {1, 1}, RigidbodyType2D::Kinematic, 1, 8);
  Steps(w, 1);
  box->transform().SetPosition({20, 0, 0});
  EXPECT_EQ(Physics2D::OverlapPoint({20, 0}, 1 << 8), box->GetComponent<Collider2D>());
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}, 1 << 8), nullptr);
}

TEST(Queries, ShapesAreWhereTheirOutlinesAndScalesPutThem) {
  World w;
  auto& p = w.GetSystem<PhysicsWorld2D>();
  // An L: the notch at the top right is empty.
  auto* l = w.CreateObject("L");
  l->AddComponent<PolygonCollider2D>()->SetPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
  EXPECT_EQ(p.OverlapPoint({0.5f, 1.5f}), l->GetComponent<Collider2D>());
  EXPECT_EQ(p.OverlapPoint({1.5f, 0.5f}), l->GetComponent<Collider2D>());
  EXPECT_EQ(p.OverlapPoint({1.5f, 1.5f}), nullptr);
  // A line, hit from above and below.
  auto* edge = w.CreateObject("Edge");
  edge->transform().SetPosition({10, 0, 0});
  edge->AddComponent<EdgeCollider2D>()->SetPoints({{-1, 0}, {1, 0.5f}});
  EXPECT_NEAR(p.Raycast({10, 3}, {0, -1}).point.y, 0.25f, 1e-4f);
  EXPECT_FALSE(p.Raycast({10, -3}, {0, -1}));  // nothing below
  EXPECT_NEAR(p.Raycast({10, -3}, {0, 1}).point.y, 0.25f, 1e-4f);
  // A unit box on an object scaled by 2 and turned by 90 degrees, with an offset along its own x.
  auto* box = w.CreateObject("Box");
  box->transform().SetPosition({20, 0, 0});
  box->transform().SetLocalScale({2, 2, 1});
  box->transform().SetEulerAngles({0, 0, 90});
  auto* collider = box->AddComponent<BoxCollider2D>();
  collider->SetOffset({1, 0});
  EXPECT_EQ(p.OverlapPoint({20, 2.9f}), collider);
  EXPECT_EQ(p.OverlapPoint({20.9f, 2}), collider);
  EXPECT_EQ(p.OverlapPoint({20, 0.9f}), nullptr);
  EXPECT_EQ(p.OverlapPoint({21.1f, 2}), nullptr);
}
