#pragma once
// Behaviours: the components attached to scene objects and driven by the World's lifecycle calls.
#include <string>

#include "engine/core/ref.h"
#include "engine/time/sequence.h"

namespace engine {

class SceneObject;
class Transform;
class World;
struct TypeInfo;
class Collider2D;
struct Collision2D;
class Joint2D;

class Behaviour : public Object {
 public:
  Behaviour();
  ~Behaviour() override;

  SceneObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;
  const std::string& name() const;
  const TypeInfo& typeInfo() const { return *type_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an active object: the state in which per-frame calls run.
  bool isActiveAndEnabled() const { return live_; }
  bool hasStarted() const { return started_; }
  // Its creation step has run (or is running); destroying it later runs OnDestroy.
  bool hasAwoken() const { return awoken_; }

  template <class T>
  T* GetComponent() const;

  // Lifecycle calls; each has an empty default.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter2D(Collider2D& other) {}
  virtual void OnTriggerStay2D(Collider2D& other) {}
  virtual void OnTriggerExit2D(Collider2D& other) {}
  virtual void OnCollisionEnter2D(const Collision2D& collision) {}
  virtual void OnCollisionStay2D(const Collision2D& collision) {}
  virtual void OnCollisionExit2D(const Collision2D& collision) {}
  virtual void OnJointBreak2D(Joint2D& joint) {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnApplicationQuit() {}
  virtual void OnPostRender() {}

  // Timed sequences owned by this behaviour. Starting one on an inactive object logs and does nothing.
  SequenceHandle StartSequence(Sequence sequence);
  void StopSequence(SequenceHandle& handle);
  void StopAllSequences();

 private:
  friend class World;
  friend class SceneObject;

  SceneObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;           // OnEnable has run and OnDisable has not
  bool destroyPending_ = false;
  bool destroyed_ = false;
  bool destroyCalled_ = false;  // OnDestroy has run or is running: a nested destroy must not repeat it
  bool inStartQueue_ = false;
  int order_ = 0;
  uint64_t seq_ = 0;
};

}  // namespace engine
