// The fixed step: transforms into bodies, pending moves and joints, Box2D's step, bodies back into
// transforms, joint breaks, then the step's notifications.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/joint_2d.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world_2d.h"
#include "engine/physics/rigidbody_2d.h"

namespace engine {

void PhysicsWorld2D::SyncTransforms() {
  if (locked()) return;
  // With no transform written anywhere since the last sync no stamp has changed: only layers can have.
  const bool moved = Transform::writeCount() != syncedWrites_;
  for (auto* rb : bodies_) {
    if (!moved) break;
    if (!rb->body_) continue;
    // Nothing has moved the transform since it and the body last agreed.
    const uint64_t stamp = rb->gameObject().transform().changeStamp();
    if (stamp == rb->syncedStamp_ || !rb->IsAlive()) continue;
    Pose2D now = ReadPose(rb->gameObject().transform());
    glm::vec2 dp = now.position - rb->syncedPosition_;
    float da = WrapDelta(now.degrees - rb->syncedAngle_);
    if (std::abs(dp.x) > 1e-5f || std::abs(dp.y) > 1e-5f || std::abs(da) > 1e-3f) {
      if (!InRange(now.position) || !std::isfinite(now.degrees)) {
        // The body stays where it was; said once until the transform is sound again.
        if (!rb->poseRefused_)
          LogError("Rigidbody2D on '" + rb->name() + "': moved to a position or rotation that is not finite "
                   "or beyond " + std::to_string(static_cast<int>(kMaxCoordinate)) + "; the body stays");
        rb->poseRefused_ = true;
        continue;
      }
      rb->poseRefused_ = false;
      float angle = rb->body_->GetAngle() + glm::radians(da);
      rb->body_->SetTransform(ToB2(now.position), angle);
      rb->body_->SetAwake(true);
      rb->MarkSynced(now);
      if (rb->constraints_ & kFreezePosition) rb->ApplyConstraints();
    } else {
      // Too small to move the body; the body's pose is written back over it after the step.
      rb->syncedStamp_ = stamp;
      rb->syncedBodyAngle_ = NAN;
    }
  }
  for (auto* c : colliders_) {
    if (c->fixtures_.empty() && !c->staticBody_) continue;
    if (!moved && c->layer_ == c->gameObject().layer()) continue;
    const uint64_t ownStamp = c->gameObject().transform().changeStamp();
    const uint64_t bodyStamp = c->body_ ? c->body_->gameObject().transform().changeStamp() : 0;
    if (ownStamp == c->checkedStamp_ && bodyStamp == c->checkedBodyStamp_ && c->layer_ == c->gameObject().layer())
      continue;
    if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
    glm::mat4 frame = c->FrameSignature();
    Pose2D own = ReadPose(c->gameObject().transform());
    if (!Finite(frame) || (c->staticBody_ && (!InRange(own.position) || !std::isfinite(own.degrees)))) {
      if (!c->poseRefused_ && !(c->body_ && c->body_->poseRefused_))
        LogError("Collider2D on '" + c->name() + "': moved to a pose that is not finite or out of range; it stays");
      c->poseRefused_ = true;
      continue;
    }
    c->poseRefused_ = false;
    if (c->staticBody_) {
      const Pose2D& now = own;
      b2Vec2 p = c->staticBody_->GetPosition();
      float deg = glm::degrees(c->staticBody_->GetAngle());
      if (std::abs(now.position.x - p.x) > 1e-5f || std::abs(now.position.y - p.y) > 1e-5f ||
          std::abs(WrapDelta(now.degrees - deg)) > 1e-3f)
        c->staticBody_->SetTransform(ToB2(now.position), glm::radians(now.degrees));
    }
    bool changed = false;
    for (int i = 0; i < 4 && !changed; ++i)
      for (int k = 0; k < 4; ++k)
        if (std::abs(frame[i][k] - c->frame_[i][k]) > 1e-4f) {
          changed = true;
          break;
        }
    c->checkedStamp_ = ownStamp;
    c->checkedBodyStamp_ = bodyStamp;
    if (changed) {
      c->ShapeChanged();
    } else if (c->layer_ != c->gameObject().layer()) {
      c->layer_ = c->gameObject().layer();
      for (auto* f : c->fixtures_) f->Refilter();
    }
  }
  syncedWrites_ = Transform::writeCount();
}

void PhysicsWorld2D::ApplyJointChanges() {
  if (!jointsDirty_) return;
  jointsDirty_ = false;
  // A joint's build may register more; those are built in the next step.
  for (auto* j : joints_.Live())
    if (j->dirty_ && !j->broken_ && j->isActiveAndEnabled()) j->Build();
}

void PhysicsWorld2D::PreStep(float dt) {
  SyncTransforms();
  if (movesPending_) {
    movesPending_ = false;
    for (auto* rb : bodies_) {
      b2Body* body = rb->body_;
      if (!body) continue;
      if (rb->hasMovePosition_) {
        rb->hasMovePosition_ = false;
        if (body->GetType() != b2_staticBody) {
          rb->savedVelocity_ = ToGlm(body->GetLinearVelocity());
          rb->restoreLinear_ = true;
          body->SetLinearVelocity(ToB2((rb->movePosition_ - ToGlm(body->GetPosition())) / dt));
          body->SetAwake(true);
        }
      }
      if (rb->hasMoveRotation_) {
        rb->hasMoveRotation_ = false;
        if (body->GetType() != b2_staticBody && !rb->freezeRotation()) {
          rb->savedAngularVelocity_ = body->GetAngularVelocity();
          rb->restoreAngular_ = true;
          body->SetAngularVelocity((glm::radians(rb->moveRotation_) - body->GetAngle()) / dt);
          body->SetAwake(true);
        }
      }
    }
  }
  ApplyJointChanges();
}

void PhysicsWorld2D::FixedStep(float dt) {
  if (!(dt > 0)) return;
  lastDt_ = dt;
  // No loop over them is under way between steps.
  bodies_.Compact();
  colliders_.Compact();
  joints_.Compact();
  PreStep(dt);

  // Step, keeping for each joint the largest reaction seen over the sub-steps.
  const float h = dt / static_cast<float>(subSteps_);
  inStep_ = true;
  if (subSteps_ == 1) {
    world2d_->Step(h, velocityIterations_, positionIterations_);
    inStep_ = false;
    // The one step's reactions are the peaks; joints over their limits break here.
    const float inv = 1.0f / h;
    for (Joint2D* joint : joints_) {
      glm::vec2 f(0);
      float t = 0;
      if (b2Joint* j = joint->joint_) {
        f = ToGlm(j->GetReactionForce(inv));
        t = j->GetReactionTorque(inv);
        if (!(glm::dot(f, f) >= 0)) f = glm::vec2(0);
        if (!(std::abs(t) >= 0)) t = 0;
      }
      joint->reactionForce_ = f;
      joint->reactionTorque_ = t;
      CheckBreak(*joint);
    }
  } else {
    for (Joint2D* joint : joints_) {
      joint->peakForce_ = glm::vec2(0);
      joint->peakTorque_ = 0;
    }
    for (int s = 0; s < subSteps_; ++s) {
      world2d_->Step(h, velocityIterations_, positionIterations_);
      for (Joint2D* joint : joints_) {
        b2Joint* j = joint->joint_;
        if (!j) continue;
        glm::vec2 f = ToGlm(j->GetReactionForce(1.0f / h));
        float t = j->GetReactionTorque(1.0f / h);
        if (glm::dot(f, f) >= glm::dot(joint->peakForce_, joint->peakForce_)) joint->peakForce_ = f;
        if (std::abs(t) >= std::abs(joint->peakTorque_)) joint->peakTorque_ = t;
      }
    }
    inStep_ = false;
    for (Joint2D* joint : joints_) {
      joint->reactionForce_ = joint->joint_ ? joint->peakForce_ : glm::vec2(0);
      joint->reactionTorque_ = joint->joint_ ? joint->peakTorque_ : 0.0f;
    }
  }
  PostStep(dt);
}

void PhysicsWorld2D::PostStep(float dt) {
  // Bodies to transforms, parents before children so a child body ends where its body is. Bodies
  // that did not move (asleep, resting kinematic) and whose transform nobody moved are left alone.
  moving_.clear();
  held_.clear();
  const bool wasSynced = Transform::writeCount() == syncedWrites_;
  for (auto* rb : bodies_) {
    b2Body* body = rb->body_;
    if (!body) continue;
    // Velocities that only served a MovePosition or MoveRotation.
    if (rb->restoreLinear_) body->SetLinearVelocity(ToB2(rb->savedVelocity_));
    if (rb->restoreAngular_) body->SetAngularVelocity(rb->savedAngularVelocity_);
    rb->restoreLinear_ = rb->restoreAngular_ = false;
    if (body->GetType() == b2_staticBody || !body->IsEnabled()) {
      held_.push_back(rb);
      continue;
    }
    const b2Transform& xf = body->GetTransform();
    if (xf.p.x == rb->syncedBodyPosition_.x && xf.p.y == rb->syncedBodyPosition_.y &&
        body->GetAngle() == rb->syncedBodyAngle_ &&
        rb->gameObject().transform().changeStamp() == rb->syncedStamp_)
      continue;
    int depth = 0;
    for (Transform* t = rb->gameObject().transform().parent(); t; t = t->parent()) ++depth;
    moving_.emplace_back(depth, rb);
  }
  // By depth, keeping the order within a depth: a counting sort, as depths are few.
  if (!moving_.empty()) {
    int maxDepth = 0;
    for (auto& m : moving_) maxDepth = std::max(maxDepth, m.first);
    if (maxDepth > 0) {
      depthStart_.assign(static_cast<size_t>(maxDepth) + 2, 0);
      for (auto& m : moving_) ++depthStart_[static_cast<size_t>(m.first) + 1];
      for (size_t d = 1; d < depthStart_.size(); ++d) depthStart_[d] += depthStart_[d - 1];
      sorted_.resize(moving_.size());
      for (auto& m : moving_) sorted_[depthStart_[static_cast<size_t>(m.first)]++] = m;
      moving_.swap(sorted_);
    }
  }
  // A body's own motion leaves its colliders' frames in it as they are: colliders that were checked
  // before the write stay checked after it.
  if (!moving_.empty()) {
    inSyncColliders_.clear();
    for (auto* c : colliders_)
      if (c->body_ && !c->fixtures_.empty() && c->checkedStamp_ == c->gameObject().transform().changeStamp() &&
          c->checkedBodyStamp_ == c->body_->gameObject().transform().changeStamp())
        inSyncColliders_.push_back(c);
    // Parents first: what a body reads back after its own write is final.
    for (auto& [depth, rb] : moving_) rb->MarkSynced(rb->WritePoseToTransform());
    for (auto* c : inSyncColliders_) {
      c->checkedStamp_ = c->gameObject().transform().changeStamp();
      c->checkedBodyStamp_ = c->body_->gameObject().transform().changeStamp();
    }
    // Everything was in step before the write-back and it moved no body it did not write (one
    // held in place below a moving one): the next sync has nothing to look for.
    if (wasSynced && std::all_of(held_.begin(), held_.end(), [](Rigidbody2D* rb) {
          return rb->gameObject().transform().changeStamp() == rb->syncedStamp_;
        }))
      syncedWrites_ = Transform::writeCount();
  }
  if (subSteps_ > 1) CheckBreaks();  // a single step checks them with its reactions

  // Contacts lost in a rebuild and not found again in this step have ended.
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    Pair& p = it->second;
    if (p.checkAfterStep && p.touching == 0) {
      if (p.delivered) stepEvents_.push_back({EventKind::Exit, it->first, p.a, p.b, p.trigger, {}, {}});
      it = ErasePair(it);
    } else {
      p.checkAfterStep = false;
      ++it;
    }
  }

  std::vector<Event> events;
  events.swap(stepEvents_);
  Deliver(events);
  DeliverStays();
  for (auto& [key, p] : pairs_) p.enteredThisStep = false;
  DeliverBreaks();
}

void PhysicsWorld2D::CheckBreaks() {
  for (auto* j : joints_) CheckBreak(*j);
}

void PhysicsWorld2D::CheckBreak(Joint2D& j) {
  if (!j.joint_ || j.broken_) return;
  const float f = glm::length(j.reactionForce_);
  const float t = std::abs(j.reactionTorque_);
  if (f > j.breakForce_ || t > j.breakTorque_) {
    // The break handlers may want to see the force that did it.
    const glm::vec2 force = j.reactionForce_;
    const float torque = j.reactionTorque_;
    j.DestroyJoint();
    j.reactionForce_ = force;
    j.reactionTorque_ = torque;
    j.broken_ = true;
    breakEvents_.push_back({Ref<Joint2D>(&j)});
  }
}

}  // namespace engine
