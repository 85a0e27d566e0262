#pragma once
// The World owns every scene object of a run: the loaded scene, the objects that survive scene loads,
// and the templates. It runs the frame:
//   input → fixed steps (fixed-step calls, systems' physics step and notifications, sequences waiting
//   for the fixed step) → start calls → per-frame calls → sequences waiting a frame, seconds or a
//   condition → systems' frame update (tweens) → after-frame calls → render → end-of-frame sequences →
//   deferred destroys → scene switch.
#include <array>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/time/time.h"

namespace engine {

class SceneManager;
class AssetStore;

// A service of the World with hooks into the frame (physics, tweens, rendering, input, web requests).
class WorldSystem {
 public:
  explicit WorldSystem(World& world) : world_(world) {}
  virtual ~WorldSystem() = default;
  virtual void BeginFrame() {}
  virtual void FixedStep(float dt) {}
  virtual void FrameUpdate(float dt, float unscaledDt) {}
  virtual void Render() {}
  virtual void OnObjectDestroyed(SceneObject& obj) {}
  // Before the scene's objects are destroyed on a scene load.
  virtual void OnSceneUnload() {}

 protected:
  World& world_;
};

class World {
 public:
  explicit World(std::unique_ptr<Clock> clock = nullptr);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The World that static helpers (Time, Instantiate, Find...) use: the most recently created one still
  // alive, whatever order Worlds are destroyed in; null when there is none.
  static World* Current();

  // ---- objects ----
  SceneObject* CreateObject(std::string name = "New Game Object", Transform* parent = nullptr);
  // Copies an object tree: fields copied, references into the tree remapped. The copy's root is
  // named with "(Clone)". An active copy runs creation and on-enable before this returns; null when
  // the copy destroyed itself in them. The tree is copied as it was before the copy started, so the
  // parent may lie inside it.
  SceneObject* Instantiate(SceneObject& original, Transform* parent = nullptr);
  SceneObject* Instantiate(SceneObject& original, const glm::vec3& position, const glm::vec3& eulerDegrees,
                           Transform* parent = nullptr);
  void Destroy(SceneObject* obj, float delaySeconds = 0);
  void Destroy(Behaviour* component);
  void DestroyImmediate(SceneObject* obj);
  void DestroyImmediate(Behaviour* component);
  void DontDestroyOnLoad(SceneObject* obj);

  // Queries over live scene objects (templates never match).
  SceneObject* Find(std::string_view nameOrPath) const;  // active objects only
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  std::vector<SceneObject*> RootObjects() const;  // scene and surviving roots, in creation order
  size_t objectCount() const { return objects_.size(); }

  // ---- frame ----
  void Frame();  // one frame with real time read from the clock
  // Frame() for the game's main loop: whatever escapes the frame is logged and the loop goes on.
  // False when something escaped.
  bool GuardedFrame();
  void Step(float realDeltaSeconds);
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  double realtimeSinceStartup() const { return time_.unscaledTime; }
  Clock& clock() { return *clock_; }
  // OnApplicationPause to every live behaviour (the window was minimised or restored).
  void SetApplicationPaused(bool paused);
  // OnApplicationFocus to every live behaviour (the window lost or gained the keyboard focus).
  void SetApplicationFocus(bool focused);
  void Quit();  // OnApplicationQuit to every live behaviour
  bool quitRequested() const { return quitRequested_; }
  std::mt19937& random() { return random_; }
  void SeedRandom(uint32_t seed) { random_.seed(seed); }

  // ---- services ----
  template <class S>
  S& GetSystem();
  template <class S>
  S* FindSystem() const;
  SceneManager& scenes() { return *scenes_; }
  AssetStore& assets() { return *assets_; }

  // ---- used by the engine's loaders ----
  SceneObject* CreateTemplateObject(std::string name, Transform* parent);
  // Copies a tree without running anything: templates into templates, or a template into the scene.
  SceneObject* CloneTree(SceneObject& original, Transform* parent, bool asTemplate);
  // Runs creation and on-enable on every object of the tree that is active (scene objects only).
  void ActivateTree(SceneObject& root, bool byExecutionOrder = false);
  void ActivateTrees(const std::vector<SceneObject*>& roots, bool byExecutionOrder);
  void MarkAsTemplate(SceneObject& root, const std::string& path);
  void MakeLive(SceneObject& root);  // clears the template marks of a built tree (no lifecycle calls)
  // Destroys every scene object that does not survive scene loads, at once.
  void DestroySceneObjects();
  void ResetSceneTime() { time_.sceneLoadTime = time_.time; }

  // Sequences.
  SequenceHandle StartSequence(Behaviour& owner, Sequence sequence);
  void StopSequence(const SequenceHandle& handle);
  void StopSequencesOf(const Behaviour& owner);
  size_t runningSequenceCount() const { return sequences_.size(); }

 private:
  friend class SceneObject;
  friend class Transform;
  friend class Behaviour;
  friend struct WaitAwaiter;

  void RegisterBehaviour(Behaviour& b);
  void EnableBehaviour(Behaviour& b);
  void DisableBehaviour(Behaviour& b);
  void OnActiveChanged(SceneObject& obj, bool nowActive);
  void DeactivateTree(SceneObject& obj);
  void DisableObjects(const std::vector<SceneObject*>& objects);
  void RunStarts();
  void MergePending();
  static void InsertOrdered(std::vector<Behaviour*>& list, Behaviour* b);
  void DestroyNow(SceneObject& obj);
  void DestroyComponentNow(Behaviour& b);
  void ProcessDestroys();
  void CollectGarbage();
  void ResumeSequences(WaitCondition::Kind phase);
  void Resume(SequenceState& s);
  bool Ready(SequenceState& s, WaitCondition::Kind phase);
  template <class Fn>
  void ForEachLive(Fn&& fn);
  // Over the behaviours whose class overrides the call, as ForEachLive walks all of them.
  template <class Fn>
  void ForEachLive(FrameCall call, Fn&& fn);
  template <class Fn>
  void ForEachIn(const std::vector<Behaviour*>& list, Fn&& fn);
  void Guard(const Behaviour& b, const char* what, const std::function<void()>& call);
  template <class Fn>
  void ForEachSystem(const char* what, Fn&& fn);
  struct GarbageHold;
  SceneObject* CloneRecursive(SceneObject& original, Transform* parent, bool asTemplate, RemapContext& remap,
                              std::vector<std::pair<Behaviour*, Behaviour*>>& pairs,
                              const std::unordered_set<const SceneObject*>& sources);

  std::unique_ptr<Clock> clock_;
  double lastClock_ = -1;
  TimeState time_;
  std::mt19937 random_{12345};
  bool quitRequested_ = false;

  std::vector<std::unique_ptr<SceneObject>> objects_;  // all objects, roots and children
  std::vector<SceneObject*> roots_;
  std::vector<Behaviour*> behaviours_;  // awake behaviours, by execution order then creation
  // Per frame call, the part of behaviours_ whose class overrides it, in the same order.
  std::array<std::vector<Behaviour*>, static_cast<size_t>(FrameCall::Count)> frameLists_;
  std::vector<Behaviour*> pendingBehaviours_;
  std::vector<Behaviour*> startQueue_;
  int iterating_ = 0;
  // Lifecycle walks in progress: objects destroyed meanwhile keep their memory until the walks end.
  int holdGarbage_ = 0;
  bool behavioursDirty_ = false;
  uint64_t nextSeq_ = 1;

  struct PendingDestroy {
    Ref<SceneObject> obj;
    Ref<Behaviour> component;
    double at;  // game time
  };
  std::vector<PendingDestroy> pendingDestroys_;
  bool garbage_ = false;

  std::vector<std::shared_ptr<SequenceState>> sequences_;

  std::vector<std::unique_ptr<WorldSystem>> systems_;
  std::unordered_map<std::type_index, WorldSystem*> systemsByType_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<AssetStore> assets_;
};

template <class S>
S& World::GetSystem() {
  auto it = systemsByType_.find(typeid(S));
  if (it != systemsByType_.end()) return static_cast<S&>(*it->second);
  auto sys = std::make_unique<S>(*this);
  S& ref = *sys;
  systemsByType_[typeid(S)] = sys.get();
  systems_.push_back(std::move(sys));
  return ref;
}

template <class S>
S* World::FindSystem() const {
  auto it = systemsByType_.find(typeid(S));
  return it == systemsByType_.end() ? nullptr : static_cast<S*>(it->second);
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
  for (auto& o : objects_) {
    if (o->isTemplate() || o->destroyPending_) continue;
    if (!includeInactive && !o->activeInHierarchy()) continue;
    if (auto* c = o->GetComponent<T>()) return c;
  }
  return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (auto& o : objects_) {
    if (o->isTemplate() || o->destroyPending_) continue;
    if (!includeInactive && !o->activeInHierarchy()) continue;
    // As GetComponents<T>, without a vector per object: this runs over every object, every frame.
    for (auto& c : o->components_)
      if (!c->destroyed_)
        if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
  }
  return out;
}

// ---- static helpers over World::Current(), the way behaviours call them ----
SceneObject* Instantiate(SceneObject& original, Transform* parent = nullptr);
SceneObject* Instantiate(SceneObject& original, const glm::vec3& position, const glm::vec3& eulerDegrees = {},
                         Transform* parent = nullptr);
void Destroy(SceneObject* obj, float delaySeconds = 0);
void Destroy(Behaviour* component);
void DontDestroyOnLoad(SceneObject* obj);
SceneObject* Find(std::string_view nameOrPath);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  World* w = World::Current();
  return w ? w->FindObjectOfType<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  World* w = World::Current();
  return w ? w->FindObjectsOfType<T>(includeInactive) : std::vector<T*>{};
}

// Uniform random numbers from the World's one seedable generator.
struct Random {
  static float Range(float minInclusive, float maxInclusive);
  static int Range(int minInclusive, int maxExclusive);
  static float value();  // [0, 1]
};

}  // namespace engine
