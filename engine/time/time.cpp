/*
 * Answers static time queries from the TimeState of whichever World is current, looked up afresh
 * on each call.
 */
#include "engine/time/time.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"

namespace engine {

namespace {
// With no current World, reads fall back to a default state: zero times and a scale of 1.
const TimeState& T() {
  static const TimeState none;
  World* w = World::Current();
  return w ? w->time() : none;
}
}  // namespace

float Time::deltaTime() { return T().inFixedStep ? T().fixedDeltaTime : T().deltaTime; }
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }
float Time::time() { return static_cast<float>(T().time); }
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(T().unscaledTime); }
float Time::timeSinceLevelLoad() { return static_cast<float>(T().time - T().sceneLoadTime); }
float Time::timeScale() { return T().timeScale; }
// NaN or infinity becomes 1 and negatives become 0, so -2 pauses the game. Without a World nothing
// is set.
void Time::SetTimeScale(float scale) {
  if (World* w = World::Current()) w->time().timeScale = std::isfinite(scale) ? std::max(0.0f, scale) : 1.0f;
}
uint64_t Time::frameCount() { return T().frameCount; }

}  // namespace engine
