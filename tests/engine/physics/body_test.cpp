#include <gtest/gtest.h>

#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

TEST(Rigidbody2D, FallsOntoStaticColliderAndWritesItsTransform) {
  World w;
  Ground(w, "Ground", {0, 0}, {10, 1});
  auto* box = Box(w, "Box", {0, 3}, {1, 1}, RigidbodyType2D::Dynamic);
  Steps(w, 150);
  EXPECT_NEAR(box->transform().position().y, 1.0f, 0.05f);
  EXPECT_NEAR(box->GetComponent<Rigidbody2D>()->velocity().y, 0.0f, 0.05f);
}
