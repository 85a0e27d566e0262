/*
 * Plays named animations on numbered tracks and works out the bone poses that result.
 * SkeletonAnimation::Update passes the scaled frame time to AnimationState::Update, which moves a
 * track's current entry forward through Advance and then may start the next queued one. Pose and
 * sprite queries take track 0's entry and ask the skeleton data for the values at its
 * animationTime(). Subscribers run in the middle of these steps and may change tracks, so entries
 * are held by shared pointer, and ended_ and the track are checked again after events are raised.
 */
#include "engine/anim/skeleton_animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/time/time.h"

namespace engine {

namespace {
// Loops one update may run through before the rest is skipped (a zero-length loop or a huge step).
constexpr int kMaxLoopsPerUpdate = 64;
}  // namespace

float TrackEntry::animationTime() const {
  if (loop_) return animTime_;
  return std::min(trackTime_, animation_->duration);
}

// Growing the vector can move the tracks, so a Track& taken earlier must not be used after a call
// that may grow it.
AnimationState::Track& AnimationState::TrackAt(int track) {
  if (track < 0) track = 0;
  if (static_cast<size_t>(track) >= tracks_.size()) tracks_.resize(static_cast<size_t>(track) + 1);
  return tracks_[static_cast<size_t>(track)];
}

TrackEntryPtr AnimationState::Make(int track, const std::string& name, bool loop) {
  if (!data_) return nullptr;
  const AnimationData* a = data_->FindAnimation(name);
  if (!a) {
    if (reported_.insert(name).second) LogError("Animation \"" + name + "\" not found in the skeleton data");
    return nullptr;
  }
  auto e = std::make_shared<TrackEntry>();
  e->animation_ = a;
  e->data_ = data_;
  e->track_ = track < 0 ? 0 : track;
  e->loop_ = loop;
  return e;
}

// The flag is set before the event goes out, so a handler that clears the track cannot make the
// same entry end twice.
void AnimationState::End(TrackEntryPtr entry) {
  if (!entry || entry->ended_) return;
  entry->ended_ = true;
  onEnd.Raise(*entry);
}

void AnimationState::Begin(Track& t, TrackEntryPtr entry) {
  TrackEntryPtr old = std::move(t.current);
  // The new entry is in place before the old one ends, so an onEnd handler that calls GetCurrent
  // sees the replacement.
  t.current = entry;
  End(old);
  onStart.Raise(*entry);
}

TrackEntryPtr AnimationState::SetAnimation(int track, const std::string& name, bool loop) {
  TrackEntryPtr e = Make(track, name, loop);
  if (!e) return nullptr;
  Track& t = TrackAt(track);
  auto queued = std::move(t.queue);
  t.queue.clear();
  for (auto& q : queued) End(q);
  // The track is looked up again because an onEnd handler may have grown tracks_ and left t
  // dangling.
  Begin(TrackAt(track), e);
  return e;
}

TrackEntryPtr AnimationState::AddAnimation(int track, const std::string& name, bool loop, float delay) {
  TrackEntryPtr e = Make(track, name, loop);
  if (!e) return nullptr;
  e->delay_ = delay;
  Track& t = TrackAt(track);
  if (!t.current) Begin(t, e);
  else t.queue.push_back(e);
  return e;
}

TrackEntryPtr AnimationState::GetCurrent(int track) const {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<size_t>(track)].current;
}

void AnimationState::ClearTrack(int track) {
  if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return;
  Track& t = tracks_[static_cast<size_t>(track)];
  auto queued = std::move(t.queue);
  t.queue.clear();
  TrackEntryPtr cur = std::move(t.current);
  t.current.reset();
  for (auto& q : queued) End(q);
  End(cur);
}

void AnimationState::ClearTracks() {
  for (size_t i = 0; i < tracks_.size(); ++i) ClearTrack(static_cast<int>(i));
}

// Raises the events of [from, to) (to inclusive at the animation's end) while the entry stays playing.
static bool RaiseEvents(AnimationState& state, TrackEntry& e, const AnimationData& a, float from, float to,
                        bool inclusiveEnd, Event<TrackEntry&, const EventData&>& stream, const bool& ended) {
  for (const EventData& ev : a.events) {
    if (ev.time < from) continue;
    // The break relies on events being sorted by time. The open end prevents double firing: steps
    // from 0.3 to 0.4 and from 0.4 to 0.5 raise an event at 0.4 once, in the second step.
    if (ev.time > to || (ev.time == to && !inclusiveEnd)) break;
    stream.Raise(e, ev);
    if (ended) return false;
  }
  return true;
}

void AnimationState::Advance(TrackEntry& e, float delta) {
  const AnimationData& a = *e.animation_;
  const float d = std::max(0.0f, delta * e.timeScale_);
  if (!std::isfinite(d)) return;
  e.trackTime_ += d;
  const float dur = a.duration;
  if (!e.loop_) {
    // trackTime_ has already grown above and goes on growing after the end, because Update
    // compares it with the start time of the queued entry.
    if (e.completions_ > 0) return;
    const float to = std::min(e.trackTime_, dur);
    const bool reached = e.trackTime_ >= dur;
    if (!RaiseEvents(*this, e, a, e.animTime_, to, reached, onEvent, e.ended_)) return;
    e.animTime_ = to;
    if (reached) {
      e.completions_ = 1;
      onComplete.Raise(e);
    }
    return;
  }
  // With a duration of 0.8, animTime_ 0.6 and a step of 1.2, the first pass finishes the loop and
  // leaves 1.0, the second runs a whole loop and leaves 0.2, and the third stops at 0.2 with two
  // more completions counted.
  float remaining = d;
  for (int loops = 0;; ++loops) {
    const float end = e.animTime_ + remaining;
    if (end < dur) {
      if (!RaiseEvents(*this, e, a, e.animTime_, end, false, onEvent, e.ended_)) return;
      e.animTime_ = end;
      return;
    }
    if (!RaiseEvents(*this, e, a, e.animTime_, dur, true, onEvent, e.ended_)) return;
    remaining = end - dur;
    e.animTime_ = 0;
    ++e.completions_;
    onComplete.Raise(e);
    if (e.ended_) return;
    // Whole loops still left at the limit are dropped without events or completions. A zero-length
    // loop makes one pass per update, since remaining would not shrink.
    if (loops + 1 >= kMaxLoopsPerUpdate || dur <= 0) {
      e.animTime_ = dur > 0 ? std::fmod(remaining, dur) : 0;
      return;
    }
    if (remaining <= 0) return;
  }
}

void AnimationState::Update(float delta) {
  for (size_t i = 0; i < tracks_.size(); ++i) {
    TrackEntryPtr cur = tracks_[i].current;
    if (!cur) continue;
    Advance(*cur, delta);
    // Callbacks may have changed the track; only the entry still current hands over to the queue.
    Track& t = tracks_[i];
    if (t.current != cur || t.queue.empty()) continue;
    TrackEntryPtr next = t.queue.front();
    // After an entry of 0.8 seconds, a delay of 0 starts the next at 0.8, -0.2 starts it at 0.6
    // and 1.5 starts it at 1.5, measured in the current entry's scaled time. A looping entry also
    // gives way.
    const float startAt = next->delay_ > 0 ? next->delay_ : cur->duration() + next->delay_;
    if (cur->trackTime_ >= startAt) {
      // The entry leaves the queue before Begin so that handlers do not find it still waiting. It
      // starts at time 0, and the time past startAt is not carried over.
      t.queue.erase(t.queue.begin());
      Begin(t, next);
    }
  }
}

void SkeletonAnimation::Reflect(Fields<SkeletonAnimation>& f) {
  f.Field("skeletonDataAsset", &SkeletonAnimation::skeletonDataAsset)
      .Field("startingAnimation", &SkeletonAnimation::startingAnimation)
      .Field("startingLoop", &SkeletonAnimation::startingLoop)
      .Field("timeScale", &SkeletonAnimation::timeScale)
      .Field("sortingLayerName", &SkeletonAnimation::sortingLayerName)
      .Field("sortingOrder", &SkeletonAnimation::sortingOrder)
      .Field("color", &SkeletonAnimation::color_);
}

void SkeletonAnimation::Awake() {
  if (!skeletonDataAsset.empty()) state_.SetData(SkeletonData::Load(skeletonDataAsset));
  if (!startingAnimation.empty() && state_.data()) state_.SetAnimation(0, startingAnimation, startingLoop);
}

void SkeletonAnimation::Update() { state_.Update(Time::deltaTime() * timeScale); }

// An unknown bone name becomes index -1, for which Pose returns a default pose with no offset or
// rotation and a scale of 1.
BonePose SkeletonAnimation::BoneLocalPose(const std::string& bone) const {
  const SkeletonData* data = state_.data();
  if (!data) return {};
  TrackEntryPtr cur = state_.GetCurrent(0);
  return data->Pose(cur ? &cur->animation() : nullptr, data->FindBone(bone), cur ? cur->animationTime() : 0);
}

std::vector<glm::mat3> SkeletonAnimation::BoneWorldPoses() const {
  std::vector<glm::mat3> out;
  const SkeletonData* data = state_.data();
  if (!data) return out;
  TrackEntryPtr cur = state_.GetCurrent(0);
  const AnimationData* anim = cur ? &cur->animation() : nullptr;
  const float t = cur ? cur->animationTime() : 0;
  out.reserve(data->bones.size());
  for (size_t i = 0; i < data->bones.size(); ++i) {
    const BonePose p = data->Pose(anim, static_cast<int>(i), t);
    const float r = glm::radians(p.rotation);
    const float c = std::cos(r), s = std::sin(r);
    // Columns: x axis, y axis, translation.
    glm::mat3 local(c * p.scale.x, s * p.scale.x, 0, -s * p.scale.y, c * p.scale.y, 0, p.position.x, p.position.y, 1);
    const int parent = data->bones[i].parent;
    // Parents come before their children in the data.
    out.push_back(parent >= 0 && parent < static_cast<int>(i) ? out[static_cast<size_t>(parent)] * local : local);
  }
  return out;
}

const std::string& SkeletonAnimation::PartSprite(int bone) const {
  static const std::string kNone;
  const SkeletonData* data = state_.data();
  if (!data) return kNone;
  TrackEntryPtr cur = state_.GetCurrent(0);
  return data->PartSprite(cur ? &cur->animation() : nullptr, bone, cur ? cur->animationTime() : 0);
}

SPANFOLK_REGISTER_COMPONENT(SkeletonAnimation);

}  // namespace engine
