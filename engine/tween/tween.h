#pragma once
// Tweens: values driven from their current value to a target over a duration with an easing curve.
// They advance once a frame in scaled game time unless set to real time; a finished tween sets the
// exact end value and then runs its completion action; killing one leaves its target where it is.
// A tween whose target object is destroyed is dead from that moment: it never runs, matches or writes
// again. A getter, setter or completion action that throws is logged and kills its tween only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/world.h"

namespace engine {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
};

// Progress 0..1 through the curve; exactly 0 at 0 and 1 at 1.
float Evaluate(Ease ease, float t);
// "Linear", "InSine", ... ; an unknown name logs a warning and gives the default, OutQuad.
Ease EaseFromName(std::string_view name);
const char* EaseName(Ease ease);

enum class LoopType { Restart, Yoyo };

class TweenCore {
 public:
  TweenCore& SetEase(Ease e) { ease = e; return *this; }
  TweenCore& SetDelay(float seconds) { delay = seconds; return *this; }
  TweenCore& SetUpdate(bool unscaledTime) { unscaled = unscaledTime; return *this; }
  // -1 loops forever.
  TweenCore& SetLoops(int count, LoopType type = LoopType::Restart) { loops = count; loopType = type; return *this; }
  TweenCore& OnComplete(std::function<void()> fn) { onComplete = std::move(fn); return *this; }
  TweenCore& SetId(const void* id) { this->id = id; return *this; }
  void Kill(bool complete = false);
  bool IsActive() const { return !killed && !finished && (!token || token->alive); }
  bool IsComplete() const { return finished; }
  float elapsedPercentage() const { return duration > 0 ? std::min(elapsed / duration, 1.0f) : 1.0f; }

  // ---- state, filled in by the tween factories ----
  const void* target = nullptr;
  const void* id = nullptr;
  LifeTokenPtr token;
  float duration = 0;
  float delay = 0;
  float elapsed = 0;
  Ease ease = Ease::OutQuad;
  bool unscaled = false;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  int loopsDone = 0;
  bool started = false;
  bool killed = false;
  bool finished = false;
  std::function<void()> begin;             // captures the start value
  std::function<void(float, bool)> apply;  // eased progress; true on the exact end
  std::function<void()> onComplete;
  std::string name;  // what it drives, for log lines: "'Hero'"

 private:
  friend class TweenManager;
  void Finish();
  template <class Fn>
  bool Guarded(const char* what, Fn&& fn);
};

using Tween = std::shared_ptr<TweenCore>;

class TweenManager : public WorldSystem {
 public:
  explicit TweenManager(World& world) : WorldSystem(world) {}
  Tween Add(Tween t);
  // Kills every tween of a target (or id); with complete, each first jumps to its end.
  int Kill(const void* targetOrId, bool complete = false);
  int CountFor(const void* targetOrId) const;
  size_t activeCount() const { return tweens_.size(); }
  void FrameUpdate(float dt, float unscaledDt) override;

 private:
  std::vector<Tween> tweens_;
};

namespace tweens {

TweenManager& Manager();

template <class T>
Tween To(const void* target, LifeTokenPtr token, std::function<T()> get, std::function<void(const T&)> set, T to,
         float duration, std::string name = {}) {
  auto t = std::make_shared<TweenCore>();
  t->name = std::move(name);
  t->target = target;
  t->token = std::move(token);
  t->duration = duration;
  auto from = std::make_shared<T>();
  t->begin = [get, from] { *from = get(); };
  t->apply = [set, from, to](float e, bool end) {
    if (end) set(to);
    else set(*from + (to - *from) * e);
  };
  return Manager().Add(t);
}

// A float through a getter and setter, owned by `owner` (stopped with Kill(owner)).
Tween Float(Object& owner, std::function<float()> get, std::function<void(float)> set, float to, float duration);

Tween Move(Transform& t, const glm::vec3& to, float duration);
Tween MoveX(Transform& t, float to, float duration);
Tween MoveY(Transform& t, float to, float duration);
Tween LocalMove(Transform& t, const glm::vec3& to, float duration);
Tween LocalMoveX(Transform& t, float to, float duration);
Tween LocalMoveY(Transform& t, float to, float duration);
Tween Scale(Transform& t, float to, float duration);
Tween Scale(Transform& t, const glm::vec3& to, float duration);
Tween ScaleX(Transform& t, float to, float duration);
Tween ScaleY(Transform& t, float to, float duration);
Tween Rotate(Transform& t, const glm::vec3& eulerTo, float duration);
// Through waypoints in world space (local with `local`), at constant speed along the polyline.
Tween Path(Transform& t, std::vector<glm::vec3> waypoints, float duration, bool local = false);

// Colour and alpha of anything with color() / SetColor(glm::vec4) (sprite renderers, UI images...).
template <class C>
std::string NameFor(const C& c) {
  if constexpr (requires { c.name(); }) return "'" + std::string(c.name()) + "'";
  else return {};
}

template <class C>
Tween Color(C& c, const glm::vec4& to, float duration) {
  return To<glm::vec4>(&c, c.lifeToken(), [&c] { return c.color(); }, [&c](const glm::vec4& v) { c.SetColor(v); }, to,
                       duration, NameFor(c));
}
template <class C>
Tween Fade(C& c, float alpha, float duration) {
  return To<float>(&c, c.lifeToken(), [&c] { return c.color().a; },
                   [&c](const float& a) {
                     glm::vec4 col = c.color();
                     col.a = a;
                     c.SetColor(col);
                   },
                   alpha, duration, NameFor(c));
}

// Stops the tweens of a target (a Transform, a component, or an id); returns how many.
int Kill(const void* targetOrId, bool complete = false);

}  // namespace tweens
}  // namespace engine
