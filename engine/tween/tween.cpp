/*
 * Runs tweens from their delay to their last loop and builds the usual ones for transforms. A
 * builder hands the manager a tween whose begin callback reads the start value and whose apply
 * callback writes an eased one; FrameUpdate calls begin once, after the delay, then apply on each
 * frame. User callbacks go through Guarded, so one that throws ends its own tween and leaves the
 * others running. Ended tweens stay in the list until the sweep that closes FrameUpdate.
 */
#include "engine/tween/tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {

namespace {
using E = tweeny::easing;
struct EaseEntry {
  Ease ease;
  const char* name;
  float (*fn)(float);
};
#define SPANFOLK_EASE(enumName, curve) \
  EaseEntry { Ease::enumName, #enumName, [](float t) { return E::curve.run(t, 0.0f, 1.0f); } }
// Evaluate and EaseName index this table by enumerator value, so the entries have to stand in the
// order of the Ease enumerators.
const std::array<EaseEntry, 31> kEases = {{
    SPANFOLK_EASE(Linear, linear),
    SPANFOLK_EASE(InSine, sinusoidalIn), SPANFOLK_EASE(OutSine, sinusoidalOut), SPANFOLK_EASE(InOutSine, sinusoidalInOut),
    SPANFOLK_EASE(InQuad, quadraticIn), SPANFOLK_EASE(OutQuad, quadraticOut), SPANFOLK_EASE(InOutQuad, quadraticInOut),
    SPANFOLK_EASE(InCubic, cubicIn), SPANFOLK_EASE(OutCubic, cubicOut), SPANFOLK_EASE(InOutCubic, cubicInOut),
    SPANFOLK_EASE(InQuart, quarticIn), SPANFOLK_EASE(OutQuart, quarticOut), SPANFOLK_EASE(InOutQuart, quarticInOut),
    SPANFOLK_EASE(InQuint, quinticIn), SPANFOLK_EASE(OutQuint, quinticOut), SPANFOLK_EASE(InOutQuint, quinticInOut),
    SPANFOLK_EASE(InExpo, exponentialIn), SPANFOLK_EASE(OutExpo, exponentialOut), SPANFOLK_EASE(InOutExpo, exponentialInOut),
    SPANFOLK_EASE(InCirc, circularIn), SPANFOLK_EASE(OutCirc, circularOut), SPANFOLK_EASE(InOutCirc, circularInOut),
    SPANFOLK_EASE(InElastic, elasticIn), SPANFOLK_EASE(OutElastic, elasticOut), SPANFOLK_EASE(InOutElastic, elasticInOut),
    SPANFOLK_EASE(InBack, backIn), SPANFOLK_EASE(OutBack, backOut), SPANFOLK_EASE(InOutBack, backInOut),
    SPANFOLK_EASE(InBounce, bounceIn), SPANFOLK_EASE(OutBounce, bounceOut), SPANFOLK_EASE(InOutBounce, bounceInOut),
}};
#undef SPANFOLK_EASE
}  // namespace

// The ends are exact whatever the curve returns there. The negated test also sends NaN to 0.
float Evaluate(Ease ease, float t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return kEases[static_cast<size_t>(ease)].fn(t);
}

// Matches the exact enumerator spelling, case included; an unknown name gives a warning and a
// usable curve rather than a failure.
Ease EaseFromName(std::string_view name) {
  for (auto& e : kEases)
    if (name == e.name) return e.ease;
  LogWarning("Unknown ease '" + std::string(name) + "', using OutQuad");
  return Ease::OutQuad;
}

const char* EaseName(Ease ease) { return kEases[static_cast<size_t>(ease)].name; }

// Runs a callback and turns anything thrown into a log line and a killed tween. False tells the
// caller to leave the tween alone from then on.
template <class Fn>
bool TweenCore::Guarded(const char* what, Fn&& fn) {
  std::string error;
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "an exception of unknown type";
  }
  killed = true;
  LogError(std::string("Exception in a tween's ") + what + (name.empty() ? std::string() : " on " + name) + ": " +
           error);
  return false;
}

void TweenCore::Kill(bool complete) {
  if (!IsActive()) return;  // also when its target has gone: nothing may be written there
  if (complete) {
    // A tween completed during its delay has not read its start yet. Without begin, a Path would
    // have no points and its apply would write nothing.
    if (!started && begin && !Guarded("getter", begin)) return;
    started = true;
    Finish();
    return;
  }
  killed = true;
}

void TweenCore::Finish() {
  if (!IsActive()) return;
  // A yoyo with an even loop count ends where it began: 2 loops finish at 0, 3 loops at 1. The
  // second argument tells apply to land exactly on the end value.
  bool reversed = loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0;
  if (apply && !Guarded("setter", [&] { apply(reversed ? 0.0f : 1.0f, !reversed); })) return;
  finished = true;
  if (onComplete) {
    // Moved to a local so that the running callable survives even if the action gives the tween
    // another one.
    auto fn = std::move(onComplete);
    Guarded("completion action", fn);
  }
}

Tween TweenManager::Add(Tween t) {
  // A NaN duration would fail both duration tests in FrameUpdate, and the tween would never end.
  if (std::isnan(t->duration)) t->duration = 0;
  if (std::isnan(t->delay)) t->delay = 0;
  tweens_.push_back(t);
  return t;
}

int TweenManager::Kill(const void* key, bool complete) {
  int n = 0;
  // Works on a copy because completing a tween runs user actions, which may add tweens and
  // reallocate the list. Killed entries are left for FrameUpdate to remove.
  auto snapshot = tweens_;
  for (auto& t : snapshot) {
    // The key may be the target or the id; an unset id is skipped, so it cannot match a null key.
    if (t->IsActive() && (t->target == key || (t->id && t->id == key))) {
      t->Kill(complete);
      ++n;
    }
  }
  return n;
}

int TweenManager::CountFor(const void* key) const {
  int n = 0;
  for (auto& t : tweens_)
    if (t->IsActive() && (t->target == key || (t->id && t->id == key))) ++n;
  return n;
}

void TweenManager::FrameUpdate(float dt, float unscaledDt) {
  // Tweens added by the calls below start next frame; killed ones are only flagged until the end.
  const size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    // Holding a copy keeps the tween valid when a callback adds tweens and the vector moves its
    // storage.
    Tween t = tweens_[i];
    if (!t->IsActive()) continue;
    float step = t->unscaled ? unscaledDt : dt;
    if (t->delay > 0) {
      t->delay -= step;
      if (t->delay > kTimeTolerance) continue;
      // Time left over from the delay goes into the first loop: with 0.01 s of delay left and a
      // step of 0.03, the tween starts 0.02 s in.
      step = std::max(0.0f, -t->delay);
      t->delay = 0;
    }
    if (!t->started) {
      // Begin runs only now, after the delay, so the start value is the one current at this moment
      // and not at creation.
      t->started = true;
      if (t->begin && !t->Guarded("getter", t->begin)) continue;
      // The getter is user code and may have killed the tween or destroyed its target.
      if (!t->IsActive()) continue;
    }
    t->elapsed += step;
    // Without a duration there is nothing to divide by, so each frame counts as one whole loop.
    if (t->duration <= 0) {
      ++t->loopsDone;
      if (t->loops >= 0 && t->loopsDone >= t->loops) {
        t->Finish();
        continue;
      }
      t->elapsed = 0;
    } else if (t->elapsed + kTimeTolerance >= t->duration) {
      // Every loop that fits in this frame: a long frame may complete several.
      const double whole = std::floor((static_cast<double>(t->elapsed) + kTimeTolerance) / t->duration);
      // A negative loop count means endless. Otherwise, with 3 loops, 1 done, a duration of 0.5
      // and 1.0 elapsed, two more loops fit and the tween finishes.
      if (t->loops >= 0 && t->loopsDone + whole >= t->loops) {
        t->loopsDone = t->loops;
        t->Finish();
        continue;
      }
      // Endless loops count on; past any bound only the parity (a yoyo's direction) matters.
      const double done = t->loopsDone + whole;
      // Keeps the count within int: 2000000001 becomes 3, still odd.
      t->loopsDone = done > 2e9 ? 2 + static_cast<int>(std::fmod(done, 2.0)) : static_cast<int>(done);
      // Carries the remainder over: 1.25 elapsed at a duration of 0.5 leaves 0.25. The tolerance
      // may count a loop slightly early, which would make the remainder negative, hence the floor
      // of 0.
      t->elapsed = std::max(0.0f, static_cast<float>(t->elapsed - whole * t->duration));
    }
    // Odd loops of a yoyo mirror the progress before easing, so a quarter of the way back
    // evaluates the curve at 0.75.
    bool backward = t->loopType == LoopType::Yoyo && t->loopsDone % 2 == 1;
    float p = t->duration > 0 ? std::min(t->elapsed / t->duration, 1.0f) : 0.0f;
    float e = Evaluate(t->ease, backward ? 1 - p : p);
    if (t->apply) t->Guarded("setter", [&] { t->apply(e, false); });
  }
  // Erasing only after the loop keeps its indices valid.
  std::erase_if(tweens_, [](const Tween& t) { return !t->IsActive(); });
}

namespace tweens {

// Needs a current World, unlike Kill below, which returns 0 without one.
TweenManager& Manager() { return World::Current()->GetSystem<TweenManager>(); }

// The name serves only the log line of a failed callback; an owner that is neither a live
// behaviour nor a scene object leaves it empty.
Tween Float(Object& owner, std::function<float()> get, std::function<void(float)> set, float to, float duration) {
  std::string name;
  if (auto* b = dynamic_cast<Behaviour*>(&owner); b && b->IsAlive()) name = "'" + b->name() + "'";
  else if (auto* o = dynamic_cast<SceneObject*>(&owner)) name = "'" + o->name() + "'";
  return To<float>(&owner, owner.lifeToken(), std::move(get), [set](const float& v) { set(v); }, to, duration,
                   std::move(name));
}

namespace {
// The value type follows from the target: a float tweens one component, a vec3 all three. The
// transform's life token goes along because the callbacks hold it by reference.
template <class Get, class Set>
Tween On(Transform& t, Get get, Set set, const auto& to, float duration) {
  using T = std::decay_t<decltype(to)>;
  return To<T>(&t, t.lifeToken(), std::function<T()>(get), std::function<void(const T&)>(set), to, duration,
               "'" + t.gameObject().name() + "'");
}
}  // namespace

Tween Move(Transform& t, const glm::vec3& to, float d) {
  return On(t, [&t] { return t.position(); }, [&t](const glm::vec3& v) { t.SetPosition(v); }, to, d);
}
// The setter rereads the position on every write and replaces x alone, so a MoveY on the same
// transform can run alongside. The other single-axis tweens work the same way.
Tween MoveX(Transform& t, float to, float d) {
  return On(t, [&t] { return t.position().x; },
            [&t](const float& x) { auto p = t.position(); p.x = x; t.SetPosition(p); }, to, d);
}
Tween MoveY(Transform& t, float to, float d) {
  return On(t, [&t] { return t.position().y; },
            [&t](const float& y) { auto p = t.position(); p.y = y; t.SetPosition(p); }, to, d);
}
Tween LocalMove(Transform& t, const glm::vec3& to, float d) {
  return On(t, [&t] { return t.localPosition(); }, [&t](const glm::vec3& v) { t.SetLocalPosition(v); }, to, d);
}
Tween LocalMoveX(Transform& t, float to, float d) {
  return On(t, [&t] { return t.localPosition().x; },
            [&t](const float& x) { auto p = t.localPosition(); p.x = x; t.SetLocalPosition(p); }, to, d);
}
Tween LocalMoveY(Transform& t, float to, float d) {
  return On(t, [&t] { return t.localPosition().y; },
            [&t](const float& y) { auto p = t.localPosition(); p.y = y; t.SetLocalPosition(p); }, to, d);
}
Tween Scale(Transform& t, const glm::vec3& to, float d) {
  return On(t, [&t] { return t.localScale(); }, [&t](const glm::vec3& v) { t.SetLocalScale(v); }, to, d);
}
Tween Scale(Transform& t, float to, float d) { return Scale(t, glm::vec3(to), d); }
Tween ScaleX(Transform& t, float to, float d) {
  return On(t, [&t] { return t.localScale().x; },
            [&t](const float& x) { auto s = t.localScale(); s.x = x; t.SetLocalScale(s); }, to, d);
}
Tween ScaleY(Transform& t, float to, float d) {
  return On(t, [&t] { return t.localScale().y; },
            [&t](const float& y) { auto s = t.localScale(); s.y = y; t.SetLocalScale(s); }, to, d);
}
// Works on local Euler angles, whereas Move writes the world position.
Tween Rotate(Transform& t, const glm::vec3& to, float d) {
  return On(t, [&t] { return t.localEulerAngles(); }, [&t](const glm::vec3& v) { t.SetLocalEulerAngles(v); }, to, d);
}

Tween Path(Transform& t, std::vector<glm::vec3> waypoints, float duration, bool local) {
  auto tw = std::make_shared<TweenCore>();
  tw->name = "'" + t.gameObject().name() + "'";
  tw->target = &t;
  tw->token = t.lifeToken();
  tw->duration = duration;
  tw->ease = Ease::Linear;
  // Shared by both callbacks: begin fills the points and running lengths, apply reads them.
  auto points = std::make_shared<std::vector<glm::vec3>>();
  auto lengths = std::make_shared<std::vector<float>>();
  Transform* tr = &t;
  tw->begin = [tr, local, points, lengths, waypoints] {
    points->clear();
    // The path starts from where the transform stands when the tween begins, followed by the
    // waypoints.
    points->push_back(local ? tr->localPosition() : tr->position());
    points->insert(points->end(), waypoints.begin(), waypoints.end());
    // Each entry is the distance from the start to that point: x positions 0, 3 and 4 give lengths
    // 0, 3 and 4.
    lengths->assign(1, 0.0f);
    for (size_t i = 1; i < points->size(); ++i)
      lengths->push_back(lengths->back() + glm::length((*points)[i] - (*points)[i - 1]));
  };
  tw->apply = [tr, local, points, lengths](float e, bool end) {
    if (points->empty()) return;
    glm::vec3 p = points->back();
    float total = lengths->back();
    // At the end, or when all points coincide, the last waypoint is taken as it is.
    if (!end && total > 0) {
      // Progress is measured by distance, so the speed is even across segments of different
      // length. On lengths 0, 3, 4, progress 0.875 gives 3.5, which is halfway along the second
      // segment. The clamp holds easings that overshoot on the path.
      float at = std::clamp(e, 0.0f, 1.0f) * total;
      size_t i = 1;
      while (i + 1 < lengths->size() && (*lengths)[i] < at) ++i;
      float seg = (*lengths)[i] - (*lengths)[i - 1];
      // Repeated waypoints make a segment of zero length, which must not be divided by.
      float f = seg > 0 ? (at - (*lengths)[i - 1]) / seg : 1.0f;
      p = (*points)[i - 1] + ((*points)[i] - (*points)[i - 1]) * f;
    }
    if (local) tr->SetLocalPosition(p);
    else tr->SetPosition(p);
  };
  return Manager().Add(tw);
}

int Kill(const void* targetOrId, bool complete) {
  World* w = World::Current();
  if (!w) return 0;
  auto* m = w->FindSystem<TweenManager>();
  return m ? m->Kill(targetOrId, complete) : 0;
}

}  // namespace tweens
}  // namespace engine
