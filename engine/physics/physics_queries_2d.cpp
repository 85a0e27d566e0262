// Ray, circle and overlap queries, and the static facade behaviours call.
#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world_2d.h"

namespace engine {

namespace {

// Upper limit on the length of a ray or circle cast. An infinite distance is clamped to it, so the
// end point handed to Box2D stays finite.
constexpr float kMaxQueryDistance = 1e5f;


// Bit n of the mask stands for layer n: mask 5 (binary 101) accepts layers 0 and 2, and -1 accepts
// all 32. The range test must come before the shift, because shifting a 32-bit value by a negative
// count or by 32 or more is undefined.
bool InMask(const Collider2D& c, int mask) {
  int layer = c.gameObject().layer();
  return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(mask) >> layer) & 1u);
}

// Radius a shape adds around its core; Box2D's polygon skin does not count.
float ShapeRadius(const b2Shape* s) {
  // A circle's core is its centre point, so its whole radius counts.
  if (s->GetType() == b2Shape::e_circle) return s->m_radius;
  // Box2D gives polygons and edges a thin skin by default; only a radius clearly above it is real
  // rounding. The 1% margin keeps float error from making the skin count.
  return s->m_radius > b2_polygonRadius * 1.01f ? s->m_radius : 0.0f;
}

// Gap between two shapes with their radii left out, 0 when the cores overlap. Callers must add the
// radii to the limit they compare it with.
float CoreDistance(const b2Shape* a, int32 childA, const b2Transform& xfA, const b2Shape* b, int32 childB,
                   const b2Transform& xfB) {
  b2DistanceInput in;
  in.proxyA.Set(a, childA);
  in.proxyB.Set(b, childB);
  in.transformA = xfA;
  in.transformB = xfB;
  in.useRadii = false;
  b2SimplexCache cache;
  // An empty cache makes b2Distance start afresh instead of from an earlier result.
  cache.count = 0;
  b2DistanceOutput out;
  b2Distance(&out, &cache, &in);
  return out.distance;
}

}  // namespace

namespace {

// Gathers candidates by bounding box only, so an exact test must follow. A collider built from
// several fixtures turns up several times, which is why the callers fold results per collider.
struct QueryFixtures : b2QueryCallback {
  std::vector<b2Fixture*> found;
  bool ReportFixture(b2Fixture* f) override {
    found.push_back(f);
    return true;
  }
};

// The corners may come in either order; Box2D needs the lower one first.
b2AABB AabbOf(glm::vec2 lo, glm::vec2 hi) {
  b2AABB box;
  box.lowerBound = ToB2(glm::min(lo, hi));
  box.upperBound = ToB2(glm::max(lo, hi));
  return box;
}

}  // namespace

// Costs as much as RaycastAll: every hit is gathered and sorted, then the nearest is taken. A miss
// gives a default-constructed hit.
RaycastHit2D PhysicsWorld2D::Raycast(glm::vec2 origin, glm::vec2 direction, float distance, int layerMask) {
  auto hits = RaycastAll(origin, direction, distance, layerMask);
  return hits.empty() ? RaycastHit2D{} : hits.front();
}

// Returns at most one hit per collider, nearest first. The ray supplies the hits along its way,
// and a point test at the origin supplies the colliders it starts in.
std::vector<RaycastHit2D> PhysicsWorld2D::RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance,
                                                     int layerMask) {
  std::vector<RaycastHit2D> out;
  // NaN has to be refused here because the clamp below would let it through; infinity is fine, as
  // it is clamped.
  if (!Finite(origin) || !Finite(direction) || std::isnan(distance)) {
    LogError("Physics2D.Raycast: origin and direction must be finite");
    return out;
  }
  // Brings transforms written since the last sync into the bodies, so the query sees objects where
  // they are now. It does nothing while the world is locked.
  SyncTransforms();
  distance = std::clamp(distance, 0.0f, kMaxQueryDistance);
  // Position in out of each collider's hit, so a collider with several fixtures keeps only its
  // nearest one.
  std::unordered_map<Collider2D*, size_t> byCollider;
  auto accept = [&](Collider2D* c) {
    return c && c->IsAlive() && InMask(*c, layerMask) && (queriesHitTriggers_ || !c->isTrigger());
  };
  auto keep = [&](const RaycastHit2D& h) {
    auto it = byCollider.find(h.collider);
    if (it == byCollider.end()) {
      byCollider[h.collider] = out.size();
      out.push_back(h);
    } else if (h.distance < out[it->second].distance) {
      out[it->second] = h;
    }
  };
  const float len = glm::length(direction);
  // Without a usable direction or length there is no ray to cast, but the test for colliders at
  // the origin still runs.
  if (len > 1e-6f && distance > 0) {
    glm::vec2 dir = direction / len;
    struct Cb : b2RayCastCallback {
      std::vector<std::tuple<b2Fixture*, b2Vec2, b2Vec2, float>> hits;
      float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
        hits.emplace_back(f, p, n, fraction);
        return 1;  // keep going: every hit
      }
    } cb;
    world2d_->RayCast(&cb, ToB2(origin), ToB2(origin + dir * distance));
    for (auto& [f, p, n, fraction] : cb.hits) {
      Collider2D* c = ColliderOf(f);
      if (!accept(c)) continue;
      RaycastHit2D h;
      h.collider = c;
      h.point = ToGlm(p);
      h.normal = ToGlm(n);
      h.centroid = h.point;
      h.fraction = fraction;
      // The fraction is relative to the clamped length: 0.25 of a ray 20 long is a hit at 5.
      h.distance = fraction * distance;
      keep(h);
    }
  }
  // Box2D's ray cast does not report a circle or polygon that the ray starts inside, so those come
  // from a point test.
  if (queriesStartInColliders_) {
    glm::vec2 back = len > 1e-6f ? -direction / len : glm::vec2(0);
    for (Collider2D* c : OverlapPointAll(origin, layerMask)) {
      RaycastHit2D h;
      h.collider = c;
      h.point = h.centroid = origin;
      h.normal = back;
      keep(h);
      // The keep call guarantees that the collider has an entry; this line then overwrites it,
      // whatever distance the ray had found for another of its fixtures.
      out[byCollider[c]] = h;
    }
  }
  // Equal distances are ordered by registration, so the result does not depend on the order in
  // which Box2D reports fixtures.
  std::sort(out.begin(), out.end(), [](const RaycastHit2D& x, const RaycastHit2D& y) {
    if (x.distance != y.distance) return x.distance < y.distance;
    return x.collider->registrationSeq_ < y.collider->registrationSeq_;
  });
  return out;
}

RaycastHit2D PhysicsWorld2D::CircleCast(glm::vec2 origin, float radius, glm::vec2 direction, float distance,
                                        int layerMask) {
  auto hits = CircleCastAll(origin, radius, direction, distance, layerMask);
  return hits.empty() ? RaycastHit2D{} : hits.front();
}

// Works in two stages: a box around the whole sweep picks candidates, then each child shape is
// tested for overlap at the start and, failing that, swept against. Each collider keeps its
// nearest hit.
std::vector<RaycastHit2D> PhysicsWorld2D::CircleCastAll(glm::vec2 origin, float radius, glm::vec2 direction,
                                                        float distance, int layerMask) {
  std::vector<RaycastHit2D> out;
  if (!Finite(origin) || !Finite(direction) || std::isnan(distance) || !std::isfinite(radius)) {
    LogError("Physics2D.CircleCast: origin, radius and direction must be finite");
    return out;
  }
  SyncTransforms();
  radius = std::max(radius, 0.0f);
  distance = std::clamp(distance, 0.0f, kMaxQueryDistance);
  const float len = glm::length(direction);
  const glm::vec2 dir = len > 1e-6f ? direction / len : glm::vec2(0);
  const glm::vec2 end = origin + dir * distance;
  QueryFixtures q;
  // The box covers the circle at both ends: from (0,0) to (10,0) with radius 1 it spans (-1,-1) to
  // (11,1).
  world2d_->QueryAABB(&q, AabbOf(glm::min(origin, end) - radius, glm::max(origin, end) + radius));

  b2CircleShape circle;
  circle.m_radius = std::max(radius, 1e-4f);
  b2Transform at;
  at.Set(ToB2(origin), 0);
  std::unordered_map<Collider2D*, size_t> byCollider;
  for (b2Fixture* f : q.found) {
    Collider2D* c = ColliderOf(f);
    if (!c || !c->IsAlive() || !InMask(*c, layerMask) || (!queriesHitTriggers_ && c->isTrigger())) continue;
    const b2Shape* shape = f->GetShape();
    const b2Transform& xf = f->GetBody()->GetTransform();
    // A shape can have several children, as a chain has one per segment, and each is tested on its
    // own.
    for (int32 child = 0; child < shape->GetChildCount(); ++child) {
      RaycastHit2D h;
      h.collider = c;
      bool hit = false;
      float d = CoreDistance(shape, child, xf, &circle, 0, at);
      // Touching at the start means the core gap is within both radii: a cast of radius 0.5
      // against a circle of radius 1 with centres 1.4 apart gives 1.4 <= 1.5.
      if (d <= radius + ShapeRadius(shape)) {
        // With start overlaps switched off, this child is skipped altogether and not swept either;
        // other children of the collider can still be hit.
        if (!queriesStartInColliders_) continue;
        h.point = h.centroid = origin;
        h.normal = -dir;
        hit = true;
      } else if (len > 1e-6f && distance > 0) {
        b2ShapeCastInput in;
        // The collider's shape goes in as A, so the resulting point lies on its surface and the
        // normal points from it towards the circle. Swapping the two would turn both around.
        in.proxyA.Set(shape, child);
        in.proxyB.Set(&circle, 0);
        in.transformA = xf;
        in.transformB = at;
        in.translationB = ToB2(end - origin);
        b2ShapeCastOutput res;
        if (b2ShapeCast(&res, &in) && res.lambda <= 1.0f) {
          h.fraction = res.lambda;
          h.distance = res.lambda * distance;
          h.point = ToGlm(res.point);
          h.normal = ToGlm(res.normal);
          // Centre of the circle at the moment of contact, not the contact point: lambda 0.5 of a
          // cast of 10 along x from (0,0) gives (5,0).
          h.centroid = origin + dir * h.distance;
          hit = true;
        }
      }
      if (!hit) continue;
      auto it = byCollider.find(c);
      if (it == byCollider.end()) {
        byCollider[c] = out.size();
        out.push_back(h);
      } else if (h.distance < out[it->second].distance) {
        out[it->second] = h;
      }
    }
  }
  std::sort(out.begin(), out.end(), [](const RaycastHit2D& x, const RaycastHit2D& y) {
    if (x.distance != y.distance) return x.distance < y.distance;
    return x.collider->registrationSeq_ < y.collider->registrationSeq_;
  });
  return out;
}

Collider2D* PhysicsWorld2D::OverlapPoint(glm::vec2 point, int layerMask) {
  auto all = OverlapPointAll(point, layerMask);
  return all.empty() ? nullptr : all.front();
}

// Non-finite points give an empty list without a log entry. The result is in registration order,
// so OverlapPoint returns the collider registered first.
std::vector<Collider2D*> PhysicsWorld2D::OverlapPointAll(glm::vec2 point, int layerMask) {
  std::vector<Collider2D*> out;
  if (!Finite(point)) return out;
  SyncTransforms();
  QueryFixtures q;
  // The tiny margin only gives the candidate search some area; TestPoint decides with the exact
  // point.
  world2d_->QueryAABB(&q, AabbOf(point - 1e-4f, point + 1e-4f));
  for (b2Fixture* f : q.found) {
    Collider2D* c = ColliderOf(f);
    if (!c || !c->IsAlive() || !InMask(*c, layerMask) || (!queriesHitTriggers_ && c->isTrigger())) continue;
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    // Box2D's TestPoint is false for edges and chains, so colliders made only of those are not
    // found by a point.
    if (f->TestPoint(ToB2(point))) out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](Collider2D* x, Collider2D* y) { return x->registrationSeq_ < y->registrationSeq_; });
  return out;
}

namespace {
// Shared by the circle and box queries. The slack is the query shape's own radius, which
// CoreDistance leaves out. Only child 0 of the query shape is used, so it must have a single
// child. The result is unsorted; callers sort it.
std::vector<Collider2D*> OverlapShape(b2World& w, const b2Shape& shape, const b2Transform& xf, float slack,
                                      int mask, bool triggers) {
  b2AABB box;
  shape.ComputeAABB(&box, xf, 0);
  QueryFixtures q;
  w.QueryAABB(&q, box);
  std::vector<Collider2D*> out;
  for (b2Fixture* f : q.found) {
    Collider2D* c = ColliderOf(f);
    if (!c || !c->IsAlive() || !InMask(*c, mask) || (!triggers && c->isTrigger())) continue;
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    const b2Shape* other = f->GetShape();
    for (int32 child = 0; child < other->GetChildCount(); ++child) {
      float d = CoreDistance(other, child, f->GetBody()->GetTransform(), &shape, 0, xf);
      // A query circle of radius 2 and a circle collider of radius 1 with centres 2.9 apart
      // overlap, as 2.9 <= 2 + 1.
      if (d <= slack + ShapeRadius(other)) {
        out.push_back(c);
        // One touching child is enough; going on would add the collider again.
        break;
      }
    }
  }
  return out;
}
}  // namespace

Collider2D* PhysicsWorld2D::OverlapCircle(glm::vec2 center, float radius, int layerMask) {
  auto all = OverlapCircleAll(center, radius, layerMask);
  return all.empty() ? nullptr : all.front();
}

// A negative radius counts as zero, and a non-finite centre or radius gives an empty list.
std::vector<Collider2D*> PhysicsWorld2D::OverlapCircleAll(glm::vec2 center, float radius, int layerMask) {
  if (!Finite(center) || !std::isfinite(radius)) return {};
  SyncTransforms();
  b2CircleShape circle;
  circle.m_radius = std::max(radius, 0.0f);
  b2Transform xf;
  xf.Set(ToB2(center), 0);
  // The circle is matched by its core point and the radius, so a zero radius is a point test.
  circle.m_radius = std::max(radius, 1e-4f);
  // The slack is the requested radius, not the padded one in the shape, so the padding only widens
  // the candidate box.
  auto out = OverlapShape(*world2d_, circle, xf, std::max(radius, 0.0f), layerMask, queriesHitTriggers_);
  std::sort(out.begin(), out.end(), [](Collider2D* x, Collider2D* y) { return x->registrationSeq_ < y->registrationSeq_; });
  return out;
}

Collider2D* PhysicsWorld2D::OverlapBox(glm::vec2 center, glm::vec2 size, float angle, int layerMask) {
  auto all = OverlapBoxAll(center, size, angle, layerMask);
  return all.empty() ? nullptr : all.front();
}

// The angle is in degrees, and size is the full width and height.
std::vector<Collider2D*> PhysicsWorld2D::OverlapBoxAll(glm::vec2 center, glm::vec2 size, float angle,
                                                       int layerMask) {
  if (!Finite(center) || !Finite(size) || !std::isfinite(angle)) return {};
  SyncTransforms();
  // Negative sizes are mirrored to positive ones, and each half extent is kept above zero because
  // Box2D cannot use a flat box: (4,-2) gives (2,1), and (0,0) gives a box 0.002 wide.
  glm::vec2 half = glm::max(glm::abs(size) * 0.5f, glm::vec2(1e-3f));
  b2PolygonShape box;
  box.SetAsBox(half.x, half.y);
  b2Transform xf;
  xf.Set(ToB2(center), glm::radians(angle));
  auto out = OverlapShape(*world2d_, box, xf, 0.0f, layerMask, queriesHitTriggers_);
  std::sort(out.begin(), out.end(), [](Collider2D* x, Collider2D* y) { return x->registrationSeq_ < y->registrationSeq_; });
  return out;
}

// ---- static facade ----

PhysicsWorld2D& Physics2D::Get() {
  World* w = World::Current();
  // A reference cannot stand for a missing world, so this throws, whereas the calls below log and
  // fall back to a default.
  if (!w) throw std::logic_error("Physics2D used without a World");
  return w->GetSystem<PhysicsWorld2D>();
}

namespace {
// Looked up anew on each call, so the facade follows whichever World is current. Null tells the
// caller to return its fallback value.
PhysicsWorld2D* Current() {
  World* w = World::Current();
  if (!w) {
    LogError("Physics2D used without a World");
    return nullptr;
  }
  return &w->GetSystem<PhysicsWorld2D>();
}
}  // namespace

glm::vec2 Physics2D::gravity() {
  auto* p = Current();
  return p ? p->gravity() : glm::vec2(0, -9.81f);
}
void Physics2D::SetGravity(glm::vec2 g) {
  // Without a World the setting is dropped after the log entry; it is not kept for a later one.
  if (auto* p = Current()) p->SetGravity(g);
}
void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (auto* p = Current()) p->IgnoreLayerCollision(a, b, ignore);
}
bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
  auto* p = Current();
  // Without a World, no pair of layers counts as ignored.
  return p ? p->GetIgnoreLayerCollision(a, b) : false;
}
RaycastHit2D Physics2D::Raycast(glm::vec2 o, glm::vec2 d, float dist, int mask) {
  auto* p = Current();
  return p ? p->Raycast(o, d, dist, mask) : RaycastHit2D{};
}
std::vector<RaycastHit2D> Physics2D::RaycastAll(glm::vec2 o, glm::vec2 d, float dist, int mask) {
  auto* p = Current();
  return p ? p->RaycastAll(o, d, dist, mask) : std::vector<RaycastHit2D>{};
}
RaycastHit2D Physics2D::CircleCast(glm::vec2 o, float r, glm::vec2 d, float dist, int mask) {
  auto* p = Current();
  return p ? p->CircleCast(o, r, d, dist, mask) : RaycastHit2D{};
}
std::vector<RaycastHit2D> Physics2D::CircleCastAll(glm::vec2 o, float r, glm::vec2 d, float dist, int mask) {
  auto* p = Current();
  return p ? p->CircleCastAll(o, r, d, dist, mask) : std::vector<RaycastHit2D>{};
}
// Null can mean either that nothing was found or that there is no World; only the log tells them
// apart.
Collider2D* Physics2D::OverlapPoint(glm::vec2 pt, int mask) {
  auto* p = Current();
  return p ? p->OverlapPoint(pt, mask) : nullptr;
}
std::vector<Collider2D*> Physics2D::OverlapPointAll(glm::vec2 pt, int mask) {
  auto* p = Current();
  return p ? p->OverlapPointAll(pt, mask) : std::vector<Collider2D*>{};
}
Collider2D* Physics2D::OverlapCircle(glm::vec2 c, float r, int mask) {
  auto* p = Current();
  return p ? p->OverlapCircle(c, r, mask) : nullptr;
}
std::vector<Collider2D*> Physics2D::OverlapCircleAll(glm::vec2 c, float r, int mask) {
  auto* p = Current();
  return p ? p->OverlapCircleAll(c, r, mask) : std::vector<Collider2D*>{};
}
Collider2D* Physics2D::OverlapBox(glm::vec2 c, glm::vec2 s, float a, int mask) {
  auto* p = Current();
  return p ? p->OverlapBox(c, s, a, mask) : nullptr;
}
std::vector<Collider2D*> Physics2D::OverlapBoxAll(glm::vec2 c, glm::vec2 s, float a, int mask) {
  auto* p = Current();
  return p ? p->OverlapBoxAll(c, s, a, mask) : std::vector<Collider2D*>{};
}

}  // namespace engine
