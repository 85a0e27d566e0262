// The four shipped story scenes played from their start to "GameplayScene": every step the script
// takes shows in the characters' animations and the props, the story is stored as seen, and the
// level plays on. Also: every animation a story character or the boss level asks for exists and moves.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/skeleton_data.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/prefs/prefs.h"
#include "engine/render/material.h"
#include "game/cutscene/char_boss.h"
#include "game/cutscene/char_boss_alien.h"
#include "game/cutscene/char_girl.h"
#include "game/cutscene/character_main.h"
#include "game/cutscene/story2.h"
#include "game/cutscene/story1.h"
#include "game/cutscene/story3.h"
#include "game/cutscene/story_base.h"
#include "game/gameplay/level_loader.h"
#include "test_support.h"

namespace {

using namespace Spanfolk::Cutscene;

// Runs the shipped story scenes frame by frame on a manual clock and checks what their scripts
// leave behind: animations started, bodies moved, the stored key and the scene that follows. Load
// must come first, since it creates the world the other helpers use. PlayToTheEnd then steps that
// world and gathers animation names by character, while tests that need exact moments step it
// themselves and note the times. The tests after the class work without it, on the skeletons, the
// templates and the blur sequence directly.
class StoryScenesTest : public test_support::DataFolderTest {
 protected:
  void Load(const std::string& scene) {
    world = std::make_unique<engine::World>(std::make_unique<engine::ManualClock>());
    ASSERT_TRUE(world->scenes().LoadSceneNow(scene));
  }
  void TearDown() override {
    // The pointer is null when a test has already closed its world, as the loop over the four
    // stories does.
    if (world) world->Quit();
  }
  std::string Scene() const { return world->scenes().activeScene().name; }
  // Every animation each story character starts, by object name (its template's), until the scene changes.
  void PlayToTheEnd(float limit = 60) {
    // The limit is in world seconds. Reaching it ends the loop without a failure, so callers check
    // the scene afterwards.
    while (Scene() != "GameplayScene" && world->time().time < limit) {
      world->Step(kFrame);
      // Asked again because the Step above may just have switched scenes, and characters of the
      // level must not enter the record.
      if (Scene() != "GameplayScene")
        for (CharacterBase* c : world->FindObjectsOfType<CharacterBase>(true))
          if (!c->currentAnimation.empty()) played[c->name()].insert(c->currentAnimation);
    }
  }
  bool Played(const std::string& who, std::initializer_list<const char*> names) const {
    auto it = played.find(who);
    if (it == played.end()) return false;
    for (const char* n : names)
      if (!it->second.count(n)) return false;
    return true;
  }
  static constexpr float kFrame = 1.0f / 60;
  std::unique_ptr<engine::World> world;
  // Outlives a single world, so it has to be cleared between stories; otherwise a pose from one
  // story would satisfy the next.
  std::map<std::string, std::set<std::string>> played;
};

TEST_F(StoryScenesTest, EachStoryPlaysToTheLevelAndIsStoredAsSeen) {
  struct Case {
    const char* scene;
    std::map<std::string, std::vector<const char*>> wants;
  };
  const Case cases[] = {
      {"Story1", {{"StoryHero", {"thinking_fail", "thinking_succes", "sad", "happy_crying"}}}},
      {"Story2",
       {{"StoryHero",
         {"happy_crying", "thinking_succes", "thinking_love", "walking_proposal", "proposing", "kissing",
          "fall_to_ground", "angry"}},
        {"StoryGirl", {"happy_proposal", "kissing", "scare"}},
        {"StoryBoss", {"run_ramming", "laughing", "run_kinapping"}}}},
      {"Story3",
       {{"StoryHero", {"kissing", "flying_scare", "flying_angry"}},
        {"StoryGirl", {"kissing", "scare"}},
        {"StoryBoss", {"walking_balloon", "laughing", "run_ramming", "run_kinapping"}}}},
      {"Story4",
       {{"StoryHero", {"happy_jumping", "scare_lookUp", "fall_to_ground", "angry"}},
        {"StoryGirl", {"happy_jumping", "scare"}},
        {"StoryBoss", {"die_fall"}},
        {"StoryAlien", {"fall_down", "roar", "run_kiddnap"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    played.clear();
    // Opened before the load, so errors logged while the scene is being built count as well.
    engine::LogCapture log;
    Load(c.scene);
    ASSERT_TRUE(StoryBase::Instance);
    EXPECT_EQ(StoryBase::Instance->StoryName(), c.scene);
    // The key must be absent at the start, or the 1 found at the end would prove nothing.
    EXPECT_FALSE(engine::Prefs::HasKey(c.scene));
    PlayToTheEnd();
    ASSERT_EQ(Scene(), "GameplayScene") << "after " << world->time().time << " s";
    EXPECT_EQ(engine::Prefs::GetInt(c.scene), 1);
    // The wanted names are a minimum, and other animations may play too. Indexing adds an empty
    // set for a character that was not seen, which then fails the count and appears in the message
    // with no names.
    for (const auto& [who, names] : c.wants)
      for (const char* n : names)
        EXPECT_TRUE(played[who].count(n)) << who << " never played " << n << "; seen: " << [&] {
          // Built only when the expectation fails, because gtest evaluates the streamed message on
          // that branch alone.
          std::string s;
          for (auto& [k, v] : played) {
            s += k + ":";
            for (auto& x : v) s += " " + x;
            s += "; ";
          }
          return s;
        }();
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "")) << log.Joined();
    // The level then plays on in the gameplay scene.
    for (int i = 0; i < 30; ++i) world->Step(kFrame);
    EXPECT_EQ(Scene(), "GameplayScene");
    EXPECT_TRUE(Spanfolk::Gameplay::LevelLoader::Instance);
    // Load creates the new world before the pointer releases the old one, so without this reset
    // two worlds would exist at once.
    world->Quit();
    world.reset();
  }
}

TEST_F(StoryScenesTest, TheBridgeBehindTheBossFallsApartAsRealBodies) {
  Load("Story2");
  auto* story = dynamic_cast<Story2*>(StoryBase::Instance.get());
  ASSERT_TRUE(story);
  ASSERT_EQ(story->rb_roads.size(), 3u);
  // Each plank is measured against its own starting height, as the three need not lie level.
  std::vector<float> startY;
  for (auto& rb : story->rb_roads) {
    ASSERT_TRUE(rb);
    EXPECT_TRUE(rb->isKinematic());
    startY.push_back(rb->transform().position().y);
  }
  // Until the boss is past the bridge, then a second of falling.
  while (world->time().time < 60 && !(story->rb_roads[0]->transform().position().y < startY[0] - 1) &&
         Scene() == "Story2")
    world->Step(kFrame);
  // The loop can also end by timeout or scene change. The checks below read members of the story,
  // so its scene must still be the active one.
  ASSERT_EQ(Scene(), "Story2");
  for (size_t i = 0; i < story->rb_roads.size(); ++i) {
    EXPECT_FALSE(story->rb_roads[i]->isKinematic());
    // The loop waited for the first plank alone. The others must be a unit down in the same frame,
    // which means they were released at about the same time.
    EXPECT_LT(story->rb_roads[i]->transform().position().y, startY[i] - 1) << "plank " << i;
  }
  ASSERT_TRUE(story->char_boss);
  EXPECT_LT(story->char_boss->transform().localScale().x, 0) << "turned away from the fallen hero (his art faces left)";
}

TEST_F(StoryScenesTest, Story3RamsInHalfASecondAndRunsFourTimesAsFarInTwo) {
  Load("Story3");
  auto* story = dynamic_cast<Story3*>(StoryBase::Instance.get());
  ASSERT_TRUE(story && story->char_girl && story->char_boss && story->char_boy && story->anchorPos_bossGoingIn);
  // The girl two units in front of where the boss stops.
  const float girlX = story->char_girl->transform().position().x;
  // Fixes the length of the ram at 2 units, which takes 0.5 s at 4 units a second, whatever
  // distance the shipped scene has.
  story->anchorPos_bossGoingIn->transform().SetPosition({girlX - 2, -2, 0});
  // A negative value means not seen yet. It also makes each condition below record the first frame
  // that meets it and ignore later ones.
  double ramStart = -1, reached = -1, vanished = -1, angry = -1;
  float bossAtVanish = 0;
  while (world->time().time < 30 && angry < 0) {
    world->Step(kFrame);
    const double now = world->time().time;
    if (ramStart < 0 && story->char_boss->currentAnimation == "run_ramming") ramStart = now;
    if (ramStart > 0 && reached < 0 && story->char_boss->transform().position().x >= girlX - 1e-3f) reached = now;
    if (vanished < 0 && !story->char_girl->gameObject().activeSelf()) {
      vanished = now;
      bossAtVanish = story->char_boss->transform().position().x;
    }
    if (angry < 0 && story->char_boy->currentAnimation == "flying_angry") angry = now;
  }
  ASSERT_GT(ramStart, 0);
  ASSERT_GT(vanished, 0);
  ASSERT_GT(angry, 0);
  ASSERT_GT(reached, 0);
  // Within a frame or two of a run at 4 units a second.
  EXPECT_NEAR(reached - ramStart, 0.5, kFrame * 2.5) << "the ram takes half a second";
  // Events are seen only after a whole Step, so a time can be off by about a frame; one and a half
  // frames is 0.025 s.
  EXPECT_NEAR(vanished - ramStart, 0.5, kFrame * 1.5);
  // He covers 4 / 60 = 0.067 units in a frame, so 0.15 allows a little over two frames of running.
  EXPECT_NEAR(bossAtVanish, girlX, 0.15f) << "she vanishes as he reaches her";
  EXPECT_NEAR(angry - vanished, 1.5, kFrame * 1.5);
  while (world->time().time < vanished + 2.05) world->Step(kFrame);
  // Read at least 2.05 s after she vanished. Had he kept running he would be about 8.2 units on,
  // outside the tolerance of 0.1, so this also shows that he stopped after 2 s.
  EXPECT_NEAR(story->char_boss->transform().position().x, girlX + 8, 0.1f) << "4 × 2 units";
}

TEST_F(StoryScenesTest, AStoryMissingAPieceSaysSoOnceAndStillReturnsToTheLevel) {
  Load("Story3");
  auto* story = dynamic_cast<Story3*>(StoryBase::Instance.get());
  ASSERT_TRUE(story && story->char_boss);
  // Removed before the first Step of this test, so the story plays without its boss from the
  // beginning.
  world->DestroyImmediate(&story->char_boss->gameObject());
  engine::LogCapture log;
  PlayToTheEnd();
  EXPECT_EQ(Scene(), "GameplayScene");
  EXPECT_EQ(engine::Prefs::GetInt("Story3"), 1);
  // Counted over the whole playthrough: later steps that need the boss must not log the problem
  // again.
  EXPECT_EQ(log.Count("not set in the scene"), 1u) << log.Joined();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Story3: not set in the scene: char_boss;")) << log.Joined();
}

TEST_F(StoryScenesTest, RepeatedPoseRequestsDoNotRestartTheAnimation) {
  Load("Story4");
  auto* girl = world->FindObjectOfType<CharGirl>();
  ASSERT_TRUE(girl && girl->anim);
  girl->PlayScare();
  // Twenty frames move the track time away from 0, so that a restart would show as a jump back.
  for (int i = 0; i < 20; ++i) world->Step(kFrame);
  engine::TrackEntryPtr entry = girl->anim->state().GetCurrent(0);
  ASSERT_TRUE(entry);
  const float time = entry->trackTime();
  // No Step follows this call, so the same entry and an identical time are required, not merely a
  // close one.
  girl->PlayScare();
  EXPECT_EQ(girl->anim->state().GetCurrent(0), entry);
  EXPECT_FLOAT_EQ(entry->trackTime(), time);
}

// Every name a story character, or the boss level's girl, boss and acting hero, plays: present, with keys, moving.
TEST(StoryArtTest, EveryAnimationTheScriptsAndTheBossLevelAskForExistsAndMoves) {
  engine::World world;  // resources are read through the current world
  struct Case {
    const char* skeleton;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"Cutscene/StoryHeroAnimation",
       {"idle", "thinking_fail", "thinking_succes", "sad", "happy_crying", "thinking_love", "kissing",
        "walking_proposal", "angry", "flying_scare", "flying_angry", "happy_jumping", "scare_lookUp", "proposing",
        "fall_to_ground"}},
      {"Character/GirlAnimation", {"idle", "sad", "waving", "happy_proposal", "kissing", "scare", "happy_jumping"}},
      {"Character/BossAnimation",
       {"idle", "die", "run_ramming", "run_kinapping", "laughing", "walking_balloon", "die_fall"}},
      {"Character/AlienAnimation", {"idle", "roar", "run_kiddnap", "fall_down"}},
      // The hero's acting set of the boss level's winning scene.
      {"Character/HeroAnimation", {"idle", "shoot", "walkNormal", "attack_baseBall"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skeleton);
    auto data = engine::SkeletonData::Load(c.skeleton);
    ASSERT_TRUE(data);
    for (const std::string& name : c.names) {
      const engine::AnimationData* a = data->FindAnimation(name);
      ASSERT_TRUE(a) << name;
      EXPECT_GT(a->duration, 0) << name;
      // Some bone is somewhere else half way through than at the start.
      bool moves = false;
      // One moving bone is enough, and the search stops at the first.
      for (size_t b = 0; b < data->bones.size() && !moves; ++b) {
        const engine::BonePose p0 = data->Pose(a, static_cast<int>(b), 0);
        // The middle is compared with the start because a looping animation usually returns to its
        // first pose at the end, where the difference would vanish.
        const engine::BonePose p1 = data->Pose(a, static_cast<int>(b), a->duration * 0.5f);
        // The thresholds keep rounding noise from passing as movement; a change in position,
        // rotation or scale is enough.
        moves = glm::distance(p0.position, p1.position) > 1e-3f || std::abs(p0.rotation - p1.rotation) > 0.5f ||
                glm::distance(p0.scale, p1.scale) > 1e-3f;
      }
      EXPECT_TRUE(moves) << name << " holds still";
    }
  }
  // The story hero and the mini-game's hero share a short name and load apart by their namespaces.
  const engine::TypeInfo* story = engine::TypeRegistry::Find("Spanfolk.Cutscene.CharacterMain");
  // Both lookups use the full name with its namespaces. By the short name alone the two types
  // could not be told apart.
  const engine::TypeInfo* minigame = engine::TypeRegistry::Find("Spanfolk.MiniGame.CharacterMain");
  ASSERT_TRUE(story && minigame);
  EXPECT_NE(story->type, minigame->type);
  // Each story character's template plays its skeleton.
  const std::pair<const char*, const char*> templates[] = {{"Cutscene/StoryHero", "Cutscene/StoryHeroAnimation"},
                                                           {"Cutscene/StoryGirl", "Character/GirlAnimation"},
                                                           {"Cutscene/StoryBoss", "Character/BossAnimation"},
                                                           {"Cutscene/StoryAlien", "Character/AlienAnimation"}};
  for (auto [path, skeleton] : templates) {
    SCOPED_TRACE(path);
    engine::SceneObject* original = world.assets().Load(path);
    ASSERT_TRUE(original);
    // The check is made on an instance, as a scene would hold it, so the skeleton reference has to
    // survive the copying.
    engine::SceneObject* copy = world.Instantiate(*original);
    auto* character = copy->GetComponent<CharacterBase>();
    ASSERT_TRUE(character && character->anim);
    EXPECT_EQ(character->anim->skeletonDataAsset, skeleton);
  }
}

// The blur ramp of stories 1 and 2 on the shipped story material: full strength at once, then the
// spread up to 1.8 in 36 equal steps that end with its duration.
TEST(StoryBlurRamp, GrowsToItsFullSpreadInThirtySixStepsOverItsDuration) {
  engine::World world(std::make_unique<engine::ManualClock>());
  // The sequence is given a plain pointer, so this shared pointer has to keep the material alive
  // while it runs.
  std::shared_ptr<engine::Material> mat = engine::Material::Instantiate("Materials/StoryBlur");
  ASSERT_TRUE(mat);
  mat->SetFloat("_BumpAmt", 0);
  mat->SetFloat("_Size", 0);
  // An empty behaviour, needed because a sequence is started on one and advanced as the world
  // steps.
  struct Host : engine::Behaviour {};
  Host* host = world.CreateObject("Host")->AddComponent<Host>();
  constexpr float kDuration = 0.72f, kStep = kDuration / 36;  // a step of 0.02 s: one per frame below
  host->StartSequence(TurnOnBlur(mat.get(), kDuration));
  // Read before any Step: the sequence runs up to its first wait as soon as it is started. The
  // first spread, 1.8 / 36 = 0.05, is therefore already in place for the next line.
  EXPECT_FLOAT_EQ(mat->GetFloat("_BumpAmt"), 128);
  std::vector<float> sizes{mat->GetFloat("_Size")};
  // With the first size taken above, 35 changes remain. The frames beyond those show that the
  // spread stops growing at 1.8.
  for (int frame = 0; frame < 60; ++frame) {
    world.Step(kStep);
    // Stores a size only when it differs from the last one, so the length of the list is the
    // number of distinct steps and idle frames add nothing.
    if (mat->GetFloat("_Size") != sizes.back()) sizes.push_back(mat->GetFloat("_Size"));
  }
  ASSERT_EQ(sizes.size(), 36u);
  EXPECT_FLOAT_EQ(sizes.front(), 0.05f);
  EXPECT_FLOAT_EQ(sizes.back(), 1.8f);
  for (size_t i = 1; i < sizes.size(); ++i) EXPECT_NEAR(sizes[i] - sizes[i - 1], 0.05f, 1e-5f) << i;
}

}  // namespace
