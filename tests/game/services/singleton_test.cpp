/*
 * Exercises three singleton bases and two publishing helpers that differ in who keeps the place
 * when a second object appears. The persistent kind keeps the first and survives scene loads, the
 * plain kind registers the latest and lives with its scene, and the humble kind keeps the newest
 * by InitializationTime. Registration happens at creation, but a surplus object leaves only during
 * a later Step, so the tests step the World before counting. Instance() creates an object when
 * none can be found.
 */
#include "game/services/singleton.h"

#include <gtest/gtest.h>

#include "engine/assets/scene_manager.h"
#include "engine/core/world.h"
#include "test_support.h"

namespace singleton_test {

using VoloSDK::Singleton::Kiva_PersistentHumbleSingleton;
using VoloSDK::Singleton::Kiva_PersistentSingleton;
using VoloSDK::Singleton::Kiva_Singleton;

// Each derived creation step runs after the base's and records what the base decided.
struct Persistent : Kiva_PersistentSingleton<Persistent> {
  bool registeredAtCreation = false;
  void Awake() override {
    // The base step has to run first, because it decides the registration that the next line
    // records.
    Kiva_PersistentSingleton::Awake();
    registeredAtCreation = _instance.get() == this;
  }
};
struct Plain : Kiva_Singleton<Plain> {};
struct Humble : Kiva_PersistentHumbleSingleton<Humble> {};
// The scene file below names this type as text, so it has to be registered before the loader can
// create it. The other types are only created from code.
SPANFOLK_REGISTER_COMPONENT(Persistent);

TEST(PersistentSingleton, FirstObjectSurvivesSceneLoadsAndLaterOnesRemoveThemselves) {
  test_support::TempAssets assets;
  // Both objects carry the same component, and First is listed first, so it is the one expected to
  // register. Counter has no components and shows whether the rest of the scene loads.
  const char* shop = R"({"objects": [
      {"name": "First", "components": [{"type": "singleton_test.Persistent"}]},
      {"name": "Second", "components": [{"type": "singleton_test.Persistent"}]},
      {"name": "Counter"}]})";
  assets.Write("Scenes/Shop.json", shop);
  assets.Write("Scenes/Empty.json", R"({"objects": []})");

  engine::World world;
  ASSERT_TRUE(world.scenes().LoadSceneNow("Shop"));
  engine::Ref<engine::SceneObject> firstObj(world.Find("First"));
  ASSERT_TRUE(firstObj);
  Persistent* first = firstObj->GetComponent<Persistent>();
  EXPECT_TRUE(first->registeredAtCreation);
  // Right after loading, Second still exists but did not take over the registration. It goes away
  // in the Step below.
  EXPECT_FALSE(world.Find("Second")->GetComponent<Persistent>()->registeredAtCreation);
  EXPECT_EQ(Persistent::Instance(), first);
  world.Step(0.02f);
  EXPECT_EQ(world.Find("Second"), nullptr) << "the second destroys its own object";

  // Empty shows that the survivor outlives a scene without it. Loading Shop again brings new
  // copies of First and Second, and both have to give way to the original.
  for (const char* next : {"Empty", "Shop"}) {
    SCOPED_TRACE(next);
    ASSERT_TRUE(world.scenes().LoadSceneNow(next));
    world.Step(0.02f);
    // Inactive objects are included so that a duplicate which was merely switched off would still
    // be counted.
    auto all = world.FindObjectsOfType<Persistent>(/*includeInactive=*/true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], first);
    EXPECT_TRUE(firstObj);
    EXPECT_EQ(Persistent::Instance(), first);
  }
  EXPECT_NE(world.Find("Counter"), nullptr) << "the rest of the reloaded scene is there";
}

TEST(PersistentSingleton, InstanceBeforeAnyExistsCreatesOneThatRegistersItself) {
  engine::World world;
  Persistent* made = Persistent::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->registeredAtCreation) << "its own creation step registered it";
  EXPECT_TRUE(made->gameObject().surviveSceneLoad());
  EXPECT_EQ(Persistent::Instance(), made);
  // Removes the objects that belong to the scene. The singleton is marked to survive, so
  // Instance() must return the same pointer instead of creating another.
  world.DestroySceneObjects();
  EXPECT_EQ(Persistent::Instance(), made);
  EXPECT_EQ(world.FindObjectsOfType<Persistent>().size(), 1u);
}

TEST(Singleton, LatestRegistersAndALoadedOneIsFoundWhenTheRegisteredIsGone) {
  engine::World world;
  Plain* a = world.CreateObject("A")->AddComponent<Plain>();
  Plain* b = world.CreateObject("B")->AddComponent<Plain>();
  EXPECT_EQ(Plain::Instance(), b) << "a later creation overwrites the registration";
  // With the registered object gone, Instance() has to search the loaded objects, where it finds
  // A, before it considers creating a new one.
  world.DestroyImmediate(&b->gameObject());
  EXPECT_EQ(Plain::Instance(), a) << "found among the loaded objects";

  world.DestroySceneObjects();  // lives with its scene
  Plain* fresh = Plain::Instance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(world.Find("A"), nullptr);
  EXPECT_NE(fresh->gameObject().name(), "A");
  // Unlike the persistent kind, an instance created on demand here still ends with its scene.
  EXPECT_FALSE(fresh->gameObject().surviveSceneLoad());
  EXPECT_EQ(world.FindObjectsOfType<Plain>().size(), 1u);
}

TEST(HumbleSingleton, NewestWinsByInitializationTime) {
  engine::World world;
  Humble* old = Humble::Instance();
  ASSERT_NE(old, nullptr);
  engine::Ref<Humble> oldRef(old);
  // Moves game time forward by 0.5 so that the two initialization times differ. With equal times
  // there would be no newer object to prefer.
  world.Step(0.5f);
  Humble* newer = world.CreateObject("Newer")->AddComponent<Humble>();
  EXPECT_GT(newer->InitializationTime, old->InitializationTime);
  EXPECT_FLOAT_EQ(newer->InitializationTime, engine::Time::time());
  // The older object is not removed when the newer one is created but in this frame.
  world.Step(0.02f);
  EXPECT_FALSE(oldRef) << "the older object was destroyed";
  auto all = world.FindObjectsOfType<Humble>(/*includeInactive=*/true);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], newer);
  EXPECT_EQ(Humble::Instance(), newer);
  world.DestroySceneObjects();
  EXPECT_EQ(Humble::Instance(), newer) << "survives scene loads";
}

// Behaviours that publish themselves in a static Instance at creation, one of each kind of rule.
struct KeepsLater : engine::Behaviour {
  // Shared by all objects of the type. As a Ref it does not keep its object alive, and it reads as
  // empty once that object is destroyed.
  static inline engine::Ref<KeepsLater> Instance;
  void Awake() override { Spanfolk::Publish(*this, Instance); }
};
struct LaterLeaves : engine::Behaviour {
  static inline engine::Ref<LaterLeaves> Instance;
  void Awake() override { Spanfolk::PublishOrLeave(*this, Instance); }
};

// Runs the same steps for both helpers: the first object publishes itself, a second never replaces
// it, and the place becomes free only when the first is destroyed. The flag says whether the
// second object should be gone after one Step.
template <class T>
void FirstPublishedUntilItsObjectIsGone(bool laterLeaves) {
  engine::World world;
  T* first = world.CreateObject("First")->AddComponent<T>();
  // Holds the object rather than the component, since it is the whole object that leaves.
  engine::Ref<engine::SceneObject> second(&world.CreateObject("Second")->AddComponent<T>()->gameObject());
  EXPECT_EQ(T::Instance.get(), first);
  world.Step(0.02f);
  EXPECT_EQ(static_cast<bool>(second), !laterLeaves) << "a later one leaves only under PublishOrLeave";
  world.DestroyImmediate(&first->gameObject());
  EXPECT_FALSE(T::Instance) << "a destroyed object reads as absent";
  T* next = world.CreateObject("Next")->AddComponent<T>();
  EXPECT_EQ(T::Instance.get(), next) << "so the next one publishes itself";
}

TEST(Publish, FirstLiveObjectKeepsThePlaceAndLaterOnesStay) { FirstPublishedUntilItsObjectIsGone<KeepsLater>(false); }

TEST(Publish, FirstLiveObjectKeepsThePlaceAndLaterOnesLeave) { FirstPublishedUntilItsObjectIsGone<LaterLeaves>(true); }

}  // namespace singleton_test
