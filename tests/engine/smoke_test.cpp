/*
 * Checks that Find returns the very object CreateObject made.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"

TEST(World, CreatesAndFindsObjects) {
  engine::World world;
  auto* obj = world.CreateObject("Hero");
  EXPECT_EQ(world.Find("Hero"), obj);
}
