/*
 * Runs the skeleton animation player and its data parser against small JSON documents held in the
 * tests. Playback tests give an AnimationState parsed data, choose an animation on track 0, push
 * time in with Update, then read back the events, completions and current entry. Listeners run
 * inside Update, so they are subscribed before time moves. Other tests ask the data directly for
 * poses, sprites and draw order, feed the parser malformed documents, or drive the component
 * through Awake and World::Step.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "test_support.h"

namespace {

using engine::AnimationState;
using engine::SkeletonData;

// Steps of 1/8 s are exact in binary, so event times land on known updates.
constexpr float kStep = 0.125f;

// In walk the event at 1.0 is listed before the one at 0.25, so a test that sees them in time
// order also shows that the order in the document does not matter.
std::shared_ptr<const SkeletonData> Data() {
  std::string error;
  auto data = SkeletonData::Parse(nlohmann::json::parse(R"({
    "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "rotation": 10 } ],
    "animations": {
      "walk": { "duration": 1.0,
                "events": [ { "name": "end", "time": 1.0 }, { "name": "step", "time": 0.25 } ],
                "bones": { "arm": [ { "time": 0, "rotation": 0 }, { "time": 0.5, "rotation": 40 } ] } },
      "fright": { "duration": 0.5, "events": [ { "name": "fall", "time": 0.375 } ] },
      "idle": { "duration": 2 } } })"),
                                  error);
  EXPECT_TRUE(data) << error;
  return std::make_shared<const SkeletonData>(std::move(*data));
}

// The callbacks capture this recorder's address, which is also the subscription key, so it must
// stay in place for as long as the state is updated.
struct Recorder {
  std::vector<std::pair<std::string, float>> events;  // name, total seconds played when raised
  int completions = 0;
  // Advanced by the test, not by the recorder. An event is therefore stamped with the time at the
  // end of the update that raised it, which can be later than the event's own time.
  float now = 0;
  void Attach(AnimationState& s) {
    s.onEvent.Subscribe(this, [this](engine::TrackEntry&, const engine::EventData& e) { events.emplace_back(e.name, now); });
    s.onComplete.Subscribe(this, [this](engine::TrackEntry&) { ++completions; });
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (auto& [e, t] : events) n += e == name;
    return n;
  }
};

TEST(SkeletonAnimation, LoopingEventsFireOncePerLoopAtTheirTimes) {
  AnimationState state;
  state.SetData(Data());
  Recorder rec;
  rec.Attach(state);
  ASSERT_TRUE(state.SetAnimation(0, "walk", true));
  for (int i = 0; i < 24; ++i) {  // three loops
    // The clock moves before Update because the callbacks read it while Update is still running.
    rec.now += kStep;
    state.Update(kStep);
  }
  // An event inside the animation is raised by the update that moves past its time, not by the one
  // that lands on it: step at 0.25 waits for the update from 0.25 to 0.375. An event at the very
  // end is raised as the loop completes, so end is stamped 1.0 exactly.
  std::vector<std::pair<std::string, float>> expected = {
      {"step", 0.375f}, {"end", 1.0f}, {"step", 1.375f}, {"end", 2.0f}, {"step", 2.375f}, {"end", 3.0f}};
  EXPECT_EQ(rec.events, expected);
  EXPECT_EQ(rec.completions, 3);
}

TEST(SkeletonAnimation, OneLongUpdateRaisesEveryLoopItCrosses) {
  AnimationState state;
  state.SetData(Data());
  Recorder rec;
  rec.Attach(state);
  state.SetAnimation(0, "walk", true);
  // From 0 to 2.5 the entry passes step at 0.25, 1.25 and 2.25, and end at 1.0 and 2.0. Two whole
  // loops are then taken off, which leaves an animation time of 0.5.
  state.Update(2.5f);
  EXPECT_EQ(rec.Count("step"), 3);
  EXPECT_EQ(rec.Count("end"), 2);
  EXPECT_EQ(rec.completions, 2);
  EXPECT_FLOAT_EQ(state.GetCurrent(0)->animationTime(), 0.5f);
}

TEST(SkeletonAnimation, EntryTimeScaleAndOneShotEnd) {
  AnimationState state;
  state.SetData(Data());
  Recorder rec;
  rec.Attach(state);
  // The time scale belongs to the entry that SetAnimation returns, so the state itself is still
  // updated in unscaled seconds.
  state.SetAnimation(0, "fright", false)->SetTimeScale(2);
  state.Update(0.125f);  // 0.25 into the animation
  EXPECT_EQ(rec.Count("fall"), 0);
  state.Update(0.125f);  // 0.5: the event at 0.375 and the end
  EXPECT_EQ(rec.Count("fall"), 1);
  EXPECT_EQ(rec.completions, 1);
  EXPECT_TRUE(state.GetCurrent(0)->isComplete());
  // More time after the end must not raise the event or the completion again.
  state.Update(5);
  EXPECT_EQ(rec.Count("fall"), 1);
  EXPECT_EQ(rec.completions, 1);
}

TEST(SkeletonAnimation, ReplacingTheEntryFromAnEventStopsItsLaterEvents) {
  AnimationState state;
  state.SetData(Data());
  int ends = 0;
  // The handler swaps the entry while Update is still working through walk. The 1.5 s update would
  // otherwise go on to reach end at 1.0, so Update has to notice that the entry is no longer the
  // current one.
  state.onEvent.Subscribe(&state, [&](engine::TrackEntry&, const engine::EventData& e) {
    if (e.name == "step") state.SetAnimation(0, "idle", true);
    if (e.name == "end") ++ends;
  });
  state.SetAnimation(0, "walk", true);
  state.Update(1.5f);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(state.GetCurrent(0)->animationName(), "idle");
}

TEST(SkeletonAnimation, QueuedEntryFollowsTheEnd) {
  AnimationState state;
  state.SetData(Data());
  state.SetAnimation(0, "fright", false);
  state.AddAnimation(0, "idle", true);
  state.Update(0.25f);
  EXPECT_EQ(state.GetCurrent(0)->animationName(), "fright");
  // The two updates add up to exactly 0.5, the duration of fright. The queued entry takes over in
  // the update that reaches the end, not in the one after it.
  state.Update(0.25f);
  EXPECT_EQ(state.GetCurrent(0)->animationName(), "idle");
}

TEST(SkeletonAnimation, PoseInterpolatesKeysOverTheSetUpPose) {
  auto data = Data();
  const auto* walk = data->FindAnimation("walk");
  const int arm = data->FindBone("arm");
  EXPECT_FLOAT_EQ(data->Pose(walk, arm, 0.25f).rotation, 30);  // 10 + half of 40
  EXPECT_FLOAT_EQ(data->Pose(walk, arm, 0.9f).rotation, 50);   // held after the last key
  // Without an animation the bone keeps its set-up rotation.
  EXPECT_FLOAT_EQ(data->Pose(nullptr, arm, 0.25f).rotation, 10);
}

TEST(SkeletonAnimation, PartSpritesFollowTheirKeysAndDrawOrderFillsInTheRest) {
  std::string error;
  auto data = SkeletonData::Parse(nlohmann::json::parse(R"({
    "bones": [ { "name": "root" },
               { "name": "head", "parent": "root", "part": { "sprite": "Face", "size": [1, 1], "pivot": [0.5, 0.75], "rotation": 180 } },
               { "name": "leg", "parent": "root" } ],
    "drawOrder": ["leg", "head"],
    "animations": { "scare": { "duration": 1, "bones": { "head": [
      { "time": 0.2, "sprite": "FaceFear" }, { "time": 0.6, "sprite": "FaceCalm" } ] } } } })"), error);
  ASSERT_TRUE(data) << error;
  // Bones are held as indices in document order: root 0, head 1, leg 2. The listed names come
  // first, as 2 and 1, and the unlisted root is added after them.
  EXPECT_EQ(data->drawOrder, (std::vector<int>{2, 1, 0}));
  const int head = data->FindBone("head");
  EXPECT_EQ(data->bones[static_cast<size_t>(head)].partPivot, glm::vec2(0.5f, 0.75f));
  EXPECT_FLOAT_EQ(data->bones[static_cast<size_t>(head)].partRotation, 180);
  const auto* scare = data->FindAnimation("scare");
  // Sprites switch at a key and hold until the next one. Before the first key, at 0.2, the part's
  // own sprite shows.
  const struct {
    float time;
    const char* sprite;
  } cases[] = {{0, "Face"}, {0.2f, "FaceFear"}, {0.5f, "FaceFear"}, {0.7f, "FaceCalm"}};
  for (const auto& c : cases) EXPECT_EQ(data->PartSprite(scare, head, c.time), c.sprite) << c.time;
  EXPECT_EQ(data->PartSprite(nullptr, head, 0.5f), "Face");
  EXPECT_EQ(data->PartSprite(scare, data->FindBone("leg"), 0.5f), "");
}

TEST(SkeletonAnimation, MalformedDataIsRefusedWithOneReason) {
  // Each text is well-formed JSON, so the refusal has to come from Parse and not from the JSON
  // reader. The faults include an unknown parent, an event at 2 in an animation lasting 1, and a
  // bone listed twice in the draw order.
  const char* cases[] = {
      R"({"bones": []})",
      R"({"bones": [{"name": "a", "parent": "b"}], "animations": {}})",
      R"({"bones": [], "animations": {"x": {"duration": -1}}})",
      R"({"bones": [], "animations": {"x": {"duration": 1, "events": [{"name": "e", "time": 2}]}}})",
      R"({"bones": [], "animations": {"x": {"duration": 1, "bones": {"ghost": []}}}})",
      R"({"bones": [{"name": "a"}], "drawOrder": ["a", "a"], "animations": {}})",
      R"({"bones": [{"name": "a"}], "drawOrder": ["b"], "animations": {}})",
      R"({"bones": [{"name": "a", "part": {"sprite": "S", "pivot": "centre"}}], "animations": {}})",
      R"({"bones": [{"name": "a", "part": {"sprite": "S", "rotation": [1]}}], "animations": {}})",
      R"({"bones": [{"name": "a"}], "animations": {"x": {"duration": 1, "bones": {"a": [{"time": 0, "sprite": 3}]}}}})",
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(SkeletonData::Parse(nlohmann::json::parse(text), error)) << text;
    // A refusal that gives no reason fails as well, since the caller has nothing else to report.
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(SkeletonAnimation, ComponentLoadsDataBesideItsTemplateAndSurvivesBadNames) {
  test_support::TempAssets assets;
  assets.Write("Resources/Character/Broken.json", "{ not json");
  // The cache outlives a single world, so it is emptied to keep data loaded by an earlier test
  // from answering here.
  engine::SkeletonData::ClearCache();
  engine::World w;
  engine::LogCapture log;
  auto* obj = w.CreateObject("Broken");
  auto* broken = obj->AddComponent<engine::SkeletonAnimation>();
  broken->skeletonDataAsset = "Character/Broken";
  broken->Awake();
  EXPECT_EQ(broken->skeletonData(), nullptr);
  EXPECT_EQ(log.Count("Character/Broken"), 1u);
  // A component whose data failed to load still has a usable state, which answers with null
  // instead of an entry.
  EXPECT_EQ(broken->state().SetAnimation(0, "walk", true), nullptr);

  // HeroAnimation is not among the files written above, so the root is moved off the temporary
  // directory and the cache emptied before the second component loads.
  engine::AssetStore::SetRoot({});
  engine::SkeletonData::ClearCache();
  auto* hero = w.CreateObject("Hero")->AddComponent<engine::SkeletonAnimation>();
  hero->skeletonDataAsset = "Character/HeroAnimation";
  hero->Awake();
  ASSERT_NE(hero->skeletonData(), nullptr);
  EXPECT_EQ(hero->state().SetAnimation(0, "no such animation", true), nullptr);
  // The same unknown name is asked for twice to show that it is logged only once, so a call
  // repeated each frame would not flood the log.
  EXPECT_EQ(hero->state().SetAnimation(0, "no such animation", true), nullptr);
  EXPECT_EQ(log.Count("no such animation"), 1u);
  ASSERT_NE(hero->state().SetAnimation(0, "walk", true), nullptr);
  // Stepping the world is enough to advance the component's state; the test does not call Update
  // itself.
  w.Step(0.25f);
  EXPECT_FLOAT_EQ(hero->state().GetCurrent(0)->trackTime(), 0.25f);
}

}  // namespace
