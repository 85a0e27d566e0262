/*
 * Checks in which order and at which moment a World calls its behaviours: on creation, frame by
 * frame, on switching off and on, on destruction and in copies. The probe behaviours append a
 * labelled line to the shared list calls, a test drives frames with Step, and Take hands over the
 * lines since the last look and empties the list. A test therefore has to drain the setup lines
 * before the part it compares. Later tests cover lookup, transform composition, and the mask that
 * tells which per-frame calls a class takes part in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Shared by the tests in this file, so the fixture empties it before a test; lines left by an
// earlier one would otherwise turn up in the first comparison.
std::vector<std::string> calls;

// The label is read when a call happens. AddComponent has already run Awake and OnEnable when it
// returns, so a label assigned afterwards shows from Start on. Reflecting the label lets a copy
// carry it before the copy wakes.
struct Probe : Behaviour {
  std::string label = "p";
  void Awake() override { calls.push_back(label + ".Awake"); }
  void OnEnable() override { calls.push_back(label + ".OnEnable"); }
  void Start() override { calls.push_back(label + ".Start"); }
  void Update() override { calls.push_back(label + ".Update"); }
  void LateUpdate() override { calls.push_back(label + ".LateUpdate"); }
  void FixedUpdate() override { calls.push_back(label + ".FixedUpdate"); }
  void OnDisable() override { calls.push_back(label + ".OnDisable"); }
  void OnDestroy() override { calls.push_back(label + ".OnDestroy"); }
  static void Reflect(Fields<Probe>& f) { f.Field("label", &Probe::label); }
};

struct Early : Probe {
  static constexpr int kExecutionOrder = -100;
};

struct Linker : Behaviour {
  Ref<SceneObject> target;
  Ref<Probe> probe;
  Ref<Transform> anchor;
  int count = 0;
  int runtimeOnly = 0;  // not reflected: starts fresh in a copy
  static void Reflect(Fields<Linker>& f) {
    f.Field("target", &Linker::target).Field("probe", &Linker::probe).Field("anchor", &Linker::anchor).Field("count", &Linker::count);
  }
};

struct Thrower : Behaviour {
  int updates = 0;
  void Update() override {
    // Counted before the throw, so the number tells how often the call was made although none of
    // them finishes.
    ++updates;
    throw std::runtime_error("boom");
  }
};

std::vector<std::string> Take() {
  auto out = calls;
  calls.clear();
  return out;
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
  World world{std::make_unique<ManualClock>()};
};

TEST_F(LifecycleTest, CreationAndEnableRunAtOnceStartBeforeFirstFrame) {
  auto* obj = world.CreateObject("A");
  auto* p = obj->AddComponent<Probe>();
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  EXPECT_FALSE(p->hasStarted());
  world.Step(0.02f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.Start", "p.FixedUpdate", "p.Update", "p.LateUpdate"}));
  world.Step(0.0f);  // no fixed step without game time
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, DeactivationAndReactivationNeverRepeatCreationOrStart) {
  auto* parent = world.CreateObject("Parent");
  auto* child = world.CreateObject("Child", &parent->transform());
  child->AddComponent<Probe>();
  world.Step(0.01f);
  Take();
  // The child's own switch is untouched; it goes inactive because an ancestor did, and its
  // behaviour hears OnDisable at once, without a Step.
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.OnDisable"}));
  world.Step(0.01f);
  EXPECT_TRUE(Take().empty());
  parent->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.OnEnable"}));
}

TEST_F(LifecycleTest, ExecutionOrderDecidesWhoStartsFirst) {
  auto* a = world.CreateObject("A");
  a->AddComponent<Probe>()->label = "late";
  auto* b = world.CreateObject("B");
  b->AddComponent<Early>()->label = "early";
  Take();
  world.Step(0.0f);
  auto got = Take();
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[0], "early.Start");
  EXPECT_EQ(got[1], "late.Start");
  // Index 2 shows that both Starts come before the first Update, not Start and Update per
  // behaviour.
  EXPECT_EQ(got[2], "early.Update");
}

TEST_F(LifecycleTest, DestructionIsDeferredToTheEndOfTheFrameAndHandlesGoAbsent) {
  auto* parent = world.CreateObject("Parent");
  auto* child = world.CreateObject("Child", &parent->transform());
  auto* p = child->AddComponent<Probe>();
  Ref<SceneObject> parentRef(parent);
  Ref<Probe> probeRef(p);
  world.Step(0.0f);
  Take();
  world.Destroy(parent);
  EXPECT_TRUE(parentRef);  // still answers until the frame ends
  EXPECT_TRUE(probeRef);
  // This frame still makes two calls on the probe, then tears it down, which is why the teardown
  // sits at indices 2 and 3. From here on the raw pointers dangle, so the test asks the Refs.
  world.Step(0.0f);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(probeRef);
  EXPECT_EQ(probeRef.get(), nullptr);
  auto got = Take();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[2], "p.OnDisable");
  EXPECT_EQ(got[3], "p.OnDestroy");
  EXPECT_EQ(world.Find("Child"), nullptr);
}

struct SelfDestroying : Probe {
  void Awake() override {
    Probe::Awake();
    // Destroy only marks the object here, so AddComponent carries on and OnEnable still follows;
    // Start, which waits for a frame, is never reached.
    Destroy(&gameObject());
  }
};

TEST_F(LifecycleTest, AnObjectDestroyedDuringCreationNeverStarts) {
  auto* obj = world.CreateObject("Duplicate");
  obj->AddComponent<SelfDestroying>();
  world.Step(0.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnDestroy"}));
}

TEST_F(LifecycleTest, DelayedDestroyWaitsGameTime) {
  auto* obj = world.CreateObject("Bomb");
  Ref<SceneObject> ref(obj);
  world.Destroy(obj, 1.0f);
  // 40 steps of 0.02 make 0.8 seconds, short of the 1.0 delay; 15 more make 1.1. The gaps on both
  // sides keep float rounding in the sum from deciding the result.
  for (int i = 0; i < 40; ++i) world.Step(0.02f);
  EXPECT_TRUE(ref);
  for (int i = 0; i < 15; ++i) world.Step(0.02f);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, CopyRemapsReferencesIntoTheTreeAndKeepsOutsideOnes) {
  auto* outside = world.CreateObject("Outside");
  auto* root = world.CreateObject("Root");
  auto* child = world.CreateObject("Child", &root->transform());
  child->transform().SetLocalPosition({1, 2, 0});
  auto* probe = child->AddComponent<Probe>();
  probe->label = "orig";
  auto* linker = root->AddComponent<Linker>();
  // Two references point inside the tree being copied and must move to the copy's own child and
  // probe; the anchor lies outside and must stay.
  linker->target = Ref<SceneObject>(child);
  linker->probe = Ref<Probe>(probe);
  linker->anchor = Ref<Transform>(&outside->transform());
  linker->count = 7;
  linker->runtimeOnly = 99;
  Take();

  SceneObject* copy = world.Instantiate(*root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Root(Clone)");
  auto* copyLinker = copy->GetComponent<Linker>();
  ASSERT_NE(copyLinker, nullptr);
  SceneObject* copyChild = &copy->transform().Find("Child")->gameObject();
  EXPECT_EQ(copyLinker->target.get(), copyChild);
  EXPECT_EQ(copyLinker->probe.get(), copyChild->GetComponent<Probe>());
  EXPECT_EQ(copyLinker->anchor.get(), &outside->transform());
  EXPECT_EQ(copyLinker->count, 7);
  EXPECT_EQ(copyLinker->runtimeOnly, 0);
  EXPECT_EQ(copyChild->GetComponent<Probe>()->label, "orig");
  EXPECT_EQ(copyChild->transform().localPosition(), glm::vec3(1, 2, 0));
  // An active copy has woken before Instantiate returned.
  EXPECT_EQ(Take(), (std::vector<std::string>{"orig.Awake", "orig.OnEnable"}));
  SceneObject* copyOfCopy = world.Instantiate(*copy);
  EXPECT_EQ(copyOfCopy->name(), "Root(Clone)(Clone)");
}

TEST_F(LifecycleTest, CopyOfAnInactiveObjectWaitsForActivation) {
  auto* root = world.CreateObject("Pristine");
  root->AddComponent<Probe>();
  // The source has woken before it is switched off. The copy takes over the inactive state but not
  // the woken one, so its Awake is still due at first activation.
  root->SetActive(false);
  Take();
  SceneObject* copy = world.Instantiate(*root);
  EXPECT_TRUE(Take().empty());
  world.Step(0.0f);
  EXPECT_TRUE(Take().empty());
  copy->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  world.Step(0.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, ExceptionsAreLoggedAndTheFrameGoesOn) {
  LogCapture log;
  auto* obj = world.CreateObject("T");
  auto* t = obj->AddComponent<Thrower>();
  obj->AddComponent<Probe>();
  Take();
  world.Step(0.0f);
  world.Step(0.0f);
  // A count of 2 means the throw did not get the behaviour dropped from later frames, and the last
  // line being a LateUpdate means the frame ran on past the failing Update.
  EXPECT_EQ(t->updates, 2);
  EXPECT_TRUE(log.Contains(LogType::Error, "boom"));
  EXPECT_EQ(Take().back(), "p.LateUpdate");
}

TEST_F(LifecycleTest, FindsByNameTypePathAndAmongChildrenAndParents) {
  auto* root = world.CreateObject("Stage");
  auto* grid = world.CreateObject("Grid", &root->transform());
  auto* hinges = world.CreateObject("Fixed_hinges", &grid->transform());
  hinges->AddComponent<Probe>();
  auto* hidden = world.CreateObject("Hidden", &root->transform());
  hidden->AddComponent<Linker>();
  hidden->SetActive(false);
  EXPECT_EQ(world.Find("Stage/Grid/Fixed_hinges"), hinges);
  EXPECT_EQ(root->transform().Find("Grid/Fixed_hinges"), &hinges->transform());
  EXPECT_EQ(world.Find("Hidden"), nullptr);
  EXPECT_EQ(world.FindObjectOfType<Linker>(), nullptr);
  // Passing true lets the search see inactive objects; without it the switched-off Hidden counts
  // as missing.
  EXPECT_NE(world.FindObjectOfType<Linker>(true), nullptr);
  EXPECT_NE(root->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Linker>(), nullptr);
  EXPECT_NE(root->GetComponentInChildren<Linker>(true), nullptr);
  EXPECT_EQ(hinges->GetComponentInParent<Probe>(), hinges->GetComponent<Probe>());
}

TEST_F(LifecycleTest, TransformsComposeThroughParents) {
  auto* parent = world.CreateObject("P");
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalEulerAngles({0, 0, 90});
  auto* child = world.CreateObject("C", &parent->transform());
  child->transform().SetLocalPosition({1, 0, 0});
  // The parent's 90 degree turn takes the local (1, 0, 0) to (0, 1, 0), and its position adds 10
  // in x: world (10, 1, 0).
  glm::vec3 p = child->transform().position();
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  EXPECT_NEAR(child->transform().eulerAngles().z, 90, 1e-3);
  // With true the world pose is kept, so the local values become the former world ones: y goes
  // from 0 to 1 and z from 0 to 90 degrees.
  child->transform().SetParent(nullptr, true);
  EXPECT_NEAR(child->transform().localPosition().y, 1, 1e-5);
  EXPECT_NEAR(child->transform().localEulerAngles().z, 90, 1e-3);
}

// Classes that leave some per-frame calls at the default: the World walks only those that override one.
struct LateOnly : Behaviour {
  std::string label = "l";
  // Runs inside the walk over LateUpdate, after the line is logged, so a test can change the World
  // in mid-walk; left empty it does nothing.
  std::function<void(LateOnly&)> onLate;
  void LateUpdate() override {
    calls.push_back(label + ".LateUpdate");
    if (onLate) onLate(*this);
  }
};
struct EarlyLateOnly : LateOnly {
  static constexpr int kExecutionOrder = -50;
};
struct Quiet : Behaviour {
  void Start() override { calls.push_back("quiet.Start"); }
};
// The override is private, as class members are by default, so code outside cannot name it to see
// that it exists.
class HiddenUpdate : public Behaviour {
  void Update() override {}
};
// Hides the base Update with another signature and overrides nothing, yet the name no longer leads
// to the base version.
struct OtherUpdate : Behaviour {
  void Update(int) {}
};

TEST(FrameCallMask, FollowsWhatTheClassOverrides) {
  auto bit = [](FrameCall c) { return FrameCallBit(c); };
  const uint8_t probe = bit(FrameCall::FixedUpdate) | bit(FrameCall::Update) | bit(FrameCall::LateUpdate);
  struct Case {
    const TypeInfo& type;
    uint8_t expected;
  } cases[] = {
      {TypeOf<Quiet>(), 0},
      {TypeOf<Probe>(), probe},
      {TypeOf<Early>(), probe},  // inherited overrides count
      {TypeOf<LateOnly>(), bit(FrameCall::LateUpdate)},
      {TypeOf<EarlyLateOnly>(), bit(FrameCall::LateUpdate)},
      // What cannot be told apart from an override is walked.
      {TypeOf<HiddenUpdate>(), bit(FrameCall::Update)},
      {TypeOf<OtherUpdate>(), bit(FrameCall::Update)},
  };
  for (auto& c : cases) EXPECT_EQ(c.type.frameCalls, c.expected) << c.type.name;
}

TEST_F(LifecycleTest, PerFrameCallsKeepExecutionOrderAcrossClassesThatSkipSome) {
  // Creation order is a, quiet, l, e, b. With orders -100 for b and -50 for e, LateUpdate runs b,
  // e, a, l: a and l share the default order and keep their creation order.
  world.CreateObject("A")->AddComponent<Probe>()->label = "a";
  world.CreateObject("Q")->AddComponent<Quiet>();
  world.CreateObject("L")->AddComponent<LateOnly>()->label = "l";
  world.CreateObject("E")->AddComponent<EarlyLateOnly>()->label = "e";
  world.CreateObject("B")->AddComponent<Early>()->label = "b";
  world.Step(0.0f);
  Take();
  world.Step(0.02f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"b.FixedUpdate", "a.FixedUpdate", "b.Update", "a.Update",
                                              "b.LateUpdate", "e.LateUpdate", "a.LateUpdate", "l.LateUpdate"}));
}

TEST_F(LifecycleTest, BehavioursChangedDuringALateWalkFollowTheUsualRules) {
  auto* first = world.CreateObject("First")->AddComponent<LateOnly>();
  first->label = "first";
  auto* doomed = world.CreateObject("Doomed")->AddComponent<LateOnly>();
  doomed->label = "doomed";
  auto* paused = world.CreateObject("Paused")->AddComponent<LateOnly>();
  paused->label = "paused";
  SceneObject* spawnHost = world.CreateObject("Spawn");
  bool once = true;
  first->onLate = [&](LateOnly&) {
    // Acts on the first call only; a second run would go through doomed, which is destroyed by
    // then.
    if (!std::exchange(once, false)) return;
    world.DestroyImmediate(&doomed->gameObject());
    paused->SetEnabled(false);
    // Added mid-walk: woken now, walked once it has started.
    spawnHost->AddComponent<EarlyLateOnly>()->label = "spawned";
  };
  world.Step(0.0f);
  auto got = Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "first.LateUpdate"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "doomed.LateUpdate"), 0);
  EXPECT_EQ(std::count(got.begin(), got.end(), "paused.LateUpdate"), 0);
  EXPECT_EQ(std::count(got.begin(), got.end(), "spawned.LateUpdate"), 0);
  world.Step(0.0f);
  // The spawned one started with this frame, and its order of -50 puts it ahead of first.
  EXPECT_EQ(Take(), (std::vector<std::string>{"spawned.LateUpdate", "first.LateUpdate"}));
  paused->SetEnabled(true);
  world.Step(0.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"spawned.LateUpdate", "first.LateUpdate", "paused.LateUpdate"}));
}

}  // namespace
