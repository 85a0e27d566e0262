// Lifecycle calls that change the lists the World is walking, throwing game code, and Worlds that go
// away out of order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Shared record of lifecycle calls as "label.Method", in call order. It lives outside the Worlds
// so that it can still be read after one has been destroyed.
std::vector<std::string> calls;

// Records its calls and runs an optional action from each.
struct Hook : Behaviour {
  // Awake runs inside AddComponent, before the caller can set a label, so it is recorded under
  // this default.
  std::string label = "h";
  // An action runs after its call is recorded, so the call counts even when the action destroys
  // this very object.
  std::function<void(Hook&)> onAwake, onDisable, onDestroy;
  void Awake() override {
    calls.push_back(label + ".Awake");
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override { calls.push_back(label + ".OnEnable"); }
  void OnDisable() override {
    calls.push_back(label + ".OnDisable");
    if (onDisable) onDisable(*this);
  }
  void OnDestroy() override {
    calls.push_back(label + ".OnDestroy");
    if (onDestroy) onDestroy(*this);
  }
};

struct Extra : Behaviour {
  void OnDisable() override { calls.push_back("extra.OnDisable"); }
  void OnDestroy() override { calls.push_back("extra.OnDestroy"); }
};

// Destroys its object while AddComponent or Instantiate is still working on it.
struct SelfDestroyer : Behaviour {
  void Awake() override { world().DestroyImmediate(&gameObject()); }
};

struct LateCounter : Behaviour {
  int late = 0;
  void LateUpdate() override { ++late; }
};

size_t CountOf(const std::string& call) { return static_cast<size_t>(std::count(calls.begin(), calls.end(), call)); }

class LifecycleFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
  World world{std::make_unique<ManualClock>()};

  Hook* AddHook(SceneObject* obj, const std::string& label) {
    auto* h = obj->AddComponent<Hook>();
    h->label = label;
    return h;
  }
};

// Behaviours added or objects destroyed by the very calls a deactivation or destruction is making:
// every original behaviour is called once, what was added is left alone, nothing freed is touched.
struct ChangeCase {
  const char* name;
  bool destroy;  // destroy the parent (else deactivate it)
  // An empty function means the call only records. The second argument is the child when the
  // parent's behaviour acts, and the parent when fromChild is set.
  std::function<void(Hook&, SceneObject& other)> inDisable;
  std::function<void(Hook&, SceneObject& other)> inDestroy;
  std::vector<std::string> expectedOnce;
  // The child is destroyed instead and its behaviour acts on the parent.
  bool fromChild = false;
};

// Each case builds a parent with behaviours a and b and a child with c, steps once, clears the
// records and then triggers the change. The same World serves all cases, so each must leave no
// objects behind.
TEST_F(LifecycleFaultTest, LoopsSurviveBehavioursAddedOrDestroyedInsideLifecycleCalls) {
  const std::vector<ChangeCase> cases = {
      {"AddComponent in OnDisable while deactivating", false,
       [](Hook& h, SceneObject&) { h.gameObject().AddComponent<Extra>(); }, nullptr,
       {"a.OnDisable", "b.OnDisable", "c.OnDisable"}},
      {"AddComponent in OnDestroy", true, nullptr,
       [](Hook& h, SceneObject&) { h.gameObject().AddComponent<Extra>(); },
       {"a.OnDestroy", "b.OnDestroy", "c.OnDestroy"}},
      {"DestroyImmediate of a child in the parent's OnDisable", false,
       [](Hook& h, SceneObject& child) { h.world().DestroyImmediate(&child); }, nullptr,
       {"a.OnDisable", "b.OnDisable", "c.OnDisable", "c.OnDestroy"}},
      {"DestroyImmediate of a child in the parent's OnDisable while destroying", true,
       [](Hook& h, SceneObject& child) { h.world().DestroyImmediate(&child); }, nullptr,
       {"a.OnDisable", "b.OnDisable", "c.OnDisable", "a.OnDestroy", "b.OnDestroy", "c.OnDestroy"}},
      {"DestroyImmediate of the parent in a child's OnDisable", true,
       [](Hook& h, SceneObject& parent) { h.world().DestroyImmediate(&parent); }, nullptr,
       {"a.OnDisable", "b.OnDisable", "c.OnDisable", "a.OnDestroy", "b.OnDestroy", "c.OnDestroy"}, true},
      {"DestroyImmediate of the parent in a child's OnDestroy", true, nullptr,
       [](Hook& h, SceneObject& parent) { h.world().DestroyImmediate(&parent); },
       {"a.OnDisable", "b.OnDisable", "c.OnDisable", "a.OnDestroy", "b.OnDestroy", "c.OnDestroy"}, true},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    calls.clear();
    SceneObject* parent = world.CreateObject("Parent");
    SceneObject* child = world.CreateObject("Child", &parent->transform());
    Hook* a = AddHook(parent, "a");
    AddHook(parent, "b");
    Hook* c = AddHook(child, "c");
    // A full component list (four), so that one more moves it.
    parent->AddComponent<LateCounter>();
    parent->AddComponent<LateCounter>();
    Hook* actor = tc.fromChild ? c : a;
    SceneObject* other = tc.fromChild ? parent : child;
    // The action captures this iteration's locals by reference, which holds because the tree is
    // destroyed before the iteration ends.
    if (tc.inDisable) actor->onDisable = [&, f = tc.inDisable](Hook& h) { f(h, *other); };
    if (tc.inDestroy) actor->onDestroy = [&, f = tc.inDestroy](Hook& h) { f(h, *other); };
    world.Step(0.02f);
    calls.clear();
    // With fromChild the destroy starts at the child and its action takes the parent down from
    // inside, so c is reached by two nested destroys and must still get each call once.
    if (tc.destroy) world.DestroyImmediate(tc.fromChild ? child : parent);
    else parent->SetActive(false);
    world.Step(0.02f);
    for (const auto& call : tc.expectedOnce) EXPECT_EQ(CountOf(call), 1u) << call;
    EXPECT_EQ(CountOf("extra.OnDisable"), 0u) << "a behaviour added during the walk is not part of it";
    // In the destroy cases parent already points at a destroyed object, so only a deactivated one
    // is destroyed here.
    if (!tc.destroy) world.DestroyImmediate(parent);
    EXPECT_EQ(world.RootObjects().size(), 0u);
    world.Step(0.02f);
  }
}

// What a destroy's own calls wake or create: nothing it destroys wakes again, and objects created in
// the dying tree (or while the World goes) get their on-disable and destroyed calls too.
TEST_F(LifecycleFaultTest, WhatDestroyCallsWakeOrCreateIsDestroyedProperly) {
  struct Case {
    const char* name;
    std::function<void(World&, SceneObject& parent, Hook& a)> run;
    std::vector<std::pair<std::string, size_t>> expected;
  };
  const std::vector<Case> cases = {
      {"AddComponent in the OnDisable of a behaviour being destroyed",
       [](World& w, SceneObject&, Hook& a) {
         // The 0 expected for a.OnEnable shows that adding a behaviour here does not enable again
         // the one being destroyed.
         a.onDisable = [](Hook& h) { h.gameObject().AddComponent<Extra>(); };
         w.DestroyImmediate(&a);
       },
       {{"a.OnDisable", 1}, {"a.OnEnable", 0}, {"a.OnDestroy", 1}}},
      {"a child created in OnDisable of an object being destroyed",
       [](World& w, SceneObject& parent, Hook& a) {
         a.onDisable = [&w, &parent](Hook&) {
           w.CreateObject("Late", &parent.transform())->AddComponent<Hook>()->label = "late";
         };
         w.DestroyImmediate(&parent);
       },
       {{"late.OnDisable", 1}, {"late.OnDestroy", 1}}},
      {"an object created in OnDestroy while the World goes",
       [](World&, SceneObject&, Hook& a) {
         // Only arms the action: it fires when the World's destructor destroys a, and the object
         // it creates then has to be destroyed by the same teardown.
         a.onDestroy = [](Hook& h) { h.world().CreateObject("Late")->AddComponent<Hook>()->label = "late"; };
       },
       {{"late.OnDisable", 1}, {"late.OnDestroy", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block ends the World before the counts are read, so calls made by its destructor
      // are included.
      World w(std::make_unique<ManualClock>());
      SceneObject* parent = w.CreateObject("Parent");
      Hook* a = AddHook(parent, "a");
      w.Step(0.02f);
      calls.clear();
      c.run(w, *parent, *a);
      w.Step(0.02f);
    }
    for (const auto& [call, n] : c.expected) EXPECT_EQ(CountOf(call), n) << call;
  }
}

TEST_F(LifecycleFaultTest, ObjectDestroyedInItsOwnAwakeIsReturnedAsAbsent) {
  // A template's own behaviour does not wake, so the original survives; the copy wakes inside
  // Instantiate and is gone before it returns, hence null.
  SceneObject* original = world.CreateTemplateObject("Original", nullptr);
  original->AddComponent<SelfDestroyer>();
  EXPECT_EQ(world.Instantiate(*original), nullptr);
  SceneObject* plain = world.CreateObject("Plain");
  EXPECT_EQ(plain->AddComponent<SelfDestroyer>(), nullptr);
  // plain points at a destroyed object by now, so the check goes by name.
  EXPECT_EQ(world.Find("Plain"), nullptr);
  world.Step(0.02f);
  EXPECT_EQ(world.RootObjects().size(), 0u);
}

// The copy is parented under its own source, so copying from the live child list would meet the
// copy itself. The children are A and B when the call starts: the copy has 2, and the source has 3
// once the copy has joined it.
TEST_F(LifecycleFaultTest, CopyUnderItselfCopiesTheChildrenAsTheyWere) {
  SceneObject* obj = world.CreateObject("Obj");
  world.CreateObject("A", &obj->transform());
  world.CreateObject("B", &obj->transform());
  SceneObject* copy = world.Instantiate(*obj, &obj->transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().parent(), &obj->transform());
  ASSERT_EQ(copy->transform().childCount(), 2u);
  EXPECT_EQ(copy->transform().GetChild(0)->gameObject().name(), "A");
  EXPECT_EQ(copy->transform().GetChild(1)->gameObject().name(), "B");
  EXPECT_EQ(obj->transform().childCount(), 3u);
  // Copying under one of its own children works the same way.
  SceneObject* under = world.Instantiate(*obj, obj->transform().GetChild(0));
  ASSERT_NE(under, nullptr);
  // The source now holds A, B and the first copy, so this one has 3 children, and its third is a
  // copy of that first copy with its own A and B. The new object under A is not included.
  EXPECT_EQ(under->transform().childCount(), 3u);
  EXPECT_EQ(under->transform().GetChild(2)->childCount(), 2u);
}

// A sequence, like a per-frame call, may destroy its own object at once and still read itself
// (as absent) until it next waits.
Sequence DestroyOwnObject(Behaviour& self, std::vector<bool>& alive) {
  co_await NextFrame();
  self.world().DestroyImmediate(&self.gameObject());
  alive.push_back(self.IsAlive());
  alive.push_back(self.gameObject().IsAlive());
}

TEST_F(LifecycleFaultTest, SequenceMayDestroyItsOwnObjectAtOnce) {
  auto* owner = world.CreateObject("Owner")->AddComponent<LateCounter>();
  std::vector<bool> alive;
  owner->StartSequence(DestroyOwnObject(*owner, alive));
  world.Step(0.02f);
  world.Step(0.02f);
  // Both reads after the destroy say absent; an empty vector would mean the sequence never got
  // past its wait.
  EXPECT_EQ(alive, std::vector<bool>({false, false}));
  EXPECT_EQ(world.Find("Owner"), nullptr);
  EXPECT_EQ(world.objectCount(), 0u);
}

// A plain TEST, because the fixture's World would be live throughout and Current() could never
// become null. Worlds go in an order other than newest first: removing first leaves second
// current, removing second falls back to outer, and removing outer leaves the newer third in
// place.
TEST(WorldCurrentTest, FallsBackToTheNewestLiveWorld) {
  auto outer = std::make_unique<World>(std::make_unique<ManualClock>());
  auto first = std::make_unique<World>(std::make_unique<ManualClock>());
  auto second = std::make_unique<World>(std::make_unique<ManualClock>());
  EXPECT_EQ(World::Current(), second.get());
  first.reset();
  EXPECT_EQ(World::Current(), second.get());
  second.reset();
  EXPECT_EQ(World::Current(), outer.get());
  auto third = std::make_unique<World>(std::make_unique<ManualClock>());
  EXPECT_EQ(World::Current(), third.get());
  outer.reset();
  third.reset();
  EXPECT_EQ(World::Current(), nullptr);
}

// Not derived from std::exception, so a handler for that type does not catch it.
struct NonStandard {};

Sequence WaitOnThrowingCondition(int& after) {
  co_await WaitUntil([]() -> bool { throw NonStandard{}; });
  ++after;
}

Sequence ThrowNonStandard() {
  co_await NextFrame();
  throw NonStandard{};
}

struct ThrowingClock : Clock {
  int calls = 0;
  double Now() override {
    // The count goes up before the throw, so only the second reading fails and the third returns
    // 0.06.
    if (++calls == 2) throw std::runtime_error("clock gone");
    return calls * 0.02;
  }
};

// Everything the engine calls into game code with: a throw of any kind is one log line naming the
// thrower, and the rest of the frame (after-frame calls, destroys, scene switches) still runs.
TEST_F(LifecycleFaultTest, ThrowsFromGameCodeNeverLeaveTheFrame) {
  SceneObject* obj = world.CreateObject("Waiter");
  auto* counter = obj->AddComponent<LateCounter>();
  int after = 0;
  LogCapture log;
  counter->StartSequence(WaitOnThrowingCondition(after));
  counter->StartSequence(ThrowNonStandard());
  Event<int> event;
  int second = 0;
  event.Subscribe(this, [](int) { throw NonStandard{}; });
  // Subscribed after the throwing handler, under a different owner, so it gets the value only if
  // Raise carries on past the throw.
  event.Subscribe(&second, [&](int v) { second = v; });
  SceneObject* doomed = world.CreateObject("Doomed");
  world.Destroy(doomed);

  EXPECT_NO_THROW(world.Step(0.02f));
  // The second frame is there for ThrowNonStandard, which waits one frame before it throws.
  EXPECT_NO_THROW(world.Step(0.02f));
  EXPECT_NO_THROW(event.Raise(7));
  EXPECT_EQ(second, 7) << "the other handlers still run";
  EXPECT_EQ(counter->late, 2);
  EXPECT_EQ(after, 0) << "a sequence whose condition throws is stopped";
  EXPECT_EQ(world.runningSequenceCount(), 0u);
  EXPECT_EQ(world.Find("Doomed"), nullptr);
  // One line over two frames: the failed condition is not reported again.
  EXPECT_EQ(log.Count("wait condition"), 1u) << log.Joined();
  EXPECT_TRUE(log.Contains(LogType::Error, "'Waiter'")) << log.Joined();
  EXPECT_EQ(log.Count("event handler"), 1u) << log.Joined();

  // The game's main loop keeps a last guard around the whole frame.
  auto clock = std::make_unique<ThrowingClock>();
  World guarded(std::move(clock));
  log.Clear();
  // True, false, true relies on the clock being read once per frame and not while the World is
  // built. The third frame shows that a failed one leaves the World able to go on.
  EXPECT_TRUE(guarded.GuardedFrame());
  EXPECT_FALSE(guarded.GuardedFrame());
  EXPECT_TRUE(guarded.GuardedFrame());
  EXPECT_EQ(log.Count("clock gone"), 1u) << log.Joined();
}

}  // namespace
