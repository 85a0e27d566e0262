// The road ripple over the test stage's road pieces and the highlight pulse following the placement
// manager's obstacle flag.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/gameplay/bridge_test_util.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/highlight_effect.h"
#include "game/gameplay/road_effect.h"
#include "test_support.h"

namespace {

using Spanfolk::Gameplay::DraggingManager;
using Spanfolk::Gameplay::HighlightEffect;
using Spanfolk::Gameplay::RoadEffect;

class RoadRipple : public test_support::DataFolderTest {
 protected:
  void SetUp() override {
    stage = bridge_test::SpawnStage(w);
    ASSERT_NE(stage, nullptr);
    bridge_test::PublishController(w, stage);
    // Placed right, left, middle: the ripple goes by x, not by placing order.
    for (float x : {4.0f, 0.0f, 2.0f}) pieces.push_back(bridge_test::Place(w, *stage, "RoadHorizontal", {x, 0}));
    effect = w.CreateObject("Effect")->AddComponent<RoadEffect>();
    bridge_test::Steps(w, 1);
  }
  // Lift of each body above its piece, left to right.
  std::vector<float> Lifts(std::vector<int> order = {1, 2, 0}) {
    std::vector<float> out;
    for (int i : order) {
      engine::Transform* body = pieces[i]->transform().Find("Body");
      out.push_back(body->position().y - pieces[i]->transform().position().y);
    }
    return out;
  }

  engine::World w;
  Spanfolk::Gameplay::BridgeController* stage = nullptr;
  std::vector<Spanfolk::Gameplay::BuildObjects::BuildObject*> pieces;
  RoadEffect* effect = nullptr;
};

TEST_F(RoadRipple, BodiesBobLeftToRightAFifthOfASecondApart) {
  effect->StartRoadEffect();
  ASSERT_EQ(effect->allRoadItem.size(), 3u);
  EXPECT_FLOAT_EQ(effect->allRoadItem[0].xPos, pieces[1]->transform().position().x);
  // Game time at which each body (left to right) first starts to rise and first reaches the top.
  std::vector<float> rose(3, -1), top(3, -1);
  for (int f = 1; f <= 40; ++f) {
    w.Step(0.02f);
    const std::vector<float> l = Lifts();
    for (int i = 0; i < 3; ++i) {
      if (rose[i] < 0 && l[i] > 1e-4f) rose[i] = f * 0.02f;
      if (top[i] < 0 && l[i] > 0.149f) top[i] = f * 0.02f;
    }
  }
  for (int i = 0; i < 3; ++i) ASSERT_GT(top[i], 0) << i;
  EXPECT_NEAR(rose[1] - rose[0], 0.2f, 0.021f);
  EXPECT_NEAR(rose[2] - rose[1], 0.2f, 0.021f);
  EXPECT_NEAR(top[0] - rose[0], 0.2f, 0.041f);
  bridge_test::Steps(w, 30);
  for (float lift : Lifts()) EXPECT_NEAR(lift, 0, 1e-4f);
}

TEST_F(RoadRipple, ANewRippleFirstPutsEveryBodyBackAndARemovedPieceIsSkipped) {
  effect->StartRoadEffect();
  bridge_test::Steps(w, 18);  // mid-ripple: two bodies off their pieces
  std::vector<float> l = Lifts();
  ASSERT_GT(l[0] + l[1], 0.05f);
  effect->StartRoadEffect();
  for (float lift : Lifts()) EXPECT_FLOAT_EQ(lift, 0);

  engine::Destroy(&pieces[0]->gameObject());  // the rightmost, whose turn comes last
  bridge_test::Steps(w, 60);
  l = Lifts({1, 2});
  EXPECT_NEAR(l[0], 0, 1e-4f);
  EXPECT_NEAR(l[1], 0, 1e-4f);

  effect->StartRoadEffect();
  EXPECT_EQ(effect->allRoadItem.size(), 2u);
}

TEST(HighlightPulse, TurnsRedWithinAFrameOfTheObstacleFlagAndWhiteWhenItClears) {
  test_support::TempDataFolder data;
  engine::World w;
  auto* dm = w.CreateObject("DraggingManager")->AddComponent<DraggingManager>();
  auto* obj = w.CreateObject("Highlight");
  auto* sprite = obj->AddComponent<engine::SpriteRenderer>();
  auto* hl = obj->AddComponent<HighlightEffect>();
  bridge_test::Steps(w, 1);
  EXPECT_EQ(hl->colorFirst, glm::vec4(1, 1, 1, 1));
  bridge_test::Steps(w, 25);  // half a pulse: towards the darker white
  EXPECT_LT(sprite->color.r, 0.5f);
  EXPECT_FLOAT_EQ(sprite->color.g, sprite->color.r);

  // Within the frame the flag is seen: the red pair from its first colour (the new tween may have
  // taken its first step already).
  auto red = [&] { return sprite->color.r > 0.9f && sprite->color.g == 0 && sprite->color.b == 0; };
  auto white = [&] { return sprite->color.r > 0.9f && sprite->color.g == sprite->color.r && sprite->color.b == sprite->color.r; };
  dm->isObstacle = true;
  w.Step(0.02f);
  EXPECT_TRUE(red()) << sprite->color.r << " " << sprite->color.g;
  bridge_test::Steps(w, 25);  // towards the darker red
  EXPECT_LT(sprite->color.r, 0.6f);
  EXPECT_EQ(sprite->color.g, 0);

  dm->isObstacle = false;
  w.Step(0.02f);
  EXPECT_TRUE(white()) << sprite->color.r << " " << sprite->color.g;

  obj->SetActive(false);  // disabled: no further half-pulses start
  bridge_test::Steps(w, 30);
  const glm::vec4 held = sprite->color;
  bridge_test::Steps(w, 50);
  EXPECT_EQ(sprite->color, held);
}

}  // namespace
