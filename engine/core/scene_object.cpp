/*
 * Turns each transform's local position, angles and scale into world matrices, rotations and Euler
 * angles, and handles parenting, activation and attaching components. Reads go through Update,
 * which calls Refresh when a needed bit is missing; Refresh walks up to the first ancestor that is
 * ready and runs Compute from there down. Writes go through Moved, which drops what depended on
 * the old value here and below. Both halves rely on the `have`, `stamp` and `childCached` fields
 * of the Cache, so they must be changed together. Changes of active state and new components are
 * handed to the World, which runs the lifecycle calls.
 */
#include "engine/core/scene_object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {
std::atomic<uint64_t> nextInstanceId{1};

glm::quat EulerToQuat(const glm::vec3& deg) {
  glm::vec3 r = glm::radians(deg);
  // The 2D case, the same value as the product below with two identities, for one sincos.
  if (r.x == 0 && r.y == 0) return glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // Rotation about z first, then x, then y.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// fmod(a, 360) without the call for values within two turns, where it is exact (and so is this).
float Mod360(float a) {
  // The sign of the input is kept: 725 gives 5 through fmod, and -450 gives -450 + 360 = -90.
  const float m = std::abs(a);
  if (m < 360.0f) return a;
  if (m < 720.0f) return a - std::copysign(360.0f, a);
  return std::fmod(a, 360.0f);
}

// Wraps an angle into [0, 360): -450 becomes -90 in Mod360 and then 270.
float Wrap360(float a) {
  if (a >= 0.0f && a < 360.0f) return a;
  a = Mod360(a);
  if (a < 0) a += 360.0f;
  // Adding 360 to a tiny negative angle such as -1e-6 rounds to exactly 360 in float; this brings
  // it back to 0 so the upper bound stays excluded.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

// Difference of two angles in degrees, wrapped into (-180, 180].
float WrapDelta(float degrees) {
  // Gives the short way round: 350 - 10 = 340 becomes -20, and -180 becomes 180 because the lower
  // end is excluded.
  float d = Mod360(degrees);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

// Returns degrees, each angle in [0, 360), that EulerToQuat turns back into the same rotation up
// to rounding. The angles can differ from the ones the quaternion was made from, since x comes
// from an arcsine and reads within 90 degrees of zero.
glm::vec3 QuatToEuler(const glm::quat& q) {
  // Plain rotations about z are the common case in 2D: keep them exact.
  if (std::abs(q.x) < 1e-6f && std::abs(q.y) < 1e-6f) {
    float z = glm::degrees(2.0f * std::atan2(q.z, q.w));
    return {0, 0, Wrap360(z)};
  }
  // Inverse of R = Ry * Rx * Rz.
  glm::mat3 m = glm::mat3_cast(q);
  // In Ry * Rx * Rz the element at column 2, row 1 is -sin(x). Rounding can push it slightly past
  // 1, where asin would give NaN, hence the clamp.
  float sx = -m[2][1];
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // With x near 90 or -90 degrees (beyond about 89.2) cos(x) is almost zero, so both arguments
    // of the atan2 calls above vanish. There y and z turn about the same axis, so z is set to 0
    // and y takes the whole turn.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}
}  // namespace

Object::Object() : token_(std::make_shared<LifeToken>()), instanceId_(nextInstanceId++) {}
// Refs share the token and can outlive the object, so it is cleared here too, for objects freed
// without MarkDestroyed.
Object::~Object() { token_->alive = false; }

// ---- Transform ----

// Stamps are unique across transforms, so a parent replaced by another at the same address is noticed.
// Each thread takes them from the shared counter in blocks.
std::atomic<uint64_t> nextTransformStamp{1};

namespace {
// Returns a number no other call returns. The first thread to ask takes 1 to 4096, the next block
// starts at 4097. Stamps from different threads say nothing about which came first; they are meant
// to be compared for equality. 0 is not handed out, because a Cache uses it for "changed".
uint64_t NewStamp() {
  constexpr uint64_t kBlock = 4096;
  thread_local uint64_t next = 0, end = 0;
  if (next == end) {
    next = nextTransformStamp.fetch_add(kBlock, std::memory_order_relaxed);
    end = next + kBlock;
  }
  return next++;
}

// Transforms still to visit in a walk down a tree, without recursion: hierarchies may be deep.
class TransformStack {
 public:
  // The first 32 entries live in the inline array and further ones in `more_`; `n_` counts both.
  // Pop relies on this: entry number 33 has index 32 and is the first one in `more_`.
  void Push(const std::vector<Transform*>& list) {
    for (Transform* t : list) {
      if (n_ < kInline) inline_[n_] = t;
      else more_.push_back(t);
      ++n_;
    }
  }
  bool Pop(const Transform*& t) {
    if (n_ == 0) return false;
    --n_;
    if (n_ < kInline) {
      t = inline_[n_];
    } else {
      t = more_.back();
      more_.pop_back();
    }
    return true;
  }

 private:
  static constexpr size_t kInline = 32;
  const Transform* inline_[kInline];
  std::vector<const Transform*> more_;
  size_t n_ = 0;
};
}  // namespace

// Transforms are used from one thread: a relaxed load and store count without a locked instruction.
std::atomic<uint64_t> Transform::writes_{0};

// Setters call this after storing the new local value, with the bits that value feeds.
void Transform::Moved(unsigned lost) {
  writes_.store(writes_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  // The hook runs while the cached matrices are still those from before the write.
  if (layoutOwner_ && layoutHook_) layoutHook_(*this, false);
  cache_.have &= ~lost;
  cache_.stamp = 0;
  if (!cache_.childCached) return;
  // A move or scale here changes the world matrix and inverse of the children but not their
  // rotation, so those bits are kept below. A turn drops rotation and angles as well. The
  // children's own local matrices depend on no parent and stay in both cases.
  const unsigned below = (lost & kRotation) ? kRotationBits : kWorldBits;
  // Dropping everything leaves the children with nothing cached.
  const bool all = below == kRotationBits;
  if (all) cache_.childCached = false;
  TransformStack stack;
  stack.Push(children_);
  const Transform* t;
  while (stack.Pop(t)) {
    Cache& c = t->cache_;
    // Nothing cached here since the last drop: nothing below either.
    if ((c.have & below) == 0 && c.stamp == 0) continue;
    c.have &= ~below;
    c.stamp = 0;
    if (!c.childCached) continue;
    if (all) c.childCached = false;
    stack.Push(t->children_);
  }
}

// Called by changeStamp when the stamp is 0 or the parent pointer has changed. Besides issuing a
// stamp it prepares the ancestors, so that a later Moved on one of them reaches this transform and
// clears it.
uint64_t Transform::IssueStamp() const {
  if (cache_.parent != parent_) const_cast<Transform*>(this)->Reparented();
  cache_.stamp = NewStamp();
  // A parent that holds nothing would stop the next drop above this one short of it.
  for (const Transform* p = parent_; p; p = p->parent_) {
    Cache& c = p->cache_;
    c.childCached = true;
    if (c.stamp != 0 || (c.have & kWorldBits)) break;
    // Moved skips a transform with no world bits and stamp 0, along with everything below it. If a
    // grandchild is stamped while its parent holds nothing, a move of the root would stop at that
    // parent; giving the parent a stamp keeps the path open.
    c.stamp = NewStamp();
  }
  return cache_.stamp;
}

// The local matrix and local rotation survive, as they do not depend on the parent. Recording the
// parent afterwards marks the cache as valid for it.
void Transform::Reparented() {
  Moved(kRotationBits);
  cache_.parent = parent_;
}

// Fills the bits in `need` that are missing. The steps build on one another: local rotation, local
// matrix, world, inverse, then rotation and angles. The parent's world matrix or rotation is read
// without a check, so the parent must already be up to date; Refresh sees to that.
void Transform::Compute(unsigned need) const {
  Cache& c = cache_;
  const Cache* pc = parent_ ? &parent_->cache_ : nullptr;
  if ((need & (kLocalRotation | kLocal | kWorld | kRotation | kInverse | kEuler)) && !(c.have & kLocalRotation)) {
    c.localRotation = EulerToQuat(localEuler_);
    c.have |= kLocalRotation;
  }
  if ((need & (kLocal | kWorld | kInverse)) && !(c.have & kLocal)) {
    glm::mat4 m = glm::translate(glm::mat4(1), localPosition_);
    if (localEuler_ != glm::vec3(0)) m *= glm::mat4_cast(c.localRotation);
    c.local = glm::scale(m, localScale_);
    c.have |= kLocal;
  }
  if ((need & (kWorld | kInverse)) && !(c.have & kWorld)) {
    c.world = pc ? pc->world * c.local : c.local;
    c.have |= kWorld;
  }
  if ((need & kInverse) && !(c.have & kInverse)) {
    c.inverse = glm::inverse(c.world);
    c.have |= kInverse;
  }
  if ((need & (kRotation | kEuler)) && !(c.have & kRotation)) {
    // Under parents without rotation the product with their identity is the local rotation itself.
    const bool parentPlain = !pc || pc->plain;
    c.rotation = parentPlain ? c.localRotation : pc->rotation * c.localRotation;
    // The stored angles are compared with zero, so a transform turned by 360 degrees does not
    // count as plain.
    c.plain = parentPlain && localEuler_ == glm::vec3(0);
    c.have |= kRotation;
  }
  if ((need & kEuler) && !(c.have & kEuler)) {
    c.eulerAngles = QuatToEuler(c.rotation);
    c.have |= kEuler;
  }
  // Tells the parent that a move must visit its children from now on. Without it Moved would
  // return early and this cache would go stale.
  if (parent_ && (c.have & kRotationBits)) parent_->cache_.childCached = true;
}

const Transform::Cache& Transform::Refresh(unsigned need) const {
  // Parents need only their world matrix or rotation for what this transform needs; the walk up
  // stops at the first that has it.
  const unsigned parentNeed = (need & (kWorld | kInverse) ? kWorld : 0) | (need & (kRotation | kEuler) ? kRotation : 0);
  const Transform* chain[16];
  std::vector<const Transform*> more;
  size_t n = 0;
  for (const Transform* t = this; t; t = t->parent_) {
    // The transform itself is not a candidate for stopping, since Update has just found it
    // lacking. A parent whose own parent pointer changed does not count as ready either.
    if (t != this && (t->cache_.have & parentNeed) == parentNeed && t->cache_.parent == t->parent_) break;
    if (n < 16) chain[n] = t;
    else more.push_back(t);
    ++n;
  }
  // Works from the topmost collected ancestor down to this transform at index 0, so that each
  // Compute finds its parent done. The first 16 levels sit on the stack and deeper ones in `more`.
  for (size_t i = n; i-- > 0;) {
    const Transform* t = i < 16 ? chain[i] : more[i - 16];
    if (t->cache_.parent != t->parent_) const_cast<Transform*>(t)->Reparented();
    t->Compute(i == 0 ? need : parentNeed);
  }
  return cache_;
}

glm::quat Transform::localRotation() const { return Update(kLocalRotation).localRotation; }
// The rotation is stored as Euler angles, so localEulerAngles afterwards gives the converted
// angles in [0, 360).
void Transform::SetLocalRotation(const glm::quat& q) { SetLocalEulerAngles(QuatToEuler(q)); }

glm::mat4 Transform::localMatrix() const { return Update(kLocal).local; }

glm::mat4 Transform::localToWorldMatrix() const { return Update(kWorld).world; }

glm::mat4 Transform::worldToLocalMatrix() const { return Update(kInverse).inverse; }

// Needs the parent's world matrix alone, so reading a position does not make this transform build
// its own.
glm::vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  return glm::vec3(parent_->Update(kWorld).world * glm::vec4(localPosition_, 1));
}

void Transform::SetPosition(const glm::vec3& p) {
  if (!parent_) {
    SetLocalPosition(p);
    return;
  }
  SetLocalPosition(glm::vec3(parent_->Update(kInverse).inverse * glm::vec4(p, 1)));
}

glm::quat Transform::rotation() const {
  if (!parent_) return localRotation();
  return Update(kRotation).rotation;
}

void Transform::SetRotation(const glm::quat& q) {
  if (!parent_) {
    SetLocalEulerAngles(QuatToEuler(q));
    return;
  }
  const Cache& pc = parent_->Update(kRotation);
  // World rotation is parent times local, so the local one is inverse(parent) times q: under a
  // parent turned 30 degrees about z, a world angle of 90 is stored as 60.
  SetLocalEulerAngles(QuatToEuler(pc.plain ? q : glm::inverse(pc.rotation) * q));
}

glm::vec3 Transform::eulerAngles() const {
  // A root gives back its own angles, wrapped: x = 100 reads as 100, whereas a trip through
  // QuatToEuler would describe the same turn with other angles.
  if (!parent_) return {Wrap360(localEuler_.x), Wrap360(localEuler_.y), Wrap360(localEuler_.z)};
  // Turned about z alone under parents that are not turned (2D): the angles are the local ones, as
  // for a root, without the trip through a quaternion.
  if (localEuler_.x == 0 && localEuler_.y == 0 && parent_->Update(kRotation).plain)
    return {0, 0, Wrap360(localEuler_.z)};
  return Update(kEuler).eulerAngles;
}

// Under parents without rotation the angles are stored as given: 450 stays 450 in the local angles
// and reads as 90 from eulerAngles.
void Transform::SetEulerAngles(const glm::vec3& degrees) {
  if (!parent_ || parent_->Update(kRotation).plain) {
    SetLocalEulerAngles(degrees);
    return;
  }
  SetRotation(EulerToQuat(degrees));
}

glm::vec3 Transform::SetWorldPose2D(glm::vec2 position, float degrees, float tolerance) {
  // pc->world may be read as well, because the inverse is computed from it and both bits are
  // dropped together. The cache is the parent's, so writes to this transform leave it valid.
  const Cache* pc = parent_ ? &parent_->Update(kRotation | kInverse) : nullptr;
  // Turned about z alone under parents that are not: the angles read as the local ones (see eulerAngles).
  const bool flat = pc && pc->plain && localEuler_.x == 0 && localEuler_.y == 0;
  const glm::vec3 e = flat ? glm::vec3(0, 0, Wrap360(localEuler_.z)) : eulerAngles();
  // As SetPosition({position, this->position().z}).
  glm::vec3 local;
  if (pc) {
    const float z = (pc->world * glm::vec4(localPosition_, 1)).z;
    local = glm::vec3(pc->inverse * glm::vec4(position, z, 1));
  } else {
    local = {position, localPosition_.z};
  }
  unsigned lost = local != localPosition_ ? kMovedPosition : 0u;
  // The difference is wrapped, so 359.9 and 0.1 count as 0.2 degrees apart.
  localPosition_ = local;
  // As SetEulerAngles({e.x, e.y, degrees}).
  const bool turn = std::abs(WrapDelta(e.z - degrees)) > tolerance;
  if (turn && (!pc || pc->plain)) {
    const glm::vec3 euler{e.x, e.y, degrees};
    if (euler != localEuler_) lost |= kMovedRotation;
    localEuler_ = euler;
  }
  // Position and angle share one Moved call here, so the caches below are dropped once and the
  // write count rises by one.
  if (lost) Moved(lost);
  if (turn && pc && !pc->plain) SetRotation(EulerToQuat({e.x, e.y, degrees}));
  const glm::vec3 now = pc ? glm::vec3(pc->world * glm::vec4(localPosition_, 1)) : localPosition_;
  const float z = flat ? (turn ? Wrap360(degrees) : e.z) : eulerAngles().z;
  return {now.x, now.y, z};
}

// Multiplies the scales axis by axis up the parents and ignores how they are turned.
glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(Update(kWorld).world * glm::vec4(p, 1));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1));
}
// Applies the rotation alone, so neither position nor scale affects the direction.
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }

// Moves this transform to the end of the new parent's children, or of the world's roots for null.
// With `worldPositionStays` the local values are recomputed to keep the world pose; otherwise they
// stay and the pose follows the new parent.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  for (Transform* p = parent; p; p = p->parent_) {
    if (p == this) {
      LogError("SetParent: an object cannot be its own ancestor (" + owner_->name() + ")");
      return;
    }
  }
  // Active state and world pose are read before the links change; afterwards they would already
  // reflect the new parent.
  bool wasActive = owner_->activeInHierarchy();
  glm::vec3 worldPos = position();
  glm::quat worldRot = rotation();
  glm::vec3 worldScale = lossyScale();
  World& world = owner_->world();
  if (parent_) std::erase(parent_->children_, this);
  else std::erase(world.roots_, owner_);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  else world.roots_.push_back(owner_);
  Reparented();
  if (layoutHook_) layoutHook_(*this, true);
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1);
    // World scale 6 under a parent scaled by 2 is stored as 3. An axis on which the parent's scale
    // is 0 gets 0 instead of a division by zero.
    SetLocalScale(glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                            ps.z != 0 ? worldScale.z / ps.z : 0));
  }
  bool nowActive = owner_->activeInHierarchy();
  // Comes last because it runs lifecycle calls, which then see the final parent and pose.
  if (wasActive != nowActive) world.OnActiveChanged(*owner_, nowActive);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// Empty parts are skipped, so "a//b" equals "a/b" and an empty path returns this transform. The
// first child with a matching name is taken for good: if it lacks the rest of the path the result
// is null, even when a later sibling of the same name has it. Inactive children are found too.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (auto* c : cur->children_)
      if (!c->owner_->destroyPending_ && c->owner_->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>{};
  if (!parent_) {
    const auto& roots = owner_->world().roots_;
    auto it = std::find(roots.begin(), roots.end(), owner_);
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
  }
  auto it = std::find(list.begin(), list.end(), this);
  return static_cast<int>(it - list.begin());
}

// The transform is taken out before the index is clamped, so in a list of 4 the highest position
// is 3, and SetAsLastSibling can pass the full size. Roots are left where they are. The order
// feeds no matrix, so nothing cached is dropped.
void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& list = parent_->children_;
  std::erase(list, this);
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (!parent_) return;
  SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

// ---- SceneObject ----

SceneObject::SceneObject(World& world, std::string name)
    : world_(&world), transform_(*this), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

// A rejected value leaves the old layer in place.
void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    LogWarning("SetLayer: layer " + std::to_string(layer) + " is outside 0-31 on " + name_);
    return;
  }
  layer_ = layer;
}

bool SceneObject::activeInHierarchy() const {
  if (template_) return false;
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().activeSelf_) return false;
  return true;
}

// The World hears of the switch when the effective state changes; under an inactive parent, or on
// a template, the flag alone is updated.
void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  bool now = activeInHierarchy();
  if (was != now) world_->OnActiveChanged(*this, now);
}

Behaviour* SceneObject::AddComponent(const TypeInfo& type) {
  if (!type.create) {
    LogError("AddComponent: " + type.name + " cannot be created");
    return nullptr;
  }
  if (destroyPending_ || !IsAlive()) {
    LogWarning("AddComponent: " + name_ + " is being destroyed; " + type.name + " not added");
    return nullptr;
  }
  return Attach(type.create(), type);
}

Behaviour* SceneObject::Attach(std::unique_ptr<Behaviour> b, const TypeInfo& type) {
  Behaviour* raw = b.get();
  // Owner, type and order are set before activation, which reads them. The type is kept by address
  // and must outlive the behaviour.
  raw->owner_ = this;
  raw->type_ = &type;
  raw->order_ = type.executionOrder;
  components_.push_back(std::move(b));
  Ref<Behaviour> added(raw);
  // Wakes the new behaviour at once on an active object. While the World builds a clone the object
  // is flagged as a template, which reads as inactive, so nothing wakes there.
  if (activeInHierarchy()) world_->ActivateTree(*this);
  return added.get();  // null when its creation step destroyed it (or its object)
}

}  // namespace engine
