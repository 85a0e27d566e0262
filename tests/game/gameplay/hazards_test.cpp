// The alligator's bite timing, the water splash, the hero's footsteps and the stage-crossed banner, on
// the real hero and alligator templates.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/bridge_test_util.h"
#include "game/gameplay/character/alligator.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/character/play_foot_step.h"
#include "game/gameplay/character/test_alligator_anim.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/pass_bridge_celebrate.h"
#include "game/gameplay/water_collision.h"
#include "test_support.h"

namespace {

using Kind = engine::SoundRecord::Kind;
using Spanfolk::Gameplay::AudioManager;
using Spanfolk::Gameplay::PassBridgeCelebrate;
using Spanfolk::Gameplay::SoundID;
using Spanfolk::Gameplay::Character::Alligator;
using Spanfolk::Gameplay::Character::BiteTiming;
using Spanfolk::Gameplay::Character::CharacterController;

TEST(BiteTiming, AFallFrom8Point25AboveTheAlligatorBitesAfterThreeHundredthsOfAUnit) {
  // The distance is measured to a point 4.25 above the alligator: 8.25 - 4.25 = 4. Falling 4 units
  // from rest takes sqrt(2 * 4 / 9.8) = 0.904 s.
  const BiteTiming t = BiteTiming::Of(8.25f, 0);
  EXPECT_FLOAT_EQ(t.distance, 4);
  EXPECT_NEAR(t.totalTime, std::sqrt(8 / 9.8f), 1e-5f);
  EXPECT_NEAR(t.totalTime, 0.904f, 1e-3f);
  // The animation starts 0.079 s into the fall, when the body has dropped 9.8 * 0.079² / 2 =
  // 0.0306 units. The start height is therefore about 8.219, which the next check reads back as a
  // difference from 8.25.
  EXPECT_NEAR(t.timeToStartAnim, 0.079f, 1e-3f);
  EXPECT_NEAR(8.25f - t.distanceYWhenStartAnim, 0.0306f, 1e-3f);
  // Below the mouth counts the same as above it.
  EXPECT_FLOAT_EQ(BiteTiming::Of(0.25f, 0).distance, 4);
}

// The test stage with an audio manager, the hero and, optionally, an alligator in the stage.
class HazardTest : public test_support::DataFolderTest {
 protected:
  // The stage comes first because the controller is published for it. Each sound gets a single
  // clip, so a test can count a sound by its clip name.
  void SetUp() override {
    stage = bridge_test::SpawnStage(w);
    ASSERT_NE(stage, nullptr);
    gc = bridge_test::PublishController(w, stage);
    auto* audioObj = w.CreateObject("Audio");
    auto* audio = audioObj->AddComponent<AudioManager>();
    audio->audioSounds[SoundID::WATER_SPLASH].audioClips = {"Sounds/Splash"};
    audio->audioSounds[SoundID::ALLIGATOR_ROAR].audioClips = {"Sounds/Roar"};
  }
  // The five steps after Instantiate give the hero, and whatever was created before him, time to
  // start up before the test touches them.
  CharacterController* SpawnHero(glm::vec2 at) {
    engine::SceneObject* obj = w.Instantiate(*engine::Resources::Load("Character/Hero"), glm::vec3(at, 0), {0, 0, 0});
    auto* hero = obj->GetComponent<CharacterController>();
    bridge_test::Steps(w, 5);
    return hero;
  }
  // The recorder is dereferenced without a check, so these tests depend on the audio system
  // running with its recording backend.
  engine::RecordingAudioBackend& Rec() { return *w.GetSystem<engine::AudioSystem>().recording(); }
  // Counts the one-shots of this clip since the last Clear, so later expectations in a test are
  // running totals and not the sounds of the latest step.
  size_t Played(const char* clip) { return Rec().Of(Kind::OneShot, clip).size(); }

  engine::World w;
  Spanfolk::Gameplay::BridgeController* stage = nullptr;
  bridge_test::CountingController* gc = nullptr;
};

TEST_F(HazardTest, AlligatorRegistersHiddenThenBitesAFallingHeroOnTime) {
  // The alligator is created as a child of the stage and before the hero, so the five steps inside
  // SpawnHero also cover its own start and registration.
  engine::SceneObject* obj = w.Instantiate(*engine::Resources::Load("Character/Alligator"), &stage->transform());
  obj->transform().SetPosition({3, -8.25f, 0});
  CharacterController* hero = SpawnHero({2, 0});
  auto* alligator = obj->GetComponent<Alligator>();
  ASSERT_NE(alligator, nullptr);
  EXPECT_EQ(stage->GetAlligator(), alligator);
  EXPECT_FALSE(alligator->renderer->enabled());
  // Anything heard while the scene was starting is dropped, so the splash and roar totals below
  // begin at zero.
  Rec().Clear();

  // What the hero's fall event does with an alligator in the stage, 8.25 above it.
  hero->transform().SetPosition({2, 0, 0});
  // The timing assumes a free fall from rest. Velocity left over from the spawn steps would bring
  // the hero down early, a body that is not dynamic would not fall, and an enabled collider could
  // catch on something.
  hero->rb->SetVelocity({0, 0});
  hero->rb->SetBodyType(engine::RigidbodyType2D::Dynamic);
  hero->collider()->SetEnabled(false);
  alligator->OnStart(hero->transform());
  // OnStart moves the alligator from x = 3 to 0.95 right of the hero, 2 + 0.95 = 2.95, and leaves
  // its height alone.
  EXPECT_FLOAT_EQ(obj->transform().position().x, 2 + 0.95f);
  EXPECT_FLOAT_EQ(obj->transform().position().y, -8.25f);
  EXPECT_TRUE(alligator->renderer->enabled());
  EXPECT_EQ(alligator->anim->color().a, 0);
  // The hero starts at 0 and the target point is -8.25 + 4.25 = -4, so this is the 4 unit fall
  // again and the threshold lies 0.0306 below his start.
  EXPECT_NEAR(alligator->distanceYWhenStartAnim, -0.0306f, 1e-3f);

  // The bite starts on the first frame the hero is at or below the threshold.
  int frames = 0;
  // The cap of 100 frames turns a bite that never starts into a failed assertion instead of an
  // endless loop.
  while (!alligator->hasStartedEating && frames < 100) {
    w.Step(0.02f);
    ++frames;
    // On a frame without a bite the hero must still be above the threshold; together with the
    // check after the loop this pins the start to the first frame at or below it.
    if (!alligator->hasStartedEating) EXPECT_GT(hero->transform().position().y, alligator->distanceYWhenStartAnim);
  }
  ASSERT_TRUE(alligator->hasStartedEating);
  EXPECT_LE(hero->transform().position().y, alligator->distanceYWhenStartAnim);
  EXPECT_LE(frames, 5);  // 0.03 units of free fall take under 0.08 s
  EXPECT_EQ(alligator->anim->state().GetCurrent(0)->animationName(), "eat");
  EXPECT_EQ(Played("Sounds/Splash"), 2u);  // two at once
  bridge_test::Steps(w, 2);
  EXPECT_EQ(Played("Sounds/Splash"), 3u);  // the one after 0 s
  bridge_test::Steps(w, 15);               // 0.34 s
  EXPECT_EQ(Played("Sounds/Splash"), 4u);
  EXPECT_GT(alligator->anim->color().a, 0);  // fading in over 0.8 s
  EXPECT_LT(alligator->anim->color().a, 1);
  // Times are counted from the bite at 0.02 s a step: 2 + 15 + 21 = 38 steps make 0.76 s. The fall
  // has 0.904 - 0.079 = 0.825 s left when the bite starts, so the hero must still be active here
  // and gone at 0.84 s.
  bridge_test::Steps(w, 21);  // 0.76 s: not yet swallowed, no roar yet
  EXPECT_TRUE(hero->gameObject().activeSelf());
  EXPECT_EQ(Played("Sounds/Roar"), 0u);
  bridge_test::Steps(w, 4);  // 0.84 s
  EXPECT_FALSE(hero->gameObject().activeSelf());
  EXPECT_EQ(Played("Sounds/Roar"), 1u);
  // The fade of 0.8 s has ended by 0.84 s, so the alpha is exactly 1 and no tolerance is needed.
  EXPECT_EQ(alligator->anim->color().a, 1);
  bridge_test::Steps(w, 35);  // 1.54 s: chewing, splashing again
  EXPECT_EQ(alligator->anim->state().GetCurrent(0)->animationName(), "eat_idle");
  EXPECT_TRUE(alligator->anim->state().GetCurrent(0)->loop());
  // Now 97 steps, or 1.94 s, after the bite. The eight splashes include the four already counted
  // at 0.34 s.
  bridge_test::Steps(w, 20);
  EXPECT_EQ(Played("Sounds/Splash"), 8u);
}

TEST_F(HazardTest, WaterSplashesOncePerAttemptHoweverManyBodiesFallIn) {
  auto* water = w.CreateObject("Water");
  water->transform().SetPosition({3, -4, 0});
  auto* box = water->AddComponent<engine::BoxCollider2D>();
  box->SetSize({5, 2});
  // A trigger reports bodies without stopping them, so they sink through the water instead of
  // landing on it.
  box->SetIsTrigger(true);
  auto* splash = water->AddComponent<WaterCollision>();
  // Bodies start at y = -1 and the water's surface is at -4 + 2 / 2 = -3. Two units of free fall
  // take about 0.64 s, or 32 steps, so the 40 steps below are enough for the bridge piece to
  // arrive.
  auto drop = [&](int layer, float x) {
    auto* body = w.CreateObject("Body");
    body->SetLayer(layer);
    body->transform().SetPosition({x, -1, 0});
    body->AddComponent<engine::Rigidbody2D>();
    body->AddComponent<engine::CircleCollider2D>();
  };
  drop(8, 2);  // a piece of the bridge: not the hero
  bridge_test::Steps(w, 40);
  EXPECT_EQ(Played("Sounds/Splash"), 0u);
  drop(11, 3);
  drop(11, 4);  // the hero and a ragdoll limb
  // 90 steps are 1.8 s: about 0.64 s of falling and 0.9 s until the last delayed splash, with some
  // to spare. Two bodies arrive, yet the total must be that of one splash.
  bridge_test::Steps(w, 90);
  EXPECT_TRUE(splash->hasPlayed);
  const auto first = Rec().Of(Kind::OneShot, "Sounds/Splash");
  ASSERT_EQ(first.size(), 6u);  // three at once, then 0.3, 0.6 and 0.9 s later
  EXPECT_NEAR(first[5].time - first[0].time, 0.9, 0.03);
  // The restart event is what arms the splash again. The recorder is not cleared, so the second
  // attempt brings the total from 6 to 12.
  CharacterController::Restart.Raise();
  EXPECT_FALSE(splash->hasPlayed);
  drop(11, 3);
  bridge_test::Steps(w, 80);
  EXPECT_EQ(Played("Sounds/Splash"), 12u);
}

// Walks the hero over three planks and takes the moment he leaves the last one as the point where
// the steps must stop.
TEST_F(HazardTest, FootstepsRunFromTheStartUntilTheHeroStepsFromTheBridgeOntoGround) {
  for (float x : {0.0f, 2.0f, 4.0f}) bridge_test::Place(w, *stage, "RoadHorizontal", {x, 0});
  CharacterController* hero = SpawnHero({-1.5f, 0.1f});
  ASSERT_NE(hero->footStep, nullptr);
  const std::string step1 = hero->footStep->clipsFootStep.at(0);
  const std::string step2 = hero->footStep->clipsFootStep.at(1);
  hero->OnStart();
  EXPECT_TRUE(hero->footStep->canPlay);
  bool reachedGround = false;
  // 600 frames are 12 s, an upper bound for the walk in case he never gets across.
  for (int i = 0; i < 600 && !reachedGround; ++i) {
    // The state is read before the step so that the change from bridge to ground can be seen. The
    // x limit ignores contact lost for a moment earlier on the planks.
    const bool wasOnBridge = hero->onBridge;
    w.Step(0.02f);
    reachedGround = wasOnBridge && !hero->onBridge && hero->transform().position().x > 5.5f;
  }
  ASSERT_TRUE(reachedGround);
  EXPECT_FALSE(hero->footStep->canPlay);
  const size_t steps = Played(step1.c_str()) + Played(step2.c_str());
  EXPECT_GE(steps, 5u);  // about 8 units at 2 a second, one step each 0.8 s
  // Two seconds hold more than two step intervals of 0.8 s, so a loop that was still running would
  // raise the count.
  bridge_test::Steps(w, 100);
  EXPECT_EQ(Played(step1.c_str()) + Played(step2.c_str()), steps);
  // The next start goes on with the next clip.
  const int before = hero->footStep->count;
  // The count is not reset by stopping. Its parity chooses the clip, even for the first and odd
  // for the second, and each start moves it on by one.
  hero->footStep->StartPlayFootStep();
  auto all = Rec().Of(Kind::OneShot);
  EXPECT_EQ(all.back().clip, before % 2 == 0 ? step1 : step2);
  EXPECT_EQ(hero->footStep->count, before + 1);
}

TEST(PassBridgeCelebrateTest, BannerSoundAndWordsOfTheStageIndexNothingBeyondTheArrays) {
  test_support::TempDataFolder data;
  engine::World w;
  auto* obj = w.CreateObject("Celebrate");
  obj->AddComponent<engine::RectTransform>();
  auto* img = obj->AddComponent<engine::Image>();
  auto* source = obj->AddComponent<engine::AudioSource>();
  auto* confetti = w.CreateObject("Confetti")->AddComponent<engine::ParticleSystem>();
  auto* banner = obj->AddComponent<PassBridgeCelebrate>();
  banner->audioSource = source;
  banner->fxConfetti = confetti;
  banner->sprCelebrates = {"Banner0", "Banner1"};
  banner->fxCelebrate = {"Cheer0", "Cheer1"};
  banner->fxWords = {"Words0", "Words1"};
  // One step lets the banner start up; the instance and the second audio source are checked only
  // after it.
  bridge_test::Steps(w, 1);
  EXPECT_EQ(PassBridgeCelebrate::Instance.get(), banner);
  ASSERT_TRUE(banner->audioSource2);
  auto& rec = *w.GetSystem<engine::AudioSystem>().recording();

  banner->ShowCelebrateText(1);
  EXPECT_EQ(img->sprite, "Banner1");
  EXPECT_TRUE(img->enabled());
  EXPECT_EQ(img->color().a, 0);
  EXPECT_TRUE(confetti->isPlaying());
  auto cheer = rec.Of(Kind::OneShot, "Cheer1");
  ASSERT_EQ(cheer.size(), 1u);
  // Cheer and words play at the same moment on two different sources, so each record is matched to
  // its source by instance ID.
  EXPECT_EQ(cheer[0].source, source->GetInstanceID());
  EXPECT_FLOAT_EQ(source->volume, 0.8f);
  auto words = rec.Of(Kind::OneShot, "Words1");
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].source, banner->audioSource2->GetInstanceID());
  // The scale overshoots to 1.7 before it settles at 1.5, so the highest value over the frames is
  // kept; the value at the end of the 0.3 s could miss the peak.
  float peak = 0;
  for (int i = 0; i < 15; ++i) {  // 0.3 s
    w.Step(0.02f);
    peak = std::max(peak, obj->transform().localScale().x);
  }
  EXPECT_NEAR(peak, 1.7f, 0.05f);
  EXPECT_FLOAT_EQ(img->color().a, 1);
  // 75 frames, or 1.5 s, after the call the scale has settled and the banner has faded out.
  bridge_test::Steps(w, 60);
  EXPECT_NEAR(obj->transform().localScale().x, 1.5f, 1e-4f);
  EXPECT_FLOAT_EQ(img->color().a, 0);

  rec.Clear();
  // The arrays hold two entries, so index 2 is one past the end. The call must leave the sprite as
  // it was and play nothing.
  banner->ShowCelebrateText(2);  // the default index, beyond these arrays
  EXPECT_EQ(img->sprite, "Banner1");
  EXPECT_TRUE(rec.records().empty());
}

TEST(TestAlligatorAnimHarness, LogsTheTimingAndBitesOnlyALongEnoughFall) {
  struct Case {
    float height;
    bool acts;
  };
  // From 8.25 the fall is 4 units and takes 0.904 s. From 6 it is 1.75 units and takes 0.598 s,
  // which must not start a bite.
  for (const Case c : {Case{8.25f, true}, Case{6, false}}) {
    SCOPED_TRACE(c.height);
    test_support::TempDataFolder data;
    engine::World w;
    auto* player = w.CreateObject("Player");
    player->transform().SetPosition({0, c.height, 0});
    player->AddComponent<engine::Rigidbody2D>();
    engine::SceneObject* obj = w.Instantiate(*engine::Resources::Load("Character/Alligator"));
    // The template brings its own Alligator component. It is removed so that the harness alone
    // drives the animation and decides about the player.
    engine::Destroy(obj->GetComponent<Alligator>());
    auto* harness = obj->AddComponent<TestAlligatorAnim>();
    harness->player = player;
    harness->eat = "eat";
    harness->eat_idle = "eat_idle";
    engine::LogCapture log;
    // Two seconds outlast both falls, so a bite that has not started by now is not merely late.
    bridge_test::Steps(w, 100);
    EXPECT_TRUE(log.Contains("total time " + std::to_string(std::sqrt(2 * std::fabs(c.height - 4.25f) / 9.8f))))
        << log.Joined();
    EXPECT_EQ(harness->hasStartedEating, c.acts);
    EXPECT_EQ(player->activeSelf(), !c.acts);
  }
}

}  // namespace

// ---------------------------------------------------------------- level 7's first stage

namespace {

TEST(AlligatorStage, AGivingBridgeFeedsTheHeroToTheAlligatorAndTheReplayBringsHimBack) {
  using Spanfolk::Data::ObjectType;
  test_support::TempDataFolder data;
  engine::World world{std::make_unique<engine::ManualClock>()};
  Spanfolk::Gameplay::Development::HeadlessPlayer player{world};
  std::string error;
  ASSERT_TRUE(player.Begin(7, error)) << error;
  auto* gc = Spanfolk::Gameplay::GameplayController::Instance.get();
  auto* stage = gc->currentBridgeController();
  // The alligator registers with the stage during its first frames; GetAlligator is asked only
  // after them.
  for (int i = 0; i < 5; ++i) player.Frame();
  // Held as a Ref because the replay replaces the stage, and the old alligator with it, while the
  // test goes on.
  engine::Ref<Alligator> alligator = stage->GetAlligator();
  ASSERT_TRUE(alligator);
  // A single diagonal strut gives way once the hero is on the planks.
  Spanfolk::Gameplay::Development::StageSolution s;
  s.pieces = {{ObjectType::ROAD_HORIZONTAL, {0, 1}}, {ObjectType::ROAD_HORIZONTAL, {2, 1}},
              {ObjectType::CONNECTION_DIAGONAL_UP, {0, 0}}};
  Spanfolk::Gameplay::Development::StageResult r;
  ASSERT_TRUE(player.PlaceStage(0, s, r, error)) << error;
  ASSERT_TRUE(player.PressStart());
  player.RunStage(0, r);
  ASSERT_EQ(r.outcome, "broken");
  CharacterController* hero = CharacterController::Instance.get();
  EXPECT_GT(hero->transform().position().x, 0);  // over the gap
  ASSERT_TRUE(player.WaitFrames([&] { return alligator->hasStartedEating; }, 200));
  ASSERT_TRUE(player.WaitFrames([&] { return !hero->gameObject().activeSelf(); }, 60));
  // He was swallowed whole, so no ragdoll may be left behind in his place.
  EXPECT_FALSE(hero->currentRagdoll);
  // The replay brings a fresh stage with a hidden alligator, and the hero back at the start.
  ASSERT_TRUE(player.WaitFrames([&] { return !gc->bridgeBreak(); }, 200));
  EXPECT_TRUE(hero->gameObject().activeSelf());
  for (int i = 0; i < 2; ++i) player.Frame();  // the fresh alligator registers at its start
  Alligator* fresh = gc->currentBridgeController()->GetAlligator();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, alligator.get());
  EXPECT_FALSE(fresh->startActing);
  EXPECT_FALSE(fresh->renderer->enabled());
}

}  // namespace
