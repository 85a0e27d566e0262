// Scene switches asked for during a switch, throwing scene-loaded handlers, and scene or template data
// of the wrong shape: each bad part is refused with one error line and the rest loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "test_support.h"

using namespace engine;

namespace scenefaults {

// The requesting component is created by the loader from JSON and cannot be handed a pointer, so
// the operation is passed to the test through this variable. Shared ownership keeps it readable
// after the switch has destroyed the component.
std::shared_ptr<AsyncOperation> requested;

// Asks for the next scene from its creation step, once.
struct AsyncRequester : Behaviour {
  void Awake() override {
    if (!requested) requested = Scenes().LoadSceneAsync("Second");
  }
};
// The JSON below names the type together with its namespace, as scenefaults.AsyncRequester.
SPANFOLK_REGISTER_COMPONENT(AsyncRequester);

enum class Mode { Calm, Wild };

// Has one field for each kind of value the JSON reader converts. The defaults are known, so a
// refused value shows as a field that still holds its default.
struct Numbers : Behaviour {
  Mode mode = Mode::Calm;
  int count = 1;
  float speed = 1;
  // Narrower than int, so 300 passes an int check and must still be refused here; plain truncation
  // would store 44.
  unsigned char small = 1;
  bool flag = false;
  glm::vec2 size{1, 1};
  std::vector<int> stops;
  static void Reflect(Fields<Numbers>& f) {
    // These names are the JSON keys, and the tests also look for them in the error lines, so
    // renaming one means changing the cases as well.
    f.Field("count", &Numbers::count)
        .Field("speed", &Numbers::speed)
        .Field("small", &Numbers::small)
        .Field("flag", &Numbers::flag)
        .Field("size", &Numbers::size)
        .Field("stops", &Numbers::stops)
        .Field("mode", &Numbers::mode);
  }
};
SPANFOLK_REGISTER_COMPONENT(Numbers);

// Counts errors only, so lines of other types do not disturb the checks for exactly one error.
size_t Errors(const LogCapture& log) {
  return static_cast<size_t>(std::count_if(log.entries().begin(), log.entries().end(),
                                           [](const LogEntry& e) { return e.type == LogType::Error; }));
}

class SceneFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { requested.reset(); }
  // TearDown runs before the fixture's members are destroyed, so the operation is let go while its
  // world still exists.
  void TearDown() override { requested.reset(); }
  // Declared before the world and so destroyed after it: the files outlast the world that loads
  // them.
  test_support::TempAssets assets;
  World world{std::make_unique<ManualClock>()};
};

// A load asked for while a background switch is activating (from a creation step or a scene-loaded
// handler) waits for that switch; the first operation reports done, then the second scene follows.
TEST_F(SceneFaultTest, LoadRequestedDuringAnAsyncSwitchRunsAfterIt) {
  assets.Write("Scenes/First.json",
               R"({"objects": [{"name": "One"}, {"name": "Asker", "components": [{"type": "scenefaults.AsyncRequester"}]}]})");
  assets.Write("Scenes/Plain.json", R"({"objects": [{"name": "One"}]})");
  assets.Write("Scenes/Second.json", R"({"objects": [{"name": "Two"}]})");
  for (bool fromHandler : {false, true}) {
    SCOPED_TRACE(fromHandler ? "from a scene-loaded handler" : "from Awake");
    requested.reset();
    auto& scenes = world.scenes();
    // This load comes before the handler is subscribed. Otherwise the handler would answer it and
    // ask for Second before the background switch had begun.
    ASSERT_TRUE(scenes.LoadSceneNow("Plain"));
    if (fromHandler)
      scenes.sceneLoaded.Subscribe(this, [&](const Scene& s) {
        if (s.name == "Plain" && !requested) requested = scenes.LoadSceneAsync("Second");
      });
    // The handler round loads Plain again because First contains the requester, whose Awake would
    // make the request before the handler could.
    auto first = scenes.LoadSceneAsync(fromHandler ? "Plain" : "First");
    world.Step(0.02f);  // read
    world.Step(0.02f);  // activate
    EXPECT_TRUE(first->isDone);
    EXPECT_FLOAT_EQ(first->progress, 1.0f);
    ASSERT_TRUE(requested);
    // Both First and Plain hold an object named One. Finding it here shows that the second load
    // has not cut into the first.
    EXPECT_NE(world.Find("One"), nullptr);
    for (int i = 0; i < 3; ++i) world.Step(0.02f);
    EXPECT_TRUE(requested->isDone);
    EXPECT_EQ(scenes.activeScene().name, "Second");
    EXPECT_NE(world.Find("Two"), nullptr);
    // The key is the fixture, which lives through both rounds. The call also runs in the Awake
    // round, where nothing is subscribed under it.
    scenes.sceneLoaded.Unsubscribe(this);
  }
}

TEST_F(SceneFaultTest, ThrowingSceneLoadedHandlerIsLoggedAndTheOthersRun) {
  assets.Write("Scenes/Home.json", R"({"objects": [{"name": "Home"}]})");
  auto& scenes = world.scenes();
  int told = 0;
  // Subscribed before the counting handler, so that one is reached only if the exception is caught
  // for each handler separately.
  scenes.sceneLoaded.Subscribe(this, [](const Scene&) { throw std::runtime_error("handler broke"); });
  scenes.sceneLoaded.Subscribe(&told, [&](const Scene&) { ++told; });
  LogCapture log;
  scenes.LoadScene("Home");
  // LoadScene only queues the switch, so the first throw happens inside Step. LoadSceneNow below
  // throws inside the call itself. Together they cover both paths and give two calls and two log
  // lines.
  EXPECT_NO_THROW(world.Step(0.02f));
  EXPECT_NO_THROW(scenes.LoadSceneNow("Home"));
  EXPECT_EQ(told, 2);
  EXPECT_EQ(log.Count("handler broke"), 2u) << log.Joined();
  EXPECT_TRUE(log.Contains(LogType::Error, "sceneLoaded")) << log.Joined();
}

// Wraps one Leaf object in depth parents: a depth of 1 gives an N with Leaf as its only child.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
  s += R"({"name": "Leaf"})";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}

// Each document holds one bad part next to a good object: one error line naming the part, the good
// object loads, nothing throws.
TEST_F(SceneFaultTest, WrongDataIsRefusedWithOneErrorLine) {
  struct Case {
    const char* name;
    std::string bad;   // an object node
    std::string says;  // in the error line
  };
  const std::string numbers = R"("components": [{"type": "scenefaults.Numbers", )";
  // The numbers are chosen to be valid JSON that does not fit the target. 1e39 fits a double but
  // is beyond the largest float, about 3.4e38; 1e10 is beyond a 32-bit int; 4294967297 is 2^32 +
  // 1, which would turn into a plausible 1 if cut to 32 bits.
  const std::vector<Case> cases = {
      {"name of the wrong type", R"({"name": 5})", "name"},
      {"tag of the wrong type", R"({"name": "T", "tag": [1]})", "tag"},
      {"component type of the wrong type", R"({"name": "C", "components": [{"type": 5}]})", "type"},
      {"components not a list", R"({"name": "C", "components": {"type": "scenefaults.Numbers"}})", "components"},
      {"children not a list", R"({"name": "C", "children": 3})", "children"},
      {"layer out of range", R"({"name": "L", "layer": 1e10})", "layer"},
      {"active not a flag", R"({"name": "A", "active": "yes"})", "active"},
      {"position beyond float", R"({"name": "P", "position": [1e39, 0]})", "position"},
      {"rotation not a number", R"({"name": "R", "rotation": "left"})", "rotation"},
      {"scale beyond float", R"({"name": "S", "scale": -1e39})", "scale"},
      {"int field beyond int", R"({"name": "F", )" + numbers + R"("count": 1e10}]})", "count"},
      {"int field with a fraction", R"({"name": "F", )" + numbers + R"("count": 2.5}]})", "count"},
      {"small int field out of range", R"({"name": "F", )" + numbers + R"("small": 300}]})", "small"},
      {"float field beyond float", R"({"name": "F", )" + numbers + R"("speed": 1e39}]})", "speed"},
      {"flag field from a number", R"({"name": "F", )" + numbers + R"("flag": 1}]})", "flag"},
      {"vector field beyond float", R"({"name": "F", )" + numbers + R"("size": [1, 1e39]}]})", "size"},
      {"list element beyond int", R"({"name": "F", )" + numbers + R"("stops": [1, 9e18]}]})", "stops"},
      {"enumeration from a huge number", R"({"name": "F", )" + numbers + R"("mode": 1e10}]})", "mode"},
      {"body type beyond int", R"({"name": "B", "components": [{"type": "Rigidbody2D", "bodyType": 4294967297}]})",
       "body type"},
      {"nesting too deep", Nested(20000), "deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The good object follows the bad one, so it appears only if loading carries on after the
    // refusal. The same file is rewritten for each case, so a scene has to be read afresh on every
    // load.
    assets.Write("Scenes/Bad.json", R"({"objects": [)" + c.bad + R"(, {"name": "Good"}]})");
    LogCapture log;
    bool loaded = false;
    EXPECT_NO_THROW(loaded = world.scenes().LoadSceneNow("Bad"));
    EXPECT_TRUE(loaded);
    EXPECT_NE(world.Find("Good"), nullptr);
    EXPECT_EQ(Errors(log), 1u) << log.Joined();
    EXPECT_TRUE(log.Contains(LogType::Error, c.says)) << log.Joined();
    // Only the cases that name the component in a proper list create one; the others skip these
    // checks. A bad field must not cost the object its component.
    if (auto* n = world.FindObjectOfType<Numbers>()) {
      EXPECT_EQ(n->count, 1);
      EXPECT_FLOAT_EQ(n->speed, 1);
      EXPECT_EQ(n->small, 1);
      EXPECT_FALSE(n->flag);
      EXPECT_EQ(n->size, glm::vec2(1, 1));
      // The list is refused as a whole: from [1, 9e18] the valid 1 is not kept either.
      EXPECT_TRUE(n->stops.empty());
      EXPECT_EQ(n->mode, Mode::Calm);
    }
    // Converting 1e39 to float could leave an infinity in the transform, which would spread to
    // everything placed relative to it.
    for (auto* o : world.RootObjects()) {
      EXPECT_TRUE(std::isfinite(o->transform().localPosition().x));
      EXPECT_TRUE(std::isfinite(o->transform().localScale().x));
    }
  }
  // The same checks hold for templates.
  assets.Write("Resources/Deep.json", Nested(20000));
  // A fresh capture, so the error count covers the template load alone.
  LogCapture log;
  SceneObject* deep = nullptr;
  EXPECT_NO_THROW(deep = Resources::Load("Deep"));
  // Nesting that is too deep costs the template its deep part, not the whole object.
  EXPECT_NE(deep, nullptr);
  EXPECT_EQ(Errors(log), 1u) << log.Joined();
}

}  // namespace scenefaults
