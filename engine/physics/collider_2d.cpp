/*
 * Turns collider settings into Box2D fixtures and keeps them on the right body. ShapeBuilder2D
 * maps local points through the collider-to-body matrix and, with the geometry helpers, cuts them
 * into circles, edges and convex polygons that Box2D accepts. Attach finds the body, lets the
 * subclass fill a builder and creates the fixtures; Detach destroys them, and a shape change runs
 * both. The two share the fixture list, the body link and the own static body, so what one sets
 * the other must undo. Neither touches fixtures while the physics world is locked.
 */
#include "engine/physics/collider_2d.h"

#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world_2d.h"
#include "engine/physics/rigidbody_2d.h"

namespace engine {

// ---- shape building ----

namespace {

float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum: positive for counter-clockwise order, negative for clockwise. The unit square
// (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1.
float SignedArea(const std::vector<glm::vec2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) a += Cross(p[i], p[(i + 1) % p.size()]);
  return a * 0.5f;
}

// Convex hull (counter-clockwise) of points welded at `weld` distance.
std::vector<glm::vec2> Hull(const std::vector<glm::vec2>& in, float weld) {
  std::vector<glm::vec2> pts;
  // Of points closer than `weld` the first one stays, so the result depends on the input order.
  for (auto p : in) {
    bool unique = true;
    for (auto q : pts)
      if (glm::dot(p - q, p - q) < weld * weld) unique = false;
    if (unique) pts.push_back(p);
  }
  if (pts.size() < 3) return {};
  // The two passes below need the points ordered by x, then by y.
  std::sort(pts.begin(), pts.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  std::vector<glm::vec2> h(2 * pts.size());
  size_t k = 0;
  // Lower side, left to right: a point that makes a right turn or lies on a straight line is
  // popped, so collinear points drop out.
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(h[k - 1] - h[k - 2], pts[i] - h[k - 2]) <= 0) --k;
    h[k++] = pts[i];
  }
  // Upper side, right to left. The bound t keeps this pass from popping points of the finished
  // lower side.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(h[k - 1] - h[k - 2], pts[i - 1] - h[k - 2]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  // The walk ends on its starting point, so the last entry repeats the first and is cut. The
  // corners of a unit square plus its centre reach k = 5 and leave four points.
  h.resize(k - 1);
  return h;
}

// Compares the turn direction at each corner with the first one that is not flat, so either
// winding passes. Nearly straight corners are skipped; a fully flat outline therefore passes too
// and is left for AddConvex to drop.
bool IsConvex(const std::vector<glm::vec2>& p) {
  const size_t n = p.size();
  float sign = 0;
  for (size_t i = 0; i < n; ++i) {
    float c = Cross(p[(i + 1) % n] - p[i], p[(i + 2) % n] - p[(i + 1) % n]);
    if (std::abs(c) < 1e-9f) continue;
    if (sign == 0) sign = c;
    else if ((c > 0) != (sign > 0)) return false;
  }
  return true;
}

// Expects a counter-clockwise triangle. Points on its border count as inside, so they block an
// ear.
bool InTriangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

// Ear clipping of a simple counter-clockwise polygon; empty when none is found (self-intersecting).
std::vector<std::array<glm::vec2, 3>> Triangulate(std::vector<glm::vec2> p) {
  std::vector<std::array<glm::vec2, 3>> out;
  // Each round cuts one corner and starts again on the smaller outline, so n points give n - 2
  // triangles. The caller must pass at least 3 points, as the last three are read without a check.
  while (p.size() > 3) {
    bool clipped = false;
    for (size_t i = 0; i < p.size(); ++i) {
      glm::vec2 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
      // A reflex or straight corner cannot be an ear in counter-clockwise order.
      if (Cross(b - a, c - b) <= 0) continue;
      bool empty = true;
      // Corners are compared by value, so a repeated point equal to one of them does not block the
      // ear.
      for (auto q : p)
        if (q != a && q != b && q != c && InTriangle(q, a, b, c)) empty = false;
      if (!empty) continue;
      out.push_back({a, b, c});
      p.erase(p.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    if (!clipped) return {};
  }
  out.push_back({p[0], p[1], p[2]});
  return out;
}

}  // namespace

// The longer of the two mapped axes. A circle stays a circle under uneven scale: with scale (2, 3)
// a radius of 0.5 becomes 1.5.
float ShapeBuilder2D::RadiusScale() const {
  return std::max(glm::length(glm::vec2(frame_[0])), glm::length(glm::vec2(frame_[1])));
}

// Refusal is final for this builder: shapes already added are dropped, the Add methods return at
// once from then on, and only the first cause is logged. Attach reads the flag and leaves the
// whole collider out.
void ShapeBuilder2D::Refuse(const std::string& what) {
  if (!refused_)
    LogError("Collider on '" + owner_ + "': " + what + " is not finite or beyond " +
             std::to_string(static_cast<int>(kMaxCoordinate)) + "; collider left out");
  refused_ = true;
  shapes_.clear();
}

void ShapeBuilder2D::AddCircle(glm::vec2 center, float radius) {
  if (refused_) return;
  // Checked before and after mapping, since a local value within range can leave it through scale
  // or translation.
  if (!std::isfinite(radius) || !InRange(center) || !InRange(Map(center)) || !InRange(radius * RadiusScale())) {
    Refuse("circle centre or radius");
    return;
  }
  if (!(radius > 0)) {
    LogWarning("Collider on '" + owner_ + "': circle radius " + std::to_string(radius) + " is not positive");
    radius = 0.001f;
  }
  auto s = std::make_unique<b2CircleShape>();
  s->m_p = ToB2(Map(center));
  // The minimum is applied again after scaling, because a tiny scale could shrink a positive
  // radius to nothing.
  s->m_radius = std::max(radius * RadiusScale(), 0.001f);
  shapes_.push_back(std::move(s));
}

void ShapeBuilder2D::AddBox(glm::vec2 center, glm::vec2 size, float radius) {
  if (refused_) return;
  if (!InRange(center) || !InRange(size) || !InRange(radius)) {
    Refuse("box centre, size or edge radius");
    return;
  }
  if (!(size.x > 0) || !(size.y > 0)) {
    LogWarning("Collider on '" + owner_ + "': box size must be positive");
    // A negative size is mirrored and a zero side gets a minimum: (-2, 0) becomes (2, 0.01).
    size = glm::max(glm::abs(size), glm::vec2(0.01f));
  }
  glm::vec2 h = size * 0.5f;
  // The corners are mapped one by one, so rotation and skew of the frame survive. A mirroring
  // scale may reverse their order, which the hull in AddConvex puts right.
  AddConvex({Map(center + glm::vec2(-h.x, -h.y)), Map(center + glm::vec2(h.x, -h.y)),
             Map(center + glm::vec2(h.x, h.y)), Map(center + glm::vec2(-h.x, h.y))},
            radius * RadiusScale());
}

void ShapeBuilder2D::AddPolygon(const std::vector<glm::vec2>& points, float radius) {
  if (refused_) return;
  if (points.size() < 3) {
    LogWarning("Collider on '" + owner_ + "': a polygon needs at least 3 points");
    return;
  }
  std::vector<glm::vec2> p;
  for (auto q : points) {
    if (!InRange(q)) {
      Refuse("a polygon point");
      return;
    }
    p.push_back(Map(q));
  }
  // Tested on the mapped points because a negative scale flips the winding, and Triangulate needs
  // counter-clockwise order.
  if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
  const float r = radius * RadiusScale();
  if (IsConvex(p) && p.size() <= static_cast<size_t>(b2_maxPolygonVertices)) {
    AddConvex(p, r);
    return;
  }
  auto triangles = Triangulate(p);
  if (triangles.empty()) {
    LogWarning("Collider on '" + owner_ + "': polygon crosses itself; using its convex hull");
    auto hull = Hull(p, b2_linearSlop);
    if (hull.size() <= static_cast<size_t>(b2_maxPolygonVertices)) {
      AddConvex(hull, r);
    } else {
      // A hull with too many vertices becomes a fan around its first point: 10 points give 8
      // triangles.
      for (size_t i = 1; i + 1 < hull.size(); ++i) AddConvex({hull[0], hull[i], hull[i + 1]}, r);
    }
    return;
  }
  for (auto& t : triangles) AddConvex({t[0], t[1], t[2]}, r);
}

bool ShapeBuilder2D::AddConvex(std::vector<glm::vec2> pts, float radius) {
  if (refused_) return false;
  // Callers pass points already in body space, so this also catches values that only the mapping
  // pushed out of range.
  for (auto q : pts)
    if (!InRange(q)) {
      Refuse("a shape point (position, angle or scale of the collider)");
      return false;
    }
  auto hull = Hull(pts, b2_linearSlop);
  // Box2D asserts on a polygon with a tiny area or edge, measured from its first vertex.
  float area = 0;
  for (size_t i = 1; i + 1 < hull.size(); ++i) area += 0.5f * Cross(hull[i] - hull[0], hull[i + 1] - hull[0]);
  if (hull.size() < 3 || area < 1e-5f) {
    LogWarning("Collider on '" + owner_ + "': shape is too small or flat to collide");
    return false;
  }
  // The recursion ends after one level, as each call gets just three points.
  if (hull.size() > static_cast<size_t>(b2_maxPolygonVertices)) {
    for (size_t i = 1; i + 1 < hull.size(); ++i) AddConvex({hull[0], hull[i], hull[i + 1]}, radius);
    return true;
  }
  b2Vec2 v[b2_maxPolygonVertices];
  for (size_t i = 0; i < hull.size(); ++i) v[i] = ToB2(hull[i]);
  auto s = std::make_unique<b2PolygonShape>();
  s->Set(v, static_cast<int32>(hull.size()));
  // Without a positive radius the polygon keeps the default skin that Box2D gives it.
  if (radius > 0 && InRange(radius)) s->m_radius = radius;
  shapes_.push_back(std::move(s));
  return true;
}

void ShapeBuilder2D::AddEdge(glm::vec2 a, glm::vec2 b, float radius) {
  if (refused_) return;
  glm::vec2 pa = Map(a), pb = Map(b);
  if (!InRange(a) || !InRange(b) || !InRange(pa) || !InRange(pb) || !InRange(radius)) {
    Refuse("an edge point or radius");
    return;
  }
  // Measured after mapping, so a small scale can make a segment too short. Only this segment is
  // skipped; the others still collide.
  if (glm::length(pb - pa) < b2_linearSlop) {
    LogWarning("Collider on '" + owner_ + "': edge segment is too short");
    return;
  }
  auto s = std::make_unique<b2EdgeShape>();
  s->SetTwoSided(ToB2(pa), ToB2(pb));
  if (radius > 0) s->m_radius = radius * RadiusScale();
  shapes_.push_back(std::move(s));
}

// ---- Collider2D ----

PhysicsWorld2D& Collider2D::physics() const { return world().GetSystem<PhysicsWorld2D>(); }

// Starts at the collider's own object and climbs, so the nearest living body wins over one further
// up.
Rigidbody2D* Collider2D::FindBody() const {
  for (const Transform* t = &transform(); t; t = t->parent())
    for (auto& c : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->IsAlive() && rb->alive()) return rb;
  return nullptr;
}

// Once built, the answer is the body the fixtures are on, which is null for a static collider,
// even if the hierarchy has changed since. Before that it is looked up.
Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (!fixtures_.empty() || staticBody_) return body_;
  return FindBody();
}

// The body's pose holds no scale, so the object's scale stays in this matrix and reaches the
// shapes. With an unrotated, unscaled body at (10, 0) and collider at (12, 0) it is a shift by (2,
// 0).
glm::mat4 Collider2D::FrameSignature() const {
  const Transform& frameOf = body_ ? body_->transform() : transform();
  return glm::inverse(PoseMatrix(ReadPose(frameOf))) * transform().localToWorldMatrix();
}

void Collider2D::Attach() {
  if (gameObject().isTemplate()) return;
  PhysicsWorld2D& p = physics();
  // Registered ahead of the checks below, so a collider that ends up without fixtures is still
  // known to the physics world.
  p.Register(*this);
  if (!fixtures_.empty() || staticBody_) return;
  if (p.locked()) {
    LogError("Collider2D: cannot be built during the physics step");
    return;
  }
  Rigidbody2D* rb = FindBody();
  if (rb) {
    rb->EnsureBody();
    if (!rb->body_) return;
  }
  Pose2D pose = ReadPose(transform());
  // Only a static collider puts its world pose into a body of its own; with a Rigidbody2D the pose
  // relative to that body is what counts.
  if (!rb && (!InRange(pose.position) || !std::isfinite(pose.degrees))) {
    LogError("Collider2D on '" + name() + "': position or rotation is not finite or beyond " +
             std::to_string(static_cast<int>(kMaxCoordinate)) + "; collider left out");
    return;
  }
  // Must come before FrameSignature, which measures against body_ and falls back to the collider's
  // own transform when it is null.
  SetBody(rb);
  frame_ = FrameSignature();
  ShapeBuilder2D builder(frame_, name());
  if (Finite(frame_)) BuildShapes(builder);
  if (!Finite(frame_) || builder.refused()) {
    if (!builder.refused()) LogError("Collider2D on '" + name() + "': its pose in its body is not finite; collider left out");
    // Undoes the link made above, so the body does not list a collider that was left out.
    SetBody(nullptr);
    return;
  }
  b2Body* body = rb ? rb->body_ : nullptr;
  if (!rb) {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = ToB2(pose.position);
    def.angle = glm::radians(pose.degrees);
    staticBody_ = p.box2d().CreateBody(&def);
    body = staticBody_;
  }
  if (!std::isfinite(friction_) || !std::isfinite(bounciness_))
    LogError("Collider2D on '" + name() + "': friction or bounciness is not finite; using the default");
  // Box2D copies the shape into the fixture, so the builder may free its shapes when this method
  // returns.
  for (auto& shape : builder.shapes()) {
    b2FixtureDef def;
    def.shape = shape.get();
    // Box2D never derives the mass from density (it asserts on shapes far from the body's origin):
    // Rigidbody2D::ApplyMass sets it from the shapes.
    def.density = 0;
    def.friction = std::isfinite(friction_) ? std::max(0.0f, friction_) : 0.4f;
    def.restitution = std::isfinite(bounciness_) ? std::max(0.0f, bounciness_) : 0.0f;
    def.isSensor = isTrigger_;
    // Leads from a fixture back to its collider, so this object must outlive the fixture.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    fixtures_.push_back(body->CreateFixture(&def));
  }
  layer_ = gameObject().layer();
  // Last, because the mass is worked out from the fixtures just created.
  if (body_) body_->ApplyMass();
}

void Collider2D::Detach(bool removal) {
  if (fixtures_.empty() && !staticBody_) return;
  PhysicsWorld2D& p = physics();
  // Returns before any state changes, so the fixture list still matches what Box2D holds.
  if (p.locked()) {
    LogError("Collider2D: cannot be removed during the physics step");
    return;
  }
  // Set before the fixtures go, as Box2D ends their contacts during the destruction.
  if (removal) {
    removing_ = true;
    p.BeginRemoval();
  } else {
    p.BeginRebuild();
  }
  // Destroying the static body takes its fixtures along, so they must not be destroyed one by one
  // as well.
  if (staticBody_) {
    p.box2d().DestroyBody(staticBody_);
  } else {
    for (b2Fixture* f : fixtures_) f->GetBody()->DestroyFixture(f);
  }
  fixtures_.clear();
  staticBody_ = nullptr;
  // Kept because SetBody clears body_, while the mass can be updated only after the collider has
  // left the body's list.
  Rigidbody2D* old = body_;
  SetBody(nullptr);
  if (removal) {
    p.EndRemoval();
    removing_ = false;
  } else {
    p.EndRebuild();
  }
  if (old && old->body_) old->ApplyMass();
}

// The outer bracket spans both halves, so the world sees the removal and the new fixtures as one
// rebuild; Detach opens its own inside it.
void Collider2D::Reattach() {
  PhysicsWorld2D& p = physics();
  p.BeginRebuild();
  Detach(false);
  Attach();
  p.EndRebuild();
}

void Collider2D::ShapeChanged() {
  if (!isActiveAndEnabled() || !IsAlive()) return;
  Reattach();
}

void Collider2D::OnEnable() { Attach(); }
void Collider2D::OnDisable() { Detach(/*removal=*/true); }

void Collider2D::OnDestroy() {
  Detach(/*removal=*/true);
  // Detach returns early when there are no fixtures, yet body_ may be set, for example when each
  // shape was too small. This takes the collider off that body's list.
  SetBody(nullptr);
  physics().Unregister(*this);
}

// The only place here that changes body_, so that the link and the body's list of colliders stay
// in step.
void Collider2D::SetBody(Rigidbody2D* rb) {
  if (rb == body_) return;
  if (body_) std::erase(body_->colliders_, this);
  body_ = rb;
  if (rb) rb->colliders_.push_back(this);
}

void Collider2D::SetIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider2D::SetOffset(glm::vec2 offset) {
  if (!InRange(offset)) {
    LogError("Collider2D.SetOffset: offset must be finite on '" + name() + "'");
    return;
  }
  offset_ = offset;
  ShapeChanged();
}

// Friction applies to the live fixtures without a rebuild. A negative value is stored as given but
// reaches Box2D as 0; one that is not finite is ignored.
void Collider2D::SetFriction(float friction) {
  if (!std::isfinite(friction)) return;
  friction_ = friction;
  for (auto* f : fixtures_) f->SetFriction(std::max(0.0f, friction));
}

void Collider2D::SetBounciness(float bounciness) {
  if (!std::isfinite(bounciness)) return;
  bounciness_ = bounciness;
  for (auto* f : fixtures_) f->SetRestitution(std::max(0.0f, bounciness));
}

bool Collider2D::OverlapPoint(glm::vec2 p) const {
  for (auto* f : fixtures_)
    if (f->TestPoint(ToB2(p))) return true;
  return false;
}

// Joins the broad-phase boxes of the fixtures, which can be somewhat larger than the shapes. With
// no fixtures the result is an empty box at the object's position.
Bounds2D Collider2D::bounds() const {
  if (fixtures_.empty()) {
    glm::vec2 p = ReadPose(transform()).position;
    return {p, p};
  }
  b2AABB box = fixtures_.front()->GetAABB(0);
  for (auto* f : fixtures_)
    for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) box.Combine(f->GetAABB(i));
  return {ToGlm(box.lowerBound), ToGlm(box.upperBound)};
}

bool Collider2D::IsTouching(const Collider2D& other) const {
  if (!registered_ || !other.registered_) return false;
  const Collider2D* a = this;
  const Collider2D* b = &other;
  // Pairs are looked up with the earlier registration first: colliders with sequence 7 and 3 are
  // found under (3, 7), whichever one is asked.
  if (b->registrationSeq_ < a->registrationSeq_) std::swap(a, b);
  const auto& pairs = physics().pairs_;
  auto it = pairs.find({a, b});
  return it != pairs.end() && it->second.touching > 0;
}

bool Collider2D::IsTouchingLayers(int layerMask) const {
  if (!registered_) return false;
  for (auto& [key, pair] : physics().pairs_) {
    if (pair.touching <= 0 || (key.a != this && key.b != this)) continue;
    const Collider2D* other = key.a == this ? key.b : key.a;
    int layer = other->gameObject().layer();
    // Bit n of the mask stands for layer n, so a mask of 8 matches layer 3.
    if ((static_cast<uint32_t>(layerMask) >> layer) & 1u) return true;
  }
  return false;
}

}  // namespace engine
