// The frame every story shares: the opening fade, the camera operations, fading a group, the follow,
// and the way out (marked seen, the level loaded in the background, the fallback when it is slow).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/scene_manager.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas_group.h"
#include "game/cutscene/story_base.h"
#include "test_support.h"

namespace {

using Spanfolk::Cutscene::CamFollow;
using Spanfolk::Cutscene::StoryBase;

// Opens the protected operations to the tests and counts the script's start.
class ProbeStory : public StoryBase {
 public:
  using StoryBase::CamStartFollowing;
  using StoryBase::CamStopFollowing;
  using StoryBase::ChangeDirection;
  using StoryBase::DoFadeGroupRenderer;
  using StoryBase::DoMoveAndZoom;
  using StoryBase::DoMoveThenZoom;
  using StoryBase::loading;
  using StoryBase::OnFinish;
  void OnPlayingStory() override { ++played; }
  void SetName(const std::string& n) { storyName = n; }
  // Null until the story has its overlay, so the first test asserts it before reading the colour.
  engine::Image* overlay() const { return img_transit.get(); }
  int played = 0;
};

// Holds the background load back, as a slow device would.
class SlowLoad : public engine::Behaviour {
 public:
  ProbeStory* story = nullptr;
  // Clears the flag again on each frame, because a single write could be undone when the story
  // itself allows the activation. loading() is null until the background load has begun.
  void LateUpdate() override {
    if (story && story->loading()) story->loading()->allowSceneActivation = false;
  }
};

// Gives each test a small world with two scenes: StoryX, which holds the camera, and GameplayScene
// as the level to leave for. The story is added in code and starts on the first Step, so a test
// can still change its name before that.
class StoryBaseTest : public test_support::DataFolderTest {
 protected:
  StoryBaseTest() {
    assets.Write("Scenes/build.json", R"({"scenes": ["StoryX", "GameplayScene"]})");
    assets.Write("Scenes/StoryX.json",
                 R"({"objects": [{"name": "Main Camera", "tag": "MainCamera", "position": [1, 2, -10],
                                  "components": [{"type": "Camera", "orthographicSize": 4}]}]})");
    assets.Write("Scenes/GameplayScene.json", R"({"objects": [{"name": "Level"}]})");
    // EXPECT stands here because gtest's ASSERT macros return from the function, which a
    // constructor does not allow. The scene must be loaded before the next line, as the main
    // camera comes from it.
    EXPECT_TRUE(world.scenes().LoadSceneNow("StoryX"));
    camera = engine::Camera::main();
    story = world.CreateObject("Story")->AddComponent<ProbeStory>();
    story->SetName("StoryX");
  }
  ~StoryBaseTest() override { world.Quit(); }
  void Run(float seconds) {
    // The small margin absorbs float error: fifty steps of 1.0f / 50 add up to slightly less than
    // 1, and a bare comparison would then take a 51st step.
    const double until = world.time().time + seconds;
    while (world.time().time + 1e-6 < until) world.Step(kFrame);
  }
  std::string Scene() { return world.scenes().activeScene().name; }
  static constexpr float kFrame = 1.0f / 50;

  // Declared before the world so that the files exist first and are removed last; members are
  // destroyed in reverse order.
  test_support::TempAssets assets;
  engine::World world{std::make_unique<engine::ManualClock>()};
  engine::Camera* camera = nullptr;
  ProbeStory* story = nullptr;
};

TEST_F(StoryBaseTest, OpensWithAWhiteFadeAndStartsTheScriptASecondLater) {
  world.Step(kFrame);  // start
  ASSERT_TRUE(story->overlay());
  EXPECT_EQ(glm::vec3(story->overlay()->color()), glm::vec3(1, 1, 1));
  EXPECT_GT(story->overlay()->color().a, 0.9f) << "opaque white as the scene opens";
  Run(0.5f);
  EXPECT_GT(story->overlay()->color().a, 0.1f);
  EXPECT_LT(story->overlay()->color().a, 0.9f);
  EXPECT_EQ(story->played, 0);
  // Brings the total to 1.07 s, just past the one-second opening.
  Run(0.55f);
  EXPECT_EQ(story->played, 1);
  EXPECT_EQ(story->overlay()->color(), glm::vec4(0, 0, 0, 0)) << "black and clear, ready for fades to black";
  Run(1);
  EXPECT_EQ(story->played, 1);
}

TEST_F(StoryBaseTest, ChangeDirectionSetsTheSideAndKeepsTheSize) {
  struct Case {
    float scaleX;
    int side;
    float want;
  };
  // The side gives the sign and the old scale the magnitude: -2 with side 1 becomes 2, and 0.5
  // with side 1 stays 0.5. A plain multiplication by the side would turn -2 with side -1 into 2.
  for (const Case& c : {Case{-2, -1, -2}, Case{-2, 1, 2}, Case{2, -1, -2}, Case{0.5f, 1, 0.5f}}) {
    SCOPED_TRACE(std::to_string(c.scaleX) + " side " + std::to_string(c.side));
    engine::Transform& t = world.CreateObject("Target")->transform();
    t.SetLocalScale({c.scaleX, 3, 4});
    ProbeStory::ChangeDirection(t, c.side);
    EXPECT_EQ(t.localScale(), glm::vec3(c.want, 3, 4));
  }
}

TEST_F(StoryBaseTest, FadeGroupStartsFromClearOnlyWhenFadingFullyIn) {
  for (float fade : {1.0f, 0.5f}) {
    SCOPED_TRACE(fade);
    engine::SceneObject* parent = world.CreateObject("Group");
    auto* own = parent->AddComponent<engine::SpriteRenderer>();
    // Everything starts at 0.8, which differs from clear and from both targets, so an untouched
    // alpha can be told from a reset or a faded one.
    own->color.a = 0.8f;
    engine::SceneObject* a = world.CreateObject("A", &parent->transform());
    auto* sprite = a->AddComponent<engine::SpriteRenderer>();
    sprite->color.a = 0.8f;
    engine::SceneObject* b = world.CreateObject("B", &parent->transform());
    auto* group = b->AddComponent<engine::CanvasGroup>();
    group->SetAlpha(0.8f);
    engine::SceneObject* grandchild = world.CreateObject("C", &a->transform());
    auto* deep = grandchild->AddComponent<engine::SpriteRenderer>();
    deep->color.a = 0.8f;

    ProbeStory::DoFadeGroupRenderer(*parent, 1, fade);
    // Read before any Step, so the reset to clear has to happen inside the call. A fade to 0.5
    // starts from the present 0.8 instead.
    const float from = fade == 1 ? 0.0f : 0.8f;
    EXPECT_FLOAT_EQ(sprite->color.a, from);
    EXPECT_FLOAT_EQ(group->GetAlpha(), from);
    // Half of the one-second fade. On a straight line the second case would have gone from 0.8 to
    // 0.65, well over the 0.05 asked for.
    Run(0.5f);
    EXPECT_GT(std::abs(sprite->color.a - from), 0.05f) << "on its way";
    Run(0.6f);
    EXPECT_FLOAT_EQ(sprite->color.a, fade);
    EXPECT_FLOAT_EQ(group->GetAlpha(), fade);
    EXPECT_FLOAT_EQ(own->color.a, 0.8f) << "the parent itself is not faded";
    EXPECT_FLOAT_EQ(deep->color.a, 0.8f) << "only direct children";
  }
}

TEST_F(StoryBaseTest, MoveThenZoomArrivesAtHalfTimeAndZoomsInTheSecondHalf) {
  world.Step(kFrame);
  story->DoMoveThenZoom({5, -3, 7}, 2, 1.5f);
  // 49 frames, one short of the half-time at 1 s; the single frame after it completes the move.
  Run(0.98f);
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 4) << "no zoom before half time";
  EXPECT_GT(glm::distance(camera->transform().position(), glm::vec3(5, -3, -10)), 1e-4f) << "not there yet";
  Run(0.02f);
  EXPECT_NEAR(camera->transform().position().x, 5, 1e-4);
  EXPECT_NEAR(camera->transform().position().y, -3, 1e-4);
  EXPECT_FLOAT_EQ(camera->transform().position().z, -10) << "the camera's depth is always -10";
  Run(0.5f);
  EXPECT_LT(camera->orthographicSize(), 3.9f);
  EXPECT_GT(camera->orthographicSize(), 1.6f);
  Run(0.55f);
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 1.5f);

  // Size goes from 1.5 to 3 while x goes from 5 to 0. At half time the size has already left 1.5
  // and x has not yet arrived, which rules out one running after the other.
  story->DoMoveAndZoom({0, 0, 3}, 1, 3);  // both together
  Run(0.5f);
  EXPECT_GT(camera->orthographicSize(), 1.6f);
  EXPECT_GT(camera->transform().position().x, 0.1f);
  Run(0.55f);
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 3);
  EXPECT_EQ(camera->transform().position(), glm::vec3(0, 0, -10));
}

TEST_F(StoryBaseTest, TheFollowTracksOnlyTheTargetsX) {
  world.Step(kFrame);
  engine::SceneObject* target = world.CreateObject("Target");
  target->transform().SetPosition({6, 2, 0});
  story->CamStartFollowing(target, CamFollow::X_AND_Y);  // the mode does not make it follow y
  for (int i = 0; i < 200; ++i) {
    // The target climbs from 2 to 21.9 over the 200 frames, so a camera that followed y at all
    // would clearly leave its height of 2.
    target->transform().SetPosition({6, 2 + 0.1f * static_cast<float>(i), 0});
    world.Step(kFrame);
  }
  EXPECT_NEAR(camera->transform().position().x, 6, 0.01f);
  EXPECT_FLOAT_EQ(camera->transform().position().y, 2) << "the camera keeps its own height";
  EXPECT_FLOAT_EQ(camera->transform().position().z, -10);
  story->CamStopFollowing();
  target->transform().SetPosition({-20, 0, 0});
  Run(0.5f);
  EXPECT_NEAR(camera->transform().position().x, 6, 0.01f);
}

TEST_F(StoryBaseTest, FinishingMarksTheStorySeenAndActivatesTheLevelAfterOneAndAHalfSeconds) {
  // Lets the opening second pass first, so the overlay alpha measured later belongs to the
  // fade-out.
  Run(1.1f);
  ASSERT_FALSE(engine::Prefs::HasKey("StoryX"));
  story->OnFinish();
  story->OnFinish();  // a second call starts nothing more
  EXPECT_EQ(engine::Prefs::GetInt("StoryX"), 1) << "written as the fade-out starts";
  Run(0.5f);
  EXPECT_GT(story->overlay()->color().a, 0.3f) << "fading out to white";
  EXPECT_EQ(story->overlay()->color().r, 1);
  // 1.45 s after OnFinish, just before the switch; the next 0.1 s carries the time over 1.5 s.
  Run(0.95f);
  EXPECT_EQ(Scene(), "StoryX");
  Run(0.1f);
  EXPECT_EQ(Scene(), "GameplayScene");
}

TEST_F(StoryBaseTest, ALoadStillHeldBackAtTwoAndAHalfSecondsIsReplacedByAPlainLoad) {
  auto* slow = world.CreateObject("Slow")->AddComponent<SlowLoad>();
  slow->story = story;
  Run(1.1f);
  story->OnFinish();
  // OnFinish has already stored the key. With it deleted, the 1 read at the end can only come from
  // the fallback.
  engine::Prefs::DeleteKey("StoryX");  // the fallback writes it again
  // 2.4 s is far beyond the ordinary 1.5 s, which shows that the hold works; the next 0.15 s
  // passes the 2.5 s limit.
  Run(2.4f);
  EXPECT_EQ(Scene(), "StoryX");
  Run(0.15f);
  EXPECT_EQ(Scene(), "GameplayScene");
  EXPECT_EQ(engine::Prefs::GetInt("StoryX"), 1);
}

TEST_F(StoryBaseTest, AStoryWithoutANameStillLeavesForTheLevel) {
  story->SetName("");
  Run(1.1f);
  story->OnFinish();
  // Past the ordinary 1.5 s but short of the 2.5 s fallback, so the level has to arrive by the
  // normal background load.
  Run(1.6f);
  EXPECT_EQ(Scene(), "GameplayScene");
  EXPECT_FALSE(engine::Prefs::HasKey(""));
}

}  // namespace
