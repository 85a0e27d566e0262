// Digging the real destructible sand: a drag cuts its path and nothing beside it, a First stamp cuts
// only the sprite found solid under the point, an All stamp every sprite on its layers, and a bomb's
// blast leaves a crater.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/core/world.h"
#include "engine/platform/destructible_sprite.h"
#include "game/minigame/interact_manager.h"
#include "game/game_layers.h"
#include "game/minigame/stamping.h"
#include "minigame_test_util.h"
#include "test_support.h"

namespace {

using namespace minigame_test;
using Spanfolk::MiniGame::HitType;
using Spanfolk::MiniGame::InteractManager;
using Spanfolk::MiniGame::MapType;
using Spanfolk::GameLayers;
using Spanfolk::MiniGame::Stamping;

// The sprites here are built from two small SVGs, an opaque square as sand and a disc as stamp,
// and the results are read back as single alpha samples: 255 where the sand is whole, 0 where it
// is cut. SetUp writes the SVGs before any object needs them and hands the InteractManager its
// Stamping. A test then either drives the pointer and lets the manager stamp, or calls DoStamping
// directly and checks how many sprites it reports.
constexpr const char* kBlock =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">)"
    R"(<rect width="128" height="128" fill="#d9a860"/></svg>)";
constexpr const char* kDisc =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">)"
    R"(<circle cx="64" cy="64" r="64" fill="#000"/></svg>)";

class SandTest : public test_support::DataFolderTest {
 protected:
  void SetUp() override {
    assets.Write("Minigame/TestSand.svg", kBlock);
    assets.Write("Minigame/TestStamp.svg", kDisc);
    assets.Write("Minigame/Sprites/SandStamp.svg", kDisc);  // the blasts' stamp
    MakeCamera(w);
    engine::SceneObject* obj = w.CreateObject("InteractManager");
    interact = obj->AddComponent<InteractManager>();
    stamp = obj->AddComponent<Stamping>();
    stamp->Shape = "Minigame/TestStamp";
    stamp->Size = {0.9f, 0.9f};
    stamp->Layers = GameLayers::Mask(GameLayers::kSand);
    interact->stamp = stamp;
    interact->mapType = MapType::DESTROY_SAND;
  }
  // The object stays inactive while the component is added and filled in, so it wakes with its
  // sprite, size and resolution already set.
  engine::DestructibleSprite* Sand(glm::vec2 at, glm::vec2 size, int layer = GameLayers::kSand) {
    engine::SceneObject* obj = w.CreateObject("Sand");
    obj->SetLayer(layer);
    obj->transform().SetPosition(glm::vec3(at, 0));
    obj->SetActive(false);
    auto* sand = obj->AddComponent<engine::DestructibleSprite>();
    sand->sprite = "Minigame/TestSand";
    sand->size = size;
    sand->pixelsPerUnit = 16;
    obj->SetActive(true);
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(sand->hasMask());
    return sand;
  }

  // Declared before the world and so destroyed after it: the world's objects go while the linked
  // assets root is still set.
  LinkedAssets assets;
  Network network{true};
  engine::World w{std::make_unique<engine::ManualClock>()};
  InteractManager* interact = nullptr;
  Stamping* stamp = nullptr;
};

TEST_F(SandTest, ADragCutsAChannelAlongItsPathAndNothingBesideIt) {
  engine::DestructibleSprite* sand = Sand({0, 0}, {8, 4});
  w.Step(kFrame);
  ASSERT_EQ(sand->SampleAlpha({0, 0}), 255);
  PressAt(w, {-3, 0});
  w.Step(kFrame);
  // The bound is 3.01 because repeated adding of 0.2f drifts, and the last move has to reach x 3,
  // where the channel is sampled.
  for (float x = -2.8f; x <= 3.01f; x += 0.2f) {
    MoveTo(w, {x, 0});
    w.Step(kFrame);
  }
  In(w).Release();
  w.Step(kFrame);
  for (float x : {-3.0f, -1.5f, 0.0f, 1.7f, 3.0f}) EXPECT_EQ(sand->SampleAlpha({x, 0}), 0) << "at x " << x;
  for (float x : {-3.0f, 0.0f, 3.0f}) {
    EXPECT_EQ(sand->SampleAlpha({x, 1.2f}), 255) << "above the path at x " << x;
    EXPECT_EQ(sand->SampleAlpha({x, -1.2f}), 255) << "below the path at x " << x;
  }
  // A loose lower bound, so the spacing of stamps may change. Over the 6 units of path, more than
  // 15 stamps lie on average no more than about 0.4 apart, closer than the 0.9 stamp size.
  EXPECT_GT(stamp->stampsMade, 15);
  EXPECT_EQ(stamp->stampsThatCut, stamp->stampsMade);
}

TEST_F(SandTest, AllStampsEverySpriteOnItsLayersFirstOnlyTheOneSolidUnderThePoint) {
  engine::DestructibleSprite* back = Sand({0, 0}, {4, 4});
  engine::DestructibleSprite* front = Sand({0, 0}, {4, 4});
  engine::DestructibleSprite* other = Sand({0, 0}, {4, 4}, 0);  // not on the sand layer
  w.Step(kFrame);

  EXPECT_EQ(stamp->DoStamping({-1, 0}), 2);
  EXPECT_EQ(back->SampleAlpha({-1, 0}), 0);
  EXPECT_EQ(front->SampleAlpha({-1, 0}), 0);
  EXPECT_EQ(other->SampleAlpha({-1, 0}), 255);

  stamp->Hit = HitType::First;
  EXPECT_EQ(stamp->DoStamping({1, 0}), 1);
  int cut = 0;
  // Counted over the overlapping sprites, since the test does not fix which one First picks.
  for (auto* s : {back, front, other}) cut += s->SampleAlpha({1, 0}) == 0;
  EXPECT_EQ(cut, 1);
  // Where every sprite is already cut open, First finds nothing to stamp.
  back->Paint(engine::PaintMode::Cut, "Minigame/TestStamp", {{-1, 1.5f}, {0.9f, 0.9f}, 0});
  front->Paint(engine::PaintMode::Cut, "Minigame/TestStamp", {{-1, 1.5f}, {0.9f, 0.9f}, 0});
  other->Paint(engine::PaintMode::Cut, "Minigame/TestStamp", {{-1, 1.5f}, {0.9f, 0.9f}, 0});
  EXPECT_EQ(stamp->DoStamping({-1, 1.5f}), 0);
}

TEST_F(SandTest, ABombsBlastLeavesACraterInTheSand) {
  engine::DestructibleSprite* sand = Sand({0, 0}, {8, 6});
  // The bomb is the shipped item, but its blast cuts with the disc that SetUp wrote, so the
  // samples below do not depend on the shipped stamp's shape.
  engine::SceneObject* bomb = w.Instantiate(*engine::Resources::Load("Minigame/Items/Bomb"), glm::vec3(0, 0, 0), {});
  ASSERT_NE(bomb, nullptr);
  w.Step(kFrame);
  PressAt(w, {0, 0});
  In(w).Release();
  w.Step(kFrame);
  Seconds(w, 0.7f);
  // The crater's edge must fall between 1.2 and 2.5 from the bomb.
  EXPECT_EQ(sand->SampleAlpha({1.2f, 0}), 0);
  EXPECT_EQ(sand->SampleAlpha({0, -1.2f}), 0);
  EXPECT_EQ(sand->SampleAlpha({2.5f, 0}), 255);
}

TEST_F(SandTest, AStampThatCannotCutIsNamedOnceNotAtEveryHole) {
  engine::DestructibleSprite* sand = Sand({0, 0}, {4, 4});
  w.Step(kFrame);
  struct Case {
    const char* shape;
    glm::vec2 size;
    const char* says;
  };
  // All three cases use the same Stamping, so a new problem must be logged even though another was
  // logged before it.
  for (const Case& c : {Case{"", {1, 1}, "no stamp Shape"}, Case{"Minigame/NoSuchStamp", {1, 1}, "no sprite"},
                        Case{"Minigame/TestStamp", {0, 1}, "is not positive"}}) {
    SCOPED_TRACE(c.says);
    stamp->Shape = c.shape;
    stamp->Size = c.size;
    engine::LogCapture log;
    for (float x : {-1.0f, 0.0f, 1.0f}) EXPECT_EQ(stamp->DoStamping({x, 0}), 0);
    EXPECT_EQ(log.entries().size(), 1u) << log.Joined();
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.says)) << log.Joined();
  }
  EXPECT_EQ(sand->SampleAlpha({0, 0}), 255);
  stamp->Shape = "Minigame/TestStamp";
  stamp->Size = {1, 1};
  // A refused setup leaves no lasting mark: with a good shape and size the same component cuts
  // again.
  EXPECT_EQ(stamp->DoStamping({0, 0}), 1);
}

}  // namespace
