#pragma once
// Skeletal animation: named animations played on tracks, each play a track entry with its own loop
// flag and time scale; events authored at set times are raised to subscribers as the entry's time
// passes them, once per loop. Only timing, events and the pose are kept here; drawing is the
// renderer's.
//
//   auto* anim = GetComponent<engine::SkeletonAnimation>();
//   anim->state().onEvent.Subscribe(this, [this](engine::TrackEntry& e, const engine::EventData& ev) {...});
//   anim->state().SetAnimation(0, "walk", true)->SetTimeScale(1.4f);
#include <glm/glm.hpp>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/skeleton_data.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/reflect/type_info.h"

namespace engine {

class TrackEntry {
 public:
  const std::string& animationName() const { return animation_->name; }
  const AnimationData& animation() const { return *animation_; }
  float duration() const { return animation_->duration; }
  int trackIndex() const { return track_; }

  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale; }
  // Seconds before a queued entry replaces the one before it: > 0 counted from that entry's start,
  // <= 0 added to its duration.
  float delay() const { return delay_; }

  // Seconds played, with this entry's time scale applied; not wrapped.
  float trackTime() const { return trackTime_; }
  // Time into the animation: wrapped for a loop, held at the end otherwise.
  float animationTime() const;
  // A non-looping entry has reached its end, or a looping one has finished its first loop.
  bool isComplete() const { return completions_ > 0; }
  int completions() const { return completions_; }

 private:
  friend class AnimationState;
  const AnimationData* animation_ = nullptr;
  std::shared_ptr<const SkeletonData> data_;  // keeps animation_ alive
  int track_ = 0;
  bool loop_ = false;
  float timeScale_ = 1;
  float delay_ = 0;
  float trackTime_ = 0;
  float animTime_ = 0;  // time into the current loop; its events before it have fired
  int completions_ = 0;
  bool ended_ = false;
};

using TrackEntryPtr = std::shared_ptr<TrackEntry>;

class AnimationState {
 public:
  void SetData(std::shared_ptr<const SkeletonData> data) { data_ = std::move(data); }
  const SkeletonData* data() const { return data_.get(); }

  // Replaces what the track plays (and anything queued on it). An unknown name logs one error line,
  // leaves the track as it was and gives null.
  TrackEntryPtr SetAnimation(int track, const std::string& name, bool loop);
  // Queues an animation after the track's current (or last queued) entry; on an empty track it
  // starts at once.
  TrackEntryPtr AddAnimation(int track, const std::string& name, bool loop, float delay = 0);
  TrackEntryPtr GetCurrent(int track) const;
  void ClearTrack(int track);
  void ClearTracks();

  // Advances every track by `delta` seconds (before each entry's own time scale), raising events,
  // completions and starts in time order.
  void Update(float delta);

  Event<TrackEntry&, const EventData&> onEvent;
  Event<TrackEntry&> onStart;
  Event<TrackEntry&> onComplete;
  Event<TrackEntry&> onEnd;  // replaced or cleared

 private:
  struct Track {
    TrackEntryPtr current;
    std::vector<TrackEntryPtr> queue;
  };
  TrackEntryPtr Make(int track, const std::string& name, bool loop);
  Track& TrackAt(int track);
  void Begin(Track& t, TrackEntryPtr entry);
  void End(TrackEntryPtr entry);
  void Advance(TrackEntry& e, float delta);

  std::shared_ptr<const SkeletonData> data_;
  std::vector<Track> tracks_;
  std::set<std::string> reported_;  // unknown names already logged
};

class SkeletonAnimation : public Behaviour {
 public:
  static void Reflect(Fields<SkeletonAnimation>& f);

  // Resource path of the skeleton data, e.g. "Character/HeroAnimation".
  std::string skeletonDataAsset;
  std::string startingAnimation;
  bool startingLoop = true;
  float timeScale = 1;
  // Where the renderer draws the parts.
  std::string sortingLayerName = "Character";
  int sortingOrder = 0;

  AnimationState& state() { return state_; }
  const SkeletonData* skeletonData() const { return state_.data(); }
  // Tint of the whole skeleton (RGBA); tweens take it through color() / SetColor().
  const glm::vec4& color() const { return color_; }
  void SetColor(const glm::vec4& c) { color_ = c; }

  // A bone's local pose as track 0 now has it (the set-up pose when nothing plays or it is not animated).
  BonePose BoneLocalPose(const std::string& bone) const;
  // Every bone's pose relative to the skeleton's object, as track 0 now has it (indexed like the data's bones).
  std::vector<glm::mat3> BoneWorldPoses() const;
  // The sprite bone `bone`'s part shows now.
  const std::string& PartSprite(int bone) const;

  void Awake() override;
  void Update() override;

 private:
  AnimationState state_;
  glm::vec4 color_{1, 1, 1, 1};
};

}  // namespace engine
