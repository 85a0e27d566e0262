/*
 * Checks that what a Transform caches (world matrix, its inverse, position, rotation, angles and
 * change stamp) follows changes made above it in the tree. The main test builds a chain, reads it
 * to fill the caches, changes it, and compares it link by link with a second chain that got the
 * same change without being read first. The other tests pin down when the change stamp may move,
 * how angles are wrapped, and what SetWorldPose2D leaves alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"

using namespace engine;

namespace {

// A chain root -> ... -> leaf with the same local values in every run, so that a chain whose caches
// were filled before a change can be compared with one built fresh after it.
struct Chain {
  // Ordered from root to leaf and owned by the World, so a Chain is good only while its World
  // lives; leaf() needs at least one entry.
  std::vector<SceneObject*> objects;
  Transform& at(size_t i) const { return objects[i]->transform(); }
  Transform& leaf() const { return objects.back()->transform(); }
};

// Link 2, for example, gets the local position (3, 1, 0). The root is stretched in x above the 30
// degree turn of link 1, which shears the matrices below it, so a wrong order of multiplication
// can show up in the comparison.
Chain MakeChain(World& world, size_t length) {
  Chain c;
  Transform* parent = nullptr;
  for (size_t i = 0; i < length; ++i) {
    SceneObject* o = world.CreateObject("n" + std::to_string(i), parent);
    Transform& t = o->transform();
    t.SetLocalPosition({1.0f + i, 0.5f * i, 0});
    t.SetLocalEulerAngles({0, 0, i == 1 ? 30.0f : 0.0f});
    t.SetLocalScale({i == 0 ? 2.0f : 1.0f, 1, 1});
    c.objects.push_back(o);
    parent = &t;
  }
  return c;
}

// Reads everything a transform caches.
void ReadAll(const Chain& c) {
  for (auto* o : c.objects) {
    const Transform& t = o->transform();
    (void)t.position();
    (void)t.eulerAngles();
    (void)t.rotation();
    (void)t.worldToLocalMatrix();
    (void)t.changeStamp();
  }
}

void ExpectSameWorld(const Transform& cached, const Transform& fresh, const std::string& what) {
  SCOPED_TRACE(what);
  const glm::mat4 a = cached.localToWorldMatrix(), b = fresh.localToWorldMatrix();
  const glm::mat4 ai = cached.worldToLocalMatrix(), bi = fresh.worldToLocalMatrix();
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(a[i][k], b[i][k], 1e-4) << i << "," << k;
      EXPECT_NEAR(ai[i][k], bi[i][k], 1e-4) << i << "," << k;
    }
  const glm::vec3 pa = cached.position(), pb = fresh.position();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(pa[i], pb[i], 1e-4);
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(glm::abs(glm::dot(cached.rotation(), fresh.rotation())), 1.0f, 1e-5);
  EXPECT_NEAR(cached.eulerAngles().z, fresh.eulerAngles().z, 1e-3);
}

class TransformTest : public ::testing::Test {
 protected:
  World world{std::make_unique<ManualClock>()};
};

// Every way of moving a part of the tree reaches what the transforms below have cached, however
// deep (the chains are longer than the walks' fixed-size buffers).
TEST_F(TransformTest, CachedValuesFollowEveryChangeAbove) {
  struct Case {
    const char* name;
    size_t length;
    // A function rather than a value, so the same change can be applied to both chains.
    std::function<void(World&, const Chain&)> change;
  };
  const std::vector<Case> cases = {
      {"root moved", 4, [](World&, const Chain& c) { c.at(0).SetLocalPosition({-3, 7, 1}); }},
      {"middle turned", 4, [](World&, const Chain& c) { c.at(1).SetLocalEulerAngles({0, 0, -75}); }},
      {"middle turned out of the plane", 4, [](World&, const Chain& c) { c.at(1).SetLocalEulerAngles({20, 0, 5}); }},
      {"root scaled", 4, [](World&, const Chain& c) { c.at(0).SetLocalScale({1, 3, 1}); }},
      {"rotate", 4, [](World&, const Chain& c) { c.at(2).Rotate({0, 0, 12}); }},
      {"world position set", 4, [](World&, const Chain& c) { c.at(2).SetPosition({4, 4, 0}); }},
      {"world angles set", 4, [](World&, const Chain& c) { c.at(2).SetEulerAngles({0, 0, 100}); }},
      {"2D pose write", 4, [](World&, const Chain& c) { c.at(2).SetWorldPose2D({-2, 9}, 45, 1e-4f); }},
      {"reparented", 4,
       [](World& w, const Chain& c) {
         auto* other = w.CreateObject("other");
         other->transform().SetLocalPosition({10, -10, 0});
         other->transform().SetLocalEulerAngles({0, 0, 90});
         c.at(1).SetParent(&other->transform(), false);
       }},
      {"deep root moved", 40, [](World&, const Chain& c) { c.at(0).SetLocalPosition({5, 5, 5}); }},
      {"deep middle turned", 40, [](World&, const Chain& c) { c.at(20).SetLocalEulerAngles({0, 0, 33}); }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    World w{std::make_unique<ManualClock>()};
    Chain cached = MakeChain(w, tc.length);
    // Without this read no cache would hold an old value, and a missed invalidation would pass.
    ReadAll(cached);
    const uint64_t before = cached.leaf().changeStamp();
    tc.change(w, cached);
    Chain fresh = MakeChain(w, tc.length);
    // In the reparenting case this makes a second "other" object with the same pose, so the two
    // chains hang under separate but equal parents.
    tc.change(w, fresh);
    EXPECT_NE(cached.leaf().changeStamp(), before);
    for (size_t i = 0; i < tc.length; ++i) ExpectSameWorld(cached.at(i), fresh.at(i), "object " + std::to_string(i));
  }
}

TEST_F(TransformTest, StampChangesOnlyWhenSomethingAboveMoves) {
  Chain c = MakeChain(world, 3);
  // Only the leaf's stamp is ever asked for: the parents' moves must still reach it.
  const uint64_t s1 = c.leaf().changeStamp();
  EXPECT_EQ(c.leaf().changeStamp(), s1);
  c.at(0).SetLocalPosition({9, 9, 0});
  const uint64_t s2 = c.leaf().changeStamp();
  EXPECT_NE(s2, s1);
  // A second move with nothing but the leaf's stamp read in between: if the first had left the
  // root marked as changed, and marked transforms were skipped, this one would not reach the leaf.
  c.at(0).SetLocalPosition({8, 9, 0});
  const uint64_t s3 = c.leaf().changeStamp();
  EXPECT_NE(s3, s2);
  c.at(1).SetLocalEulerAngles({0, 0, 1});
  EXPECT_NE(c.leaf().changeStamp(), s3);

  // Writing the values already held moves nothing.
  const uint64_t s4 = c.leaf().changeStamp();
  for (size_t i = 0; i < 3; ++i) {
    c.at(i).SetLocalPosition(c.at(i).localPosition());
    c.at(i).SetLocalEulerAngles(c.at(i).localEulerAngles());
    c.at(i).SetLocalScale(c.at(i).localScale());
  }
  EXPECT_EQ(c.leaf().changeStamp(), s4);

  // A sibling's move is not this transform's.
  auto* sibling = world.CreateObject("sibling", &c.at(1));
  // The sibling hangs under link 1, the leaf's own parent, so its move touches nothing the leaf
  // depends on.
  sibling->transform().SetLocalPosition({3, 3, 3});
  EXPECT_EQ(c.leaf().changeStamp(), s4);
}

TEST_F(TransformTest, AnglesUnderUnturnedParentsReadAsForARoot) {
  auto* parent = world.CreateObject("parent");
  parent->transform().SetLocalPosition({4, 0, 0});
  auto* child = world.CreateObject("child", &parent->transform());
  struct Case {
    glm::vec3 local;
    float z;
  };
  // Angles come back in the range from 0 up to but not including 360: -90 + 360 = 270, 725 - 720 =
  // 5, and 360 gives 0.
  for (Case c : {Case{{0, 0, -90}, 270}, Case{{0, 0, 725}, 5}, Case{{0, 0, 360}, 0}, Case{{0, 0, 12.5f}, 12.5f}}) {
    child->transform().SetLocalEulerAngles(c.local);
    EXPECT_FLOAT_EQ(child->transform().eulerAngles().z, c.z) << c.local.z;
    parent->transform().SetLocalEulerAngles({0, 0, 0});
  }
  // Once the parent turns, the child's world angle includes it.
  child->transform().SetLocalEulerAngles({0, 0, 10});
  parent->transform().SetLocalEulerAngles({0, 0, 20});
  EXPECT_NEAR(child->transform().eulerAngles().z, 30, 1e-3);
  parent->transform().SetLocalEulerAngles({0, 0, 0});
  EXPECT_NEAR(child->transform().eulerAngles().z, 10, 1e-4);
}

TEST_F(TransformTest, PoseWriteKeepsDepthAndOtherAxesAndHonoursTheTolerance) {
  auto* parent = world.CreateObject("parent");
  parent->transform().SetLocalPosition({1, 2, 3});
  auto* child = world.CreateObject("child", &parent->transform());
  Transform& t = child->transform();
  t.SetLocalPosition({0, 0, -2});
  t.SetLocalEulerAngles({0, 0, 10});
  // The asked angle is 0.00005 away from the held 10, less than the tolerance of 0.0001, so only
  // the position is written. Depth is untouched: 3 from the parent plus -2 makes world z 1. The
  // result carries x, y and the angle, not a z position.
  glm::vec3 now = t.SetWorldPose2D({5, 6}, 10.00005f, 1e-4f);
  EXPECT_EQ(t.localEulerAngles().z, 10.0f);  // within the tolerance: the angle is left as it was
  EXPECT_FLOAT_EQ(t.position().z, 1.0f);
  EXPECT_FLOAT_EQ(now.x, 5);
  EXPECT_FLOAT_EQ(now.y, 6);
  EXPECT_FLOAT_EQ(now.z, 10);
  now = t.SetWorldPose2D({5, 6}, -30, 1e-4f);
  EXPECT_FLOAT_EQ(now.z, 330);
  EXPECT_FLOAT_EQ(t.eulerAngles().z, 330);

  // Under a turned parent the world angle is what is set.
  parent->transform().SetLocalEulerAngles({0, 0, 40});
  // With the parent at 40 the child needs a local angle of 60 to face 100 in the world.
  now = t.SetWorldPose2D({0, 0}, 100, 1e-4f);
  EXPECT_NEAR(t.eulerAngles().z, 100, 1e-3);
  EXPECT_NEAR(now.z, 100, 1e-3);
  EXPECT_NEAR(t.position().x, 0, 1e-5);
  EXPECT_NEAR(t.position().y, 0, 1e-5);
}

}  // namespace
