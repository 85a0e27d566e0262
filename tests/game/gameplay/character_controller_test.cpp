#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/bridge_test_util.h"
#include "game/gameplay/character/alligator.h"
#include "game/gameplay/character/character_controller.h"
#include "test_support.h"

namespace {

using Kind = engine::SoundRecord::Kind;
using Spanfolk::Gameplay::AudioManager;
using Spanfolk::Gameplay::SoundID;
using Spanfolk::Gameplay::Character::Alligator;
using Spanfolk::Gameplay::Character::CharacterController;

bool OneOf(const std::string& name, const std::vector<std::string>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class WatchingAlligator : public Alligator {
 public:
  int calls = 0;
  void OnStart(engine::Transform&) override { ++calls; }
};

// The test stage (bank tops flush with the road at y 0.1, the gap from x -0.1 to 6.1), a floor deep in
// the gap, the real hero template and an audio manager with the hero's clips.
class CharacterControllerTest : public test_support::DataFolderTest {
 protected:
  void SetUp() override {
    stage = bridge_test::SpawnStage(w);
    ASSERT_NE(stage, nullptr);
    gc = bridge_test::PublishController(w, stage);
    auto* floor = w.CreateObject("Floor");
    floor->SetLayer(10);
    floor->transform().SetPosition({3, -6, 0});
    floor->AddComponent<engine::BoxCollider2D>()->SetSize({40, 1});
    auto* audioObj = w.CreateObject("Audio");
    audio = audioObj->AddComponent<AudioManager>();
    audio->audioSounds[SoundID::CHARACTER_SAD].audioClips = {"Sounds/Sad"};
    audio->audioSounds[SoundID::CHARACTER_FALL_SCREAM].audioClips = {"Sounds/Scream"};
  }
  CharacterController* SpawnHero(glm::vec2 at) {
    engine::SceneObject* tpl = engine::Resources::Load("Character/Hero");
    EXPECT_NE(tpl, nullptr);
    if (!tpl) return nullptr;
    engine::SceneObject* obj = w.Instantiate(*tpl, glm::vec3(at, 0), {0, 0, 0});
    EXPECT_EQ(obj->tag(), "Player");
    EXPECT_EQ(obj->layer(), 11);
    auto* hero = obj->GetComponent<CharacterController>();
    bridge_test::Steps(w, 10);  // started and standing
    return hero;
  }
  void Planks() {
    for (float x : {0.0f, 2.0f, 4.0f}) bridge_test::Place(w, *stage, "RoadHorizontal", {x, 0});
  }
  engine::RecordingAudioBackend& Rec() { return *w.GetSystem<engine::AudioSystem>().recording(); }

  engine::World w;
  Spanfolk::Gameplay::BridgeController* stage = nullptr;
  bridge_test::CountingController* gc = nullptr;
  AudioManager* audio = nullptr;
};

TEST_F(CharacterControllerTest, WalkingSpeedIsPerFixedStepWhateverTheFrameTime) {
  CharacterController* hero = SpawnHero({-4, 0.1f});
  ASSERT_NE(hero, nullptr);
  hero->OnStart();
  EXPECT_EQ(hero->currentAnimation, hero->walk);
  const float x0 = hero->transform().position().x;
  for (int i = 0; i < 10; ++i) w.Step(0.1f);  // five physics steps a frame
  // 2 units a second (less the ground's friction within each step), not speed x the frame's 0.1 s.
  EXPECT_NEAR(hero->rb->velocity().x, hero->speed * 0.02f, 0.1f);
  EXPECT_NEAR(hero->transform().position().x - x0, hero->speed * 0.02f * 1.0f, 0.1f);
  // The walk started at time scale 1.4 keeps it when asked for again at 1.
  hero->SetAnimation(hero->walk, true, 1);
  EXPECT_FLOAT_EQ(hero->anim->state().GetCurrent(0)->timeScale(), 1.4f);
}

TEST_F(CharacterControllerTest, FearOnPlanksWithTheCreakAtMostEvery2Point1Seconds) {
  Planks();
  audio->audioSounds[SoundID::BRIDGE_WALKING].audioClips = {"Sounds/Creak"};
  CharacterController* hero = SpawnHero({-1.5f, 0.1f});
  ASSERT_NE(hero, nullptr);
  hero->speed = 50;  // 1 unit a second: about 6.5 s on the planks
  hero->OnStart();
  bool feared = false;
  bool wasOnBridge = false;
  for (int i = 0; i < 400 && hero->transform().position().x < 6.5f; ++i) {
    w.Step(0.02f);
    if (hero->onBridge) {
      EXPECT_TRUE(hero->isFear);
    }
    // The first contact only marks the fear; the fearful walk starts with the contact's next step.
    if (hero->onBridge && wasOnBridge) {
      EXPECT_TRUE(OneOf(hero->currentAnimation, hero->walkFearHorizontal))
          << hero->currentAnimation << " at x " << hero->transform().position().x;
      feared = true;
    }
    wasOnBridge = hero->onBridge;
  }
  EXPECT_TRUE(feared);
  bridge_test::Steps(w, 25);  // well onto the far bank
  EXPECT_FALSE(hero->isFear);
  EXPECT_EQ(hero->currentAnimation, hero->walk);
  auto creaks = Rec().Of(Kind::Play, "Sounds/Creak");
  ASSERT_GE(creaks.size(), 2u);
  for (size_t i = 1; i < creaks.size(); ++i) EXPECT_GT(creaks[i].time - creaks[i - 1].time, 2.1);
  EXPECT_LE(creaks.size(), 3u);
}

TEST_F(CharacterControllerTest, BreakWithGroundUnderTheHeroLeavesHimSadOnTheBank) {
  Planks();
  CharacterController* hero = SpawnHero({-1.5f, 0.1f});
  ASSERT_NE(hero, nullptr);
  Rec().Clear();
  hero->onBridge = true;  // last touched a piece, but the ray down meets the bank first
  hero->CharacterDie();
  EXPECT_FALSE(hero->isFalling);
  EXPECT_FALSE(hero->onBridge);
  EXPECT_EQ(hero->currentAnimation, hero->sad);
  EXPECT_FALSE(hero->rb->isKinematic());
  auto sad = Rec().Of(Kind::Play, "Sounds/Sad");
  ASSERT_EQ(sad.size(), 1u);
  EXPECT_EQ(sad[0].source, audio->playerAudio->GetInstanceID());
  bridge_test::Steps(w, 150);
  EXPECT_NEAR(hero->transform().position().y, 0.1f, 0.05f);
  EXPECT_TRUE(hero->gameObject().activeSelf());
  EXPECT_TRUE(Rec().Of(Kind::OneShot, "Sounds/Scream").empty());
}

TEST_F(CharacterControllerTest, BreakOnTheBridgeFreezesHimUntilTheFallEventThenRagdollOnLanding) {
  Planks();
  CharacterController* hero = SpawnHero({3, 0.1f});
  ASSERT_NE(hero, nullptr);
  int restarts = 0;
  CharacterController::Restart.Subscribe(this, [&] { ++restarts; });

  bridge_test::GoLive(*stage);  // bare planks: the road-only points give way
  for (int i = 0; i < 100 && gc->breaks == 0; ++i) w.Step(0.02f);
  ASSERT_GT(gc->breaks, 0);
  hero->CharacterDie();
  EXPECT_TRUE(hero->isFalling);
  EXPECT_TRUE(hero->onBridge);
  EXPECT_TRUE(hero->rb->isKinematic());
  EXPECT_TRUE(OneOf(hero->currentAnimation, hero->frighten)) << hero->currentAnimation;
  EXPECT_STREQ(hero->RestartPlacement(), "character die inter ads");

  // Frozen in the air while the fright plays (its fall event comes at 0.5 s or later).
  const glm::vec3 frozen = hero->transform().position();
  bridge_test::Steps(w, 20);
  EXPECT_EQ(hero->transform().position(), frozen);
  EXPECT_TRUE(Rec().Of(Kind::OneShot, "Sounds/Scream").empty());

  for (int i = 0; i < 40 && hero->rb->isKinematic(); ++i) w.Step(0.02f);
  EXPECT_FALSE(hero->rb->isKinematic());
  EXPECT_EQ(hero->rb->constraints(), engine::kConstraintsNone);
  EXPECT_TRUE(hero->useRagdoll);
  EXPECT_TRUE(OneOf(hero->currentAnimation, hero->fall)) << hero->currentAnimation;
  EXPECT_EQ(Rec().Of(Kind::OneShot, "Sounds/Scream").size(), 1u);

  // The broken planks drop out of the way, so he lands on the ground below.
  for (auto& piece : stage->allBuiltObject)
    if (piece) engine::Destroy(&piece->gameObject());
  for (int i = 0; i < 150 && hero->gameObject().activeSelf(); ++i) w.Step(0.02f);
  EXPECT_FALSE(hero->gameObject().activeSelf());
  ASSERT_TRUE(hero->currentRagdoll);
  EXPECT_NEAR(hero->currentRagdoll->transform().position().x, 3, 0.5f);
  EXPECT_LT(hero->currentRagdoll->transform().position().y, -5);

  engine::Ref<engine::SceneObject> ragdoll = hero->currentRagdoll;
  hero->transform().SetPosition({-1.5f, 0.1f, 0});
  hero->OnRestart();
  w.Step(0.02f);
  EXPECT_EQ(restarts, 1);
  EXPECT_FALSE(ragdoll);
  EXPECT_TRUE(hero->gameObject().activeSelf());
  EXPECT_EQ(hero->currentAnimation, hero->idle);
  EXPECT_FALSE(hero->rb->isKinematic());
  EXPECT_TRUE(hero->rb->freezeRotation());
  EXPECT_FLOAT_EQ(hero->rb->mass(), hero->startWeight);
  EXPECT_FALSE(hero->isLose || hero->isFalling || hero->isWalking);
  CharacterController::Restart.Unsubscribe(this);
}

TEST_F(CharacterControllerTest, WithAnAlligatorTheFallPassesThroughEverythingAndLeavesNoRagdoll) {
  Planks();
  auto* alligator = w.CreateObject("Alligator")->AddComponent<WatchingAlligator>();
  stage->SetAlligator(alligator);
  CharacterController* hero = SpawnHero({3, 0.1f});
  ASSERT_NE(hero, nullptr);
  hero->CharacterDie();
  for (int i = 0; i < 60 && hero->rb->isKinematic(); ++i) w.Step(0.02f);
  EXPECT_EQ(alligator->calls, 1);
  EXPECT_FALSE(hero->useRagdoll);
  EXPECT_FALSE(hero->collider()->enabled());
  bridge_test::Steps(w, 150);
  EXPECT_LT(hero->transform().position().y, -7);  // through the planks and the floor
  EXPECT_FALSE(hero->currentRagdoll);
  EXPECT_TRUE(hero->gameObject().activeSelf());
}

}  // namespace
