// A portal pair carrying the real hero: when he is taken, how long he is gone, where he comes out, and
// when the ground holds him.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/bridge_test_util.h"
#include "game/gameplay/buildobjects/portal.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/gameplay_controller.h"
#include "test_support.h"

namespace {

using Kind = engine::SoundRecord::Kind;
using Spanfolk::Gameplay::AudioManager;
using Spanfolk::Gameplay::SoundID;
using Spanfolk::Gameplay::BuildObjects::Portal;
using Spanfolk::Gameplay::Character::CharacterController;

// Drives a hero through a portal pair step by step and watches his object, the recorded sounds and
// the ignored collision between layers 10 and 11, which this helper reads. PortalTest builds its
// scene by hand and follows entry, transit, exit and restart; a separate test leaves the out-gate
// unset. PortalStage plays level 6 through a HeadlessPlayer, where placed and removed roads open
// and lock the gates. The last part compares drawn sizes in levels 5 and 6 at a phone's
// resolution. The layer pair and the screen size are reached through static calls, so they are not
// tied to a fixture's members.
bool GroundIgnored() { return engine::Physics2D::GetIgnoreLayerCollision(10, 11); }

// A deck of bridge pieces (layer 8) up to x 4 with the in-gate at x 2, solid ground (layer 10) from x 6
// with the out-gate at x 10; both tops at y 0.
class PortalTest : public test_support::DataFolderTest {
 protected:
  // The gates, the portal and the sounds are all in place before the hero is created and the first
  // step runs, since start code runs within the steps.
  void SetUp() override {
    auto* deck = w.CreateObject("Deck");
    deck->SetLayer(8);
    deck->transform().SetPosition({-0.5f, -0.5f, 0});
    // Centred on x -0.5 and 9 wide, the deck runs from -5 to 4; centred on y -0.5 and 1 high, its
    // top is at 0.
    deck->AddComponent<engine::BoxCollider2D>()->SetSize({9, 1});
    auto* ground = w.CreateObject("Ground");
    ground->SetLayer(10);
    ground->transform().SetPosition({13, -0.5f, 0});
    // 13 minus and plus 7 gives 6 to 20, which leaves a gap from 4 to 6 that the hero can cross
    // only by portal.
    ground->AddComponent<engine::BoxCollider2D>()->SetSize({14, 1});
    auto* audioObj = w.CreateObject("Audio");
    auto* audio = audioObj->AddComponent<AudioManager>();
    // Each sound gets a single clip with its own name, so Played can count entries and exits
    // apart.
    audio->audioSounds[SoundID::PORTAL_IN].audioClips = {"Sounds/In"};
    audio->audioSounds[SoundID::PORTAL_OUT].audioClips = {"Sounds/Out"};

    gateOut = w.CreateObject("GateOut");
    gateOut->transform().SetPosition({10, 0, 0});
    gateIn = w.CreateObject("GateIn");
    gateIn->transform().SetPosition({2, 0, 0});
    portal = gateIn->AddComponent<Portal>();
    // Must be set before the first step: a portal that starts without an out-gate logs an error
    // and stays shut.
    portal->portalOut = gateOut;

    engine::SceneObject* obj = w.Instantiate(*engine::Resources::Load("Character/Hero"), {-2, 0, 0}, {0, 0, 0});
    hero = obj->GetComponent<CharacterController>();
    // Lets the start code run and the hero settle on the deck before a test moves him.
    bridge_test::Steps(w, 10);
  }
  engine::RecordingAudioBackend& Rec() { return *w.GetSystem<engine::AudioSystem>().recording(); }
  size_t Played(const char* clip) { return Rec().Of(Kind::OneShot, clip).size(); }
  // Steps until the hero's object is inactive; the x he had on the last step he was seen.
  float StepUntilGone(int maxSteps = 400) {
    float lastX = hero->transform().position().x;
    // The limit of 400 steps is 8 s. Running out of steps looks the same to the caller as the hero
    // vanishing, so callers have to check activeSelf themselves.
    for (int i = 0; i < maxSteps && hero->gameObject().activeSelf(); ++i) {
      // Read before stepping, so the result is his position before the step that took him, not
      // after it.
      lastX = hero->transform().position().x;
      w.Step(0.02f);
    }
    return lastX;
  }

  // Owns the objects behind the raw pointers below; none of them may be used once the world or its
  // object is gone.
  engine::World w;
  engine::SceneObject* gateIn = nullptr;
  engine::SceneObject* gateOut = nullptr;
  Portal* portal = nullptr;
  CharacterController* hero = nullptr;
};

TEST_F(PortalTest, GatesGetTriggersAndLockedPictures) {
  // SetUp adds no collider to either gate, so both capsules come from the portal's own start code.
  auto* in = gateIn->GetComponent<engine::CapsuleCollider2D>();
  auto* out = gateOut->GetComponent<engine::CapsuleCollider2D>();
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  for (auto* c : {in, out}) {
    EXPECT_TRUE(c->isTrigger());
    EXPECT_FLOAT_EQ(c->offset().y, 2.023556f);
    EXPECT_FLOAT_EQ(c->size().x, 1.864324f);
  }
  EXPECT_NE(gateOut->GetComponent<PortalOut>(), nullptr);
  ASSERT_TRUE(portal->sprRenderGateIn && portal->sprRenderGateOut);
  EXPECT_EQ(portal->sprRenderGateIn->sprite, "Portal/Portal_lock");
  EXPECT_EQ(portal->sprRenderGateOut->sprite, "Portal/Portal_lock");
  EXPECT_EQ(portal->sprRenderGateIn->transform().localPosition(), glm::vec3(0, 2, 0));
  // The argument stands for locked, so false brings up the open pictures.
  portal->ChangeGateColor(false);
  EXPECT_EQ(portal->sprRenderGateIn->sprite, "Portal/Portal_in");
  EXPECT_EQ(portal->sprRenderGateOut->sprite, "Portal/Portal_out");
}

TEST_F(PortalTest, HeroLeftOfThePortalIsNotTakenThenTakenOnceOnThePassingStep) {
  hero->transform().SetPosition({1.6f, 0, 0});  // inside the in-gate, left of its x
  // 25 steps of 0.02 s, half a second inside the trigger: touching the gate alone does not take
  // him, he has to pass its x.
  bridge_test::Steps(w, 25);
  EXPECT_TRUE(hero->gameObject().activeSelf());
  EXPECT_FALSE(portal->isTransporting);
  EXPECT_TRUE(GroundIgnored());  // he is in the gate

  // Sets him walking; until this call he stands where he was put.
  hero->OnStart();
  const float lastSeen = StepUntilGone();
  ASSERT_FALSE(hero->gameObject().activeSelf());
  EXPECT_LE(lastSeen, 2.0f);  // taken on the step that carried him past x 2
  EXPECT_TRUE(portal->isTransporting);
  EXPECT_EQ(Played("Sounds/In"), 1u);

  bridge_test::Steps(w, 38);  // 0.76 s
  EXPECT_FALSE(hero->gameObject().activeSelf());
  EXPECT_EQ(Played("Sounds/Out"), 0u);
  // Brings the wait to 41 steps or 0.82 s, so he has to come back between 0.76 s and 0.82 s after
  // vanishing.
  bridge_test::Steps(w, 3);
  ASSERT_TRUE(hero->gameObject().activeSelf());
  EXPECT_EQ(Played("Sounds/Out"), 1u);
  EXPECT_TRUE(hero->isWalking);
  // The collider's centre 0.1 right of the out-gate and 0.05 + half its height up: his feet 0.05 above
  // the gate (walked on a step since).
  EXPECT_NEAR(hero->transform().position().x, 10.1f, 0.1f);
  EXPECT_NEAR(hero->transform().position().y, 0.05f, 0.03f);
  // He comes out inside the out-gate's trigger, so the ground stays ignored until he has left it.
  EXPECT_TRUE(GroundIgnored());

  // x 12.5 is 2.5 past the out-gate and so clear of its trigger; the 200 steps keep a stuck hero
  // from hanging the test.
  for (int i = 0; i < 200 && hero->transform().position().x < 12.5f; ++i) w.Step(0.02f);
  EXPECT_FALSE(GroundIgnored());  // he left the out-gate
  bridge_test::Steps(w, 30);
  EXPECT_NEAR(hero->transform().position().y, 0, 0.05f);  // the ground holds him again

  // Back through the in-gate: not taken a second time.
  hero->transform().SetPosition({1.5f, 0, 0});
  // 1.2 s is enough to walk from 1.5 past the gate at x 2. Being taken again would leave him
  // inactive or far to the right with a second entry sound.
  bridge_test::Steps(w, 60);
  EXPECT_TRUE(hero->gameObject().activeSelf());
  EXPECT_GT(hero->transform().position().x, 2.5f);
  EXPECT_EQ(Played("Sounds/In"), 1u);
}

TEST_F(PortalTest, RestartGivesTheGroundBackToAHeroLostInTransit) {
  hero->transform().SetPosition({1.6f, 0, 0});
  bridge_test::Steps(w, 3);
  ASSERT_TRUE(GroundIgnored());
  // Raised while he is still inside the gate. The portal has to undo the ignored layers within the
  // event itself, as no step runs before the check.
  CharacterController::Restart.Raise();
  EXPECT_FALSE(GroundIgnored());
}

TEST(PortalBadInput, MissingOutGateIsOneErrorLineAndThePortalStaysShut) {
  // This test does not use the fixture, so it sets up its own data folder, before the world that
  // loads from it.
  test_support::TempDataFolder data;
  engine::World w;
  auto* deck = w.CreateObject("Deck");
  deck->SetLayer(8);
  deck->transform().SetPosition({0, -0.5f, 0});
  // One deck from x -10 to 10 with no gap, so a hero who is not taken can simply walk past the
  // gate.
  deck->AddComponent<engine::BoxCollider2D>()->SetSize({20, 1});
  // Opened before the portal exists, so an error from its creation or its start is caught as well.
  engine::LogCapture log;
  auto* gate = w.CreateObject("GateIn");
  gate->transform().SetPosition({2, 0, 0});
  gate->AddComponent<engine::CapsuleCollider2D>();
  // portalOut is deliberately left null here.
  auto* portal = gate->AddComponent<Portal>();
  engine::SceneObject* obj = w.Instantiate(*engine::Resources::Load("Character/Hero"), {1, 0, 0}, {0, 0, 0});
  auto* hero = obj->GetComponent<CharacterController>();
  bridge_test::Steps(w, 5);
  hero->OnStart();
  // 2 s of walking, in which he has to get from x 1 to beyond 3, a full unit past the gate.
  bridge_test::Steps(w, 100);
  EXPECT_TRUE(obj->activeSelf());
  EXPECT_GT(obj->transform().position().x, 3);
  EXPECT_FALSE(portal->isTransporting);
  EXPECT_FALSE(GroundIgnored());
  size_t errors = 0;
  for (auto& e : log.entries()) errors += e.type == engine::LogType::Error;
  // Exactly one after more than a hundred steps, with the hero walking through the trigger: the
  // error is logged once, not on each step or contact.
  EXPECT_EQ(errors, 1u) << log.Joined();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "no out-gate")) << log.Joined();
}

}  // namespace

// ---------------------------------------------------------------- the portal stage of level 6

namespace {

class PortalStage : public test_support::DataFolderTest {
 protected:
  void Build(std::vector<Spanfolk::Gameplay::Development::PiecePlacement> pieces) {
    Spanfolk::Gameplay::Development::StageSolution s;
    s.pieces = std::move(pieces);
    Spanfolk::Gameplay::Development::StageResult r;
    std::string error;
    // A failed ASSERT returns from this helper only; the calling test carries on with its own
    // checks.
    ASSERT_TRUE(player.PlaceStage(0, s, r, error)) << error;
  }
  // Declared before the player, which is built on it, and so destroyed after it.
  engine::World world{std::make_unique<engine::ManualClock>()};
  Spanfolk::Gameplay::Development::HeadlessPlayer player{world};
};

TEST_F(PortalStage, GatesOpenOnlyWhileEveryBankPairIsJoinedAndTheHeroCrossesThroughThem) {
  using Spanfolk::Data::ObjectType;
  std::string error;
  ASSERT_TRUE(player.Begin(6, error)) << error;
  auto* stage = Spanfolk::Gameplay::GameplayController::Instance->currentBridgeController();
  ASSERT_EQ(stage->portals.size(), 1u);
  Portal* portal = stage->portals[0].get();
  // Gives the portal the frames it needs to create its renderers, which are read right after.
  for (int i = 0; i < 10; ++i) player.Frame();
  ASSERT_TRUE(portal->sprRenderGateIn);
  auto gate = [&] { return portal->sprRenderGateIn->sprite; };
  // A locked gate shows above it what opens it.
  auto hints = [&] {
    // Counts the hints really on screen, 0 to 2; one that was never created counts as hidden.
    return int(portal->lockHintIn && portal->lockHintIn->gameObject().activeInHierarchy()) +
           int(portal->lockHintOut && portal->lockHintOut->gameObject().activeInHierarchy());
  };
  EXPECT_EQ(gate(), "Portal/Portal_lock");
  EXPECT_EQ(hints(), 2);
  EXPECT_EQ(portal->lockHintIn->sprite, "Portal/Portal_hint");
  ASSERT_EQ(stage->portalPointsRenderer.size(), 2u);  // the anchors under the gates

  Build({{ObjectType::ROAD_HORIZONTAL, {0, 1}}});  // up to the in-gate only
  EXPECT_EQ(gate(), "Portal/Portal_lock");
  EXPECT_EQ(hints(), 2);
  // The second span, from x 4 to 8 beyond the portal, with a strut under its middle joint. Only
  // now is each pair of banks joined.
  Build({{ObjectType::ROAD_HORIZONTAL, {4, 1}}, {ObjectType::ROAD_HORIZONTAL, {6, 1}},
         {ObjectType::CONNECTION_VERTICAL, {6, 1}}});
  EXPECT_EQ(gate(), "Portal/Portal_in");
  EXPECT_EQ(hints(), 0);
  EXPECT_EQ(portal->sprRenderGateOut->sprite, "Portal/Portal_out");
  EXPECT_EQ(stage->portalPointsRenderer[0]->sprite, portal->spr_PortalOpenPoint);

  ASSERT_TRUE(player.PressStart());
  Spanfolk::Gameplay::Development::StageResult r;
  player.RunStage(0, r);
  EXPECT_EQ(r.outcome, "crossed");
  // Still true after he has crossed, so the flag tells that the portal has taken him, not that he
  // is in transit at the moment.
  EXPECT_TRUE(portal->isTransporting);
  EXPECT_FALSE(GroundIgnored());

  // Every later check: a plank taken away locks the gates again.
  for (auto& p : std::vector(stage->allBuiltObject))
    if (p && p->objectType == ObjectType::ROAD_HORIZONTAL && p->startPoint.x > 5) stage->RemoveBuildObject(*p);
  // With a plank missing one pair of banks is apart again, so the check has to fail and lock the
  // gates before their pictures are read.
  EXPECT_FALSE(stage->CheckRoad(false, false));
  EXPECT_EQ(gate(), "Portal/Portal_lock");
  EXPECT_EQ(hints(), 2);
  EXPECT_EQ(stage->portalPointsRenderer[0]->sprite, portal->spr_PortalLockPoint);
}

}  // namespace

// ---------------------------------------------------------------- level 6 at phone size

namespace {

// Pixels per world unit and the smallest anchor's drawn scale in pixels (its picture is the same on every
// level), for each stage of a level at 720 × 1280.
struct StageScale {
  float pixelsPerUnit = 0, anchorPixels = 0;
};

std::vector<StageScale> Scales(int level) {
  // Set before the world is created, so that everything built in it sees the phone's size.
  engine::Screen::SetSize(720, 1280);
  std::vector<StageScale> out;
  {
    test_support::TempDataFolder data;
    engine::World world{std::make_unique<engine::ManualClock>()};
    Spanfolk::Gameplay::Development::HeadlessPlayer player{world};
    std::string error;
    EXPECT_TRUE(player.Begin(level, error)) << error;
    for (int i = 0; i < 5; ++i) player.Frame();
    auto& gc = *Spanfolk::Gameplay::GameplayController::Instance;
    for (auto& stage : gc.BridgeStages) {
      if (!stage) continue;
      // The camera is fitted to one stage at a time, so its size has to be read before the loop
      // moves on.
      Spanfolk::Gameplay::CameraController::Instance->InitCamera(*stage);
      engine::Camera* cam = engine::Camera::main();
      StageScale s;
      // orthographicSize is half the visible height in world units: a size of 8 shows 16 units,
      // and 1280 / 16 gives 80 pixels each.
      s.pixelsPerUnit = engine::Screen::height() / (2 * cam->orthographicSize());
      s.anchorPixels = 1e9f;
      // lossyScale includes the scale of the parents and fabs allows for mirrored ones. At 80
      // pixels per unit, anchors scaled 0.5 and 0.4 give 40 and 32, and 32 is kept. A stage with
      // no active anchor keeps 1e9.
      for (auto* r : stage->gameObject().GetComponentsInChildren<engine::SpriteRenderer>())
        if (r->sprite == "Sprites/Anchor" && r->gameObject().activeInHierarchy())
          s.anchorPixels = std::min(s.anchorPixels, std::fabs(r->transform().lossyScale().x) * s.pixelsPerUnit);
      out.push_back(s);
    }
    // Shuts the world down while the player and the data folder still exist; both go at the end of
    // this block.
    world.Quit();
  }
  // The size would otherwise carry over into the tests that run after this one.
  engine::Screen::ResetSize();
  return out;
}

TEST(LevelSixLayout, CellsAndAnchorsAreAtLeastAsLargeAsLevelFivesOnAPhone) {
  const auto five = Scales(5), six = Scales(6);
  // With no stages the minimums below would stay at 1e9 and the comparison would mean nothing.
  ASSERT_FALSE(five.empty());
  ASSERT_EQ(six.size(), 1u);
  float cell = 1e9f, anchor = 1e9f;
  for (const StageScale& s : five) {
    // The bar is level five's smallest stage: with stages at 80 and 64 pixels per unit, level six
    // has to reach 64.
    cell = std::min(cell, s.pixelsPerUnit);
    anchor = std::min(anchor, s.anchorPixels);
  }
  EXPECT_GE(six[0].pixelsPerUnit, cell - 0.01f);
  EXPECT_GE(six[0].anchorPixels, anchor - 0.01f);
}

}  // namespace
