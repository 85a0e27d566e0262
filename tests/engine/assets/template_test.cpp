/*
 * Builds objects from JSON templates and scenes written to a temporary asset directory. A template
 * is loaded through Resources::Load, copied into a World by Instantiate, or dumped to JSON by
 * DumpTree and rebuilt by TreeBuilder, while scenes are switched through world.scenes(). Door
 * receives the fields and references the JSON sets; Loader and Controller append their calls to
 * one shared list, which is emptied before each test. Files are written before the first load that
 * needs them, because a loaded template is cached.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "test_support.h"

using namespace engine;

namespace tpl {

struct Door : Behaviour {
  float speed = 1;
  std::string label;
  glm::vec2 size{1, 1};
  std::vector<int> stops;
  // Both references have the same type and differ in how the JSON writes them: # leads to an
  // object in the same tree, @ to a template.
  Ref<SceneObject> target;
  Ref<SceneObject> prefab;
  // Left out of Reflect, so JSON cannot set it and a true value means that Awake has run.
  bool woke = false;
  void Awake() override { woke = true; }
  static void Reflect(Fields<Door>& f) {
    f.Field("speed", &Door::speed)
        .Field("label", &Door::label)
        .Field("size", &Door::size)
        .Field("stops", &Door::stops)
        .Field("target", &Door::target)
        .Field("prefab", &Door::prefab);
  }
};
SPANFOLK_REGISTER_COMPONENT(Door);

std::vector<std::string> order;
struct Loader : Behaviour {
  // Lower numbers run first. Controller sets none, and Loader is still called before it although
  // the scene lists Controller first.
  static constexpr int kExecutionOrder = -50;
  void Awake() override { order.push_back("Loader.Awake"); }
  void Start() override { order.push_back("Loader.Start"); }
};
struct Controller : Behaviour {
  void Awake() override { order.push_back("Controller.Awake"); }
  void Start() override { order.push_back("Controller.Start"); }
};
SPANFOLK_REGISTER_COMPONENT(Loader);
SPANFOLK_REGISTER_COMPONENT(Controller);

class TemplateTest : public ::testing::Test {
 protected:
  test_support::TempAssets assets;
  void SetUp() override { order.clear(); }
  void Write(const std::string& rel, const std::string& text) { assets.Write(rel, text); }
};

TEST_F(TemplateTest, NestedTemplatesWithOverridesAndReferences) {
  Write("Resources/Anchor.json", R"({"name": "Anchor", "layer": 8,
    "components": [{"type": "tpl.Door", "speed": 2, "label": "anchor"}],
    "children": [{"name": "Body", "position": [0, 0.5]}]})");
  // The path in target starts at the object with the id s1 and goes on by name. The add block
  // hangs two Anchor templates under Grid/Fixed_hinges, and the second one replaces the name, the
  // position and a single Door field.
  Write("Resources/Level/Level2.json", R"({"name": "Level2", "id": "root",
    "components": [{"type": "tpl.Door", "target": "#s1/Grid", "prefab": "@Anchor", "size": [6, 3], "stops": [1, 2, 3]}],
    "children": [
      {"id": "s1", "name": "Stage", "position": [10, 0],
       "children": [{"name": "Grid", "children": [{"name": "Fixed_hinges"}]}],
       "add": {"Grid/Fixed_hinges": [
          {"template": "Anchor", "position": [0, 0]},
          {"template": "Anchor", "name": "Far", "position": [6, 0], "set": {"tpl.Door": {"speed": 5}}}]}}]})");
  World world;
  SceneObject* level = Resources::Load("Level/Level2");
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(level->isTemplate());
  EXPECT_FALSE(level->GetComponent<Door>()->woke);  // templates never run
  EXPECT_EQ(Resources::Load("Level/Level2"), level);  // cached

  SceneObject* copy = world.Instantiate(*level);
  EXPECT_EQ(copy->name(), "Level2(Clone)");
  auto* door = copy->GetComponent<Door>();
  EXPECT_TRUE(door->woke);
  EXPECT_EQ(door->size, glm::vec2(6, 3));
  EXPECT_EQ(door->stops, (std::vector<int>{1, 2, 3}));
  ASSERT_TRUE(door->target);
  EXPECT_EQ(door->target.get(), &copy->transform().Find("Stage/Grid")->gameObject());  // remapped into the copy
  ASSERT_TRUE(door->prefab);
  // The template reference is not remapped: in the copy it still leads to the Anchor template, not
  // to one of the Anchor objects inside the copy.
  EXPECT_EQ(door->prefab->templatePath(), "Anchor");
  Transform* hinges = copy->transform().Find("Stage/Grid/Fixed_hinges");
  ASSERT_EQ(hinges->childCount(), 2u);
  EXPECT_EQ(hinges->GetChild(0)->gameObject().name(), "Anchor");
  EXPECT_EQ(hinges->GetChild(0)->gameObject().layer(), 8);
  EXPECT_FLOAT_EQ(hinges->GetChild(0)->gameObject().GetComponent<Door>()->speed, 2);
  EXPECT_FLOAT_EQ(hinges->GetChild(1)->gameObject().GetComponent<Door>()->speed, 5);
  // The set block changes only what it names, so the label still comes from the Anchor template.
  EXPECT_EQ(hinges->GetChild(1)->gameObject().GetComponent<Door>()->label, "anchor");
  // Positions add up along the parents: Stage at 10, Grid and Fixed_hinges at 0, Far at 6.
  EXPECT_NEAR(hinges->GetChild(1)->position().x, 16, 1e-5);
  EXPECT_NEAR(hinges->GetChild(1)->Find("Body")->position().y, 0.5, 1e-5);
}

TEST_F(TemplateTest, DumpRebuildsTheSameFields) {
  Write("Resources/Marker.json", R"({"name": "Marker"})");
  // Speed, label and stops all differ from Door's defaults, so a value lost on the way cannot pass
  // for a default one.
  Write("Resources/Anchor.json", R"({"name": "Anchor", "layer": 8, "rotation": 45,
    "components": [{"type": "tpl.Door", "speed": 2.5, "label": "a", "stops": [4], "target": "#body", "prefab": "@Marker"}],
    "children": [{"name": "Body", "id": "body", "active": false, "scale": [2, 1]}]})");
  World world;
  SceneObject* anchor = Resources::Load("Anchor");
  ASSERT_NE(anchor, nullptr);
  json dump = DumpTree(*anchor);
  // The source names the target by its id, but the dump writes a path that starts at the root's
  // name.
  EXPECT_EQ(dump["components"][0]["target"], "#Anchor/Body");
  EXPECT_EQ(dump["components"][0]["prefab"], "@Marker");
  EXPECT_EQ(dump["children"][0]["active"], false);
  // Rebuild from the dump: references written as paths resolve against the rebuilt tree.
  TreeBuilder builder(world, "dump");
  SceneObject* again = builder.Build(dump, nullptr);
  builder.Finish();
  EXPECT_EQ(DumpTree(*again), dump);
  // Comparing dumps cannot reveal a field that DumpTree leaves out, as it would be missing from
  // both sides. The live values are therefore checked too.
  auto* door = again->GetComponent<Door>();
  EXPECT_FLOAT_EQ(door->speed, 2.5f);
  EXPECT_EQ(door->stops, std::vector<int>{4});
  // The target has to be the Body of the rebuilt tree, not the one in the template that was
  // dumped.
  EXPECT_EQ(door->target.get(), &again->transform().Find("Body")->gameObject());
  EXPECT_EQ(door->prefab.get(), Resources::Load("Marker"));
  EXPECT_NEAR(again->transform().localEulerAngles().z, 45, 1e-5);
}

TEST_F(TemplateTest, BadTemplatesLogAndFallBack) {
  Write("Resources/Broken.json", "{not json");
  // Puts a good field after a bad one and an unknown type after a known one, so the checks below
  // can tell what one fault costs.
  Write("Resources/BadField.json", R"({"name": "X", "components": [
      {"type": "tpl.Door", "speed": "fast", "label": "kept"}, {"type": "NoSuchType"}]})");
  Write("Resources/Loop.json", R"({"name": "Loop", "children": [{"template": "Loop"}]})");
  World world;
  LogCapture log;
  EXPECT_EQ(Resources::Load("Missing"), nullptr);
  EXPECT_EQ(Resources::Load("Broken"), nullptr);
  // A path that climbs out of the asset directory gives null, just as a missing file does.
  EXPECT_EQ(Resources::Load("../etc/passwd"), nullptr);
  SceneObject* bad = Resources::Load("BadField");
  ASSERT_NE(bad, nullptr);
  EXPECT_FLOAT_EQ(bad->GetComponent<Door>()->speed, 1);  // default kept
  EXPECT_EQ(bad->GetComponent<Door>()->label, "kept");
  EXPECT_TRUE(log.Contains(LogType::Error, "speed"));
  EXPECT_TRUE(log.Contains(LogType::Error, "NoSuchType"));
  // A template that contains itself still loads; the inclusion is cut off with an error instead of
  // recursing without end.
  EXPECT_NE(Resources::Load("Loop"), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "includes itself"));
}

TEST_F(TemplateTest, ScenesLoadByExecutionOrderAndKeepSurvivors) {
  // A scene's place in this list is its build index, so HomeScene gets 0.
  Write("Scenes/build.json", R"({"scenes": ["HomeScene", "GameplayScene"]})");
  Write("Scenes/HomeScene.json", R"({"objects": [
      {"name": "Ctrl", "components": [{"type": "tpl.Controller"}]},
      {"name": "Load", "components": [{"type": "tpl.Loader"}]}]})");
  Write("Scenes/GameplayScene.json", R"({"objects": [{"name": "Gameplay"}]})");
  World world{std::make_unique<ManualClock>()};
  auto& scenes = world.scenes();
  EXPECT_EQ(scenes.sceneCountInBuildSettings(), 2);
  ASSERT_TRUE(scenes.LoadSceneNow("HomeScene"));
  EXPECT_EQ(scenes.activeScene().buildIndex, 0);
  world.Step(0.02f);
  // Every Awake comes before the first Start, and within each group the execution order decides.
  EXPECT_EQ(order, (std::vector<std::string>{"Loader.Awake", "Controller.Awake", "Loader.Start", "Controller.Start"}));
  world.DontDestroyOnLoad(world.Find("Ctrl"));
  for (int i = 0; i < 10; ++i) world.Step(0.1f);
  // One step of 0.02 and ten of 0.1 give 1.02.
  EXPECT_NEAR(Time::timeSinceLevelLoad(), 1.02, 1e-4);

  scenes.LoadScene("GameplayScene");
  EXPECT_NE(world.Find("Load"), nullptr);  // the switch happens at the end of the frame
  world.Step(0.02f);
  EXPECT_EQ(world.Find("Load"), nullptr);
  EXPECT_NE(world.Find("Ctrl"), nullptr);
  EXPECT_NE(world.Find("Gameplay"), nullptr);
  EXPECT_EQ(scenes.activeScene().name, "GameplayScene");

  auto op = scenes.LoadSceneAsync("HomeScene");
  // With activation held back, the operation reads the scene and then waits at 0.9, and the old
  // scene stays in place however many steps pass. Once it is allowed, a single step finishes the
  // switch.
  op->allowSceneActivation = false;
  for (int i = 0; i < 5; ++i) world.Step(0.02f);
  EXPECT_FLOAT_EQ(op->progress, 0.9f);
  EXPECT_FALSE(op->isDone);
  EXPECT_NE(world.Find("Gameplay"), nullptr);
  op->allowSceneActivation = true;
  world.Step(0.02f);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(world.Find("Gameplay"), nullptr);
  EXPECT_NE(world.Find("Load"), nullptr);

  LogCapture log;
  EXPECT_FALSE(scenes.LoadSceneNow("Nowhere"));
  // A failed load must leave the current scene as it was.
  EXPECT_EQ(scenes.activeScene().name, "HomeScene");
  EXPECT_TRUE(log.Contains(LogType::Error, "Nowhere"));
}

}  // namespace tpl
