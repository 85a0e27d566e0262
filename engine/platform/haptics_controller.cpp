#include "engine/platform/haptics_controller.h"

#include <SDL.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"

namespace engine {

namespace {
constexpr Uint32 kSubsystems = SDL_INIT_GAMECONTROLLER | SDL_INIT_TIMER;
}

// Shared with the timers that play a pattern's later pulses, so a timer that fires after the backend
// is gone finds no controller rather than a freed one.
namespace {
struct PendingPulse;
}

struct ControllerHaptics::State {
  std::mutex mutex;
  SDL_GameController* controller = nullptr;
  uint64_t generation = 0;  // a new pattern cancels the rest of the previous one
  std::unordered_map<PendingPulse*, SDL_TimerID> pending;
};

namespace {

struct PendingPulse {
  std::shared_ptr<ControllerHaptics::State> state;
  HapticPattern pattern;
  size_t index;
  uint64_t generation;
  bool inPause = false;  // the motors were stopped after pulse `index`; next comes pulse index + 1
};

Uint32 PlayPulse(PendingPulse* p);
Uint32 SDLCALL OnTimer(Uint32, void* param) { return PlayPulse(static_cast<PendingPulse*>(param)); }

// Plays the next step of a pattern (a pulse, or the stop before a pause) and schedules the one after.
// Runs on SDL's timer thread for every step but the first; SDL locks its joystick list inside the
// rumble call. Pauses are explicit stops: SDL ends a timed rumble only when the joysticks are updated.
Uint32 PlayPulse(PendingPulse* p) {
  const auto& pulses = ControllerHaptics::Pulses(p->pattern);
  {
    std::lock_guard lock(p->state->mutex);
    p->state->pending.erase(p);
    if (p->state->controller && p->generation == p->state->generation && p->index < pulses.size()) {
      Uint32 wait;
      if (p->inPause) {
        SDL_GameControllerRumble(p->state->controller, 0, 0, 0);
        wait = pulses[p->index].pauseMs;
        p->inPause = false;
        ++p->index;
      } else {
        const auto& pulse = pulses[p->index];
        SDL_GameControllerRumble(p->state->controller, pulse.low, pulse.high, pulse.ms);
        wait = pulse.ms;
        // The last pulse is stopped too, in case nothing updates the joysticks.
        if (pulse.pauseMs > 0 || p->index + 1 == pulses.size()) p->inPause = true;
        else ++p->index;
      }
      if (p->index < pulses.size()) {
        // Registered under the lock, so the timer cannot fire before it is known.
        if (SDL_TimerID id = SDL_AddTimer(wait, OnTimer, p)) {
          p->state->pending[p] = id;
          return 0;
        }
      }
    }
  }
  delete p;
  return 0;
}

}  // namespace

const std::vector<ControllerHaptics::Pulse>& ControllerHaptics::Pulses(HapticPattern pattern) {
  static const std::vector<Pulse> medium = {{0x5000, 0x9000, 45, 0}};
  static const std::vector<Pulse> success = {{0x2000, 0x9000, 60, 70}, {0x4000, 0xC000, 100, 0}};
  static const std::vector<Pulse> failure = {{0xB000, 0x5000, 90, 60}, {0xB000, 0x5000, 90, 60}, {0xFFFF, 0x7000, 180, 0}};
  switch (pattern) {
    case HapticPattern::MediumImpact: return medium;
    case HapticPattern::Success: return success;
    case HapticPattern::Failure: return failure;
  }
  return medium;
}

ControllerHaptics::ControllerHaptics() : state_(std::make_shared<State>()) {}

std::unique_ptr<ControllerHaptics> ControllerHaptics::Open(std::string* why) {
  if (SDL_InitSubSystem(kSubsystems) < 0) {
    *why = SDL_GetError();
    return nullptr;
  }
  return std::unique_ptr<ControllerHaptics>(new ControllerHaptics());
}

ControllerHaptics::~ControllerHaptics() {
  // After SDL_Quit the controller is already gone with the subsystem.
  const bool live = SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
  {
    std::lock_guard lock(state_->mutex);
    // A timer that could not be removed is firing now; it finds no controller and frees its pulse.
    for (auto& [pulse, id] : state_->pending)
      if (!live || SDL_RemoveTimer(id)) delete pulse;
    state_->pending.clear();
    if (state_->controller && live) SDL_GameControllerClose(state_->controller);
    state_->controller = nullptr;
    ++state_->generation;
  }
  if (live) SDL_QuitSubSystem(kSubsystems);
}

bool ControllerHaptics::HasController() {
  std::lock_guard lock(state_->mutex);
  SDL_GameController*& gc = state_->controller;
  if (gc && SDL_GameControllerGetAttached(gc)) return true;
  if (gc) {
    SDL_GameControllerClose(gc);
    gc = nullptr;
  }
  // Notices controllers plugged in since the last look, even if nobody pumps events.
  SDL_JoystickUpdate();
  for (int i = 0; i < SDL_NumJoysticks() && !gc; ++i) {
    if (!SDL_IsGameController(i)) continue;
    gc = SDL_GameControllerOpen(i);
    if (gc && !SDL_GameControllerHasRumble(gc)) {
      SDL_GameControllerClose(gc);
      gc = nullptr;
    }
  }
  return gc != nullptr;
}

void ControllerHaptics::Play(HapticPattern pattern) {
  RecordingHaptics::Play(pattern);
  if (!HasController()) return;
  uint64_t generation;
  {
    std::lock_guard lock(state_->mutex);
    generation = ++state_->generation;
  }
  PlayPulse(new PendingPulse{state_, pattern, 0, generation});
}

bool Haptics::UseGameController() {
  std::string why;
  auto backend = ControllerHaptics::Open(&why);
  if (!backend) {
    LogWarning("Haptics: no game-controller support (" + why + "); haptic cues are recorded only");
    return false;
  }
  SetBackend(std::move(backend));
  return true;
}

}  // namespace engine
