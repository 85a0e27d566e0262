#pragma once
// Scene objects and their transforms.
#include <atomic>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace engine {

class World;
class SceneObject;
struct TypeInfo;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& gameObject() const { return *owner_; }
  const LifeTokenPtr& lifeToken() const;

  // Local values, relative to the parent. Writing the value already held changes nothing.
  const glm::vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& p) {
    const bool moved = p != localPosition_;
    localPosition_ = p;
    if (moved) Moved(kMovedPosition);
  }
  const glm::vec3& localEulerAngles() const { return localEuler_; }
  void SetLocalEulerAngles(const glm::vec3& degrees) {
    const bool moved = degrees != localEuler_;
    localEuler_ = degrees;
    if (moved) Moved(kMovedRotation);
  }
  glm::quat localRotation() const;
  void SetLocalRotation(const glm::quat& q);
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& s) {
    const bool moved = s != localScale_;
    localScale_ = s;
    if (moved) Moved(kMovedScale);
  }

  // World values.
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& p);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& q);
  glm::vec3 eulerAngles() const;  // degrees in [0, 360)
  void SetEulerAngles(const glm::vec3& degrees);
  glm::vec3 lossyScale() const;

  glm::mat4 localMatrix() const;
  glm::mat4 localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const;
  glm::vec3 right() const { return TransformDirection({1, 0, 0}); }
  glm::vec3 up() const { return TransformDirection({0, 1, 0}); }

  // A 2D pose in one write, as physics hands its bodies back: the world position (z kept) and, unless
  // it is within `tolerance` degrees of the current one, the world angle about z (x and y kept).
  // Returns what position() x, y and eulerAngles().z read afterwards.
  glm::vec3 SetWorldPose2D(glm::vec2 position, float degrees, float tolerance);

  void Translate(const glm::vec3& delta) { SetPosition(position() + delta); }
  void Rotate(const glm::vec3& eulerDegrees) { SetLocalEulerAngles(localEuler_ + eulerDegrees); }

  // A number that changes whenever this transform's world matrix may have changed (its own local
  // values or any parent's): a cheap "moved since" test for the engine's systems.
  uint64_t changeStamp() const {
    return cache_.stamp != 0 && cache_.parent == parent_ ? cache_.stamp : IssueStamp();
  }
  // A number that changes whenever any transform's local values or parent change: lets a system
  // skip its scan of change stamps when nothing has moved anywhere.
  static uint64_t writeCount() { return writes_.load(std::memory_order_relaxed); }

  // The UI lays its rectangles out only when something they are laid out from changes. A rectangle
  // registers itself as its transform's layout owner; the hook hears of writes it did not make: the
  // local position, rotation or scale of an owned transform (`reparented` false) and the parent of any
  // transform (`reparented` true).
  using LayoutHook = void (*)(Transform& transform, bool reparented);
  static void SetLayoutHook(LayoutHook hook) { layoutHook_ = hook; }
  Behaviour* layoutOwner() const { return layoutOwner_; }
  void SetLayoutOwner(Behaviour* owner) { layoutOwner_ = owner; }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  size_t childCount() const { return children_.size(); }
  Transform* GetChild(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  const std::vector<Transform*>& children() const { return children_; }
  // A child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform& other) const;

 private:
  friend class World;
  // Matrices and rotations derived from the local values, computed when first asked for and kept
  // until they change. A write drops what it invalidates here and in every child below (so reads
  // never walk the parents to see whether they moved); a child whose cache already holds none of it
  // has nothing cached further down either, which keeps repeated writes cheap, and children that
  // never cached anything are not visited at all. The local values are written only through the
  // setters (the World's copies fill transforms that hold nothing yet); a parent pointer changed
  // behind SetParent's back is noticed on the next read.
  enum : unsigned {
    kLocalRotation = 1,
    kLocal = 2,
    kWorld = 4,
    kRotation = 8,  // with `plain`
    kInverse = 16,
    kEuler = 32,
  };
  static constexpr unsigned kWorldBits = kWorld | kInverse;
  static constexpr unsigned kRotationBits = kWorldBits | kRotation | kEuler;
  static constexpr unsigned kMovedPosition = kLocal | kWorldBits;
  static constexpr unsigned kMovedScale = kMovedPosition;
  static constexpr unsigned kMovedRotation = kLocalRotation | kLocal | kRotationBits;
  struct Cache {
    uint64_t stamp = 0;  // 0: changed since last handed out; otherwise unique to one world matrix
    const Transform* parent = nullptr;  // the parent the cache was made under
    unsigned have = 0;
    bool plain = true;  // no rotation on this transform or any parent (valid with kRotation)
    // A child may hold something a move here drops; when false the children need no visit.
    bool childCached = false;
    glm::quat localRotation{1, 0, 0, 0};
    glm::mat4 local{1};
    glm::mat4 world{1};
    glm::quat rotation{1, 0, 0, 0};
    glm::mat4 inverse{1};
    glm::vec3 eulerAngles{0};
  };
  // The local values changed: drops `lost` here and what depends on it below.
  void Moved(unsigned lost);
  // The parent changed: nothing cached here or below holds.
  void Reparented();
  uint64_t IssueStamp() const;
  // Brings the cache of this transform (and what it needs of its parents) up to date for `need`.
  const Cache& Update(unsigned need) const {
    return (cache_.have & need) == need && cache_.parent == parent_ ? cache_ : Refresh(need);
  }
  const Cache& Refresh(unsigned need) const;
  void Compute(unsigned need) const;

  static std::atomic<uint64_t> writes_;
  static inline LayoutHook layoutHook_ = nullptr;

  SceneObject* owner_;
  Behaviour* layoutOwner_ = nullptr;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 localPosition_{0};
  glm::vec3 localEuler_{0};
  glm::vec3 localScale_{1};
  mutable Cache cache_;
};

class SceneObject : public Object {
 public:
  SceneObject(World& world, std::string name);
  ~SceneObject() override;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  // A template held by the asset store: never receives lifecycle calls and is never found by queries.
  bool isTemplate() const { return template_; }
  bool surviveSceneLoad() const { return persistent_; }
  // Being destroyed: queries no longer find it, though its calls may still be running.
  bool destroyPending() const { return destroyPending_; }
  // Source template path of a loaded template root, empty otherwise.
  const std::string& templatePath() const { return templatePath_; }

  template <class T>
  T* AddComponent();
  Behaviour* AddComponent(const TypeInfo& type);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Behaviour>>& components() const { return components_; }

  Ref<SceneObject> ref() { return Ref<SceneObject>(this); }

 private:
  friend class World;
  friend class Behaviour;
  friend class Transform;
  Behaviour* Attach(std::unique_ptr<Behaviour> b, const TypeInfo& type);

  World* world_;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool template_ = false;
  bool persistent_ = false;
  bool destroyPending_ = false;
  bool destroyQueued_ = false;  // Destroy() was called without delay: gone at the end of this frame
  std::string templatePath_;
  std::vector<std::unique_ptr<Behaviour>> components_;
};

inline const LifeTokenPtr& Transform::lifeToken() const { return owner_->lifeToken(); }

}  // namespace engine

#include "engine/reflect/type_info.h"

namespace engine {

template <class T>
T* SceneObject::AddComponent() {
  return static_cast<T*>(AddComponent(TypeOf<T>()));
}

namespace detail {
// A component as T, or null. A class nothing can derive from is told by its registered type, one
// pointer compare: the UI and physics walk such lookups up and down the hierarchy every frame.
template <class T>
T* ComponentAs(Behaviour* c) {
  if constexpr (std::is_final_v<T>) return &c->typeInfo() == &TypeOf<T>() ? static_cast<T*>(c) : nullptr;
  else return dynamic_cast<T*>(c);
}
}  // namespace detail

template <class T>
T* SceneObject::GetComponent() const {
  for (auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = detail::ComponentAs<T>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy() && !template_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto* child : transform_.children())
    if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy() && !template_) return out;
  for (auto* t : GetComponents<T>()) out.push_back(t);
  for (auto* child : transform_.children())
    for (auto* t : child->gameObject().GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* Behaviour::GetComponent() const {
  return owner_->GetComponent<T>();
}

}  // namespace engine
