// Rumble through a virtual game controller, so no hardware is needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/platform/haptics_controller.h"
#include "game/gameplay/vibration_manager.h"
#include "game/home/data_manager.h"
#include "test_support.h"

namespace {

using engine::ControllerHaptics;
using engine::HapticPattern;

// Atomic because later pulses arrive while the test thread is sleeping or polling these counters.
struct Motor {
  std::atomic<int> calls{0};
  std::atomic<int> strongest{0};
};

// SDL calls this for each rumble request on the virtual controller. A request with both strengths
// at zero stops the motors and is not counted, so calls is the number of real pulses. Returning 0
// tells SDL that the request succeeded.
int SDLCALL OnRumble(void* userdata, Uint16 low, Uint16 high) {
  auto* m = static_cast<Motor*>(userdata);
  if (low || high) {
    ++m->calls;
    m->strongest = std::max<int>(m->strongest, std::max(low, high));
  }
  return 0;
}

class ControllerHapticsTest : public test_support::DataFolderTest {
 protected:
  void TearDown() override {
    // The controller holds a pointer to motor, a member of this fixture, so it must be detached
    // before the fixture is destroyed. A negative index means there is nothing to detach.
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    engine::Haptics::SetBackend(nullptr);
  }
  // A virtual controller that reports its rumble calls; attached after the backend is up.
  void AttachController() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    // SDL checks the version before it accepts the description, so it has to be set after the
    // zeroing.
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.Rumble = OnRumble;
    desc.userdata = &motor;
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index_, 0) << SDL_GetError();
  }
  Motor motor;
  int index_ = -1;
};

TEST_F(ControllerHapticsTest, WithoutAControllerPatternsAreRecordedOnly) {
  ASSERT_TRUE(engine::Haptics::UseGameController());
  // The pointer form of the cast gives null for another backend type, which the next line reports,
  // where a reference cast would throw.
  auto* haptics = dynamic_cast<ControllerHaptics*>(&engine::Haptics::backend());
  ASSERT_NE(haptics, nullptr);
  EXPECT_FALSE(haptics->HasController());
  engine::Haptics::Play(HapticPattern::Failure);
  ASSERT_NE(engine::Haptics::recording(), nullptr);
  EXPECT_EQ(engine::Haptics::recording()->played(), std::vector<HapticPattern>{HapticPattern::Failure});
}

TEST_F(ControllerHapticsTest, AConnectedControllerRumblesOnlyWhileTheVibrationSwitchIsOn) {
  ASSERT_TRUE(engine::Haptics::UseGameController());
  AttachController();
  auto* haptics = dynamic_cast<ControllerHaptics*>(&engine::Haptics::backend());
  ASSERT_TRUE(haptics->HasController());

  using Spanfolk::Home::GameManager::DataManager;
  DataManager::SetVibrationStatus(0);
  VibrationManager::PlaySnapInGrid();
  EXPECT_EQ(motor.calls, 0);

  DataManager::SetVibrationStatus(1);
  VibrationManager::PlaySnapInGrid();
  // Nothing waits here, so the first pulse must reach the controller before the play call returns.
  EXPECT_EQ(motor.calls, 1);
  EXPECT_EQ(motor.strongest, ControllerHaptics::Pulses(HapticPattern::MediumImpact)[0].high);
  // One entry after two calls: the one made with the switch off never reached the recording
  // either.
  EXPECT_EQ(engine::Haptics::recording()->played().size(), 1u);
}

TEST_F(ControllerHapticsTest, APatternPlaysAllItsPulsesAndTheNextPatternCutsItShort) {
  ASSERT_TRUE(engine::Haptics::UseGameController());
  AttachController();
  const size_t pulses = ControllerHaptics::Pulses(HapticPattern::Failure).size();
  ASSERT_GT(pulses, 1u);
  engine::Haptics::Play(HapticPattern::Failure);
  // Polls for at least a second in all (200 waits of 5 ms) and stops as soon as the expected count
  // is reached.
  for (int i = 0; i < 200 && motor.calls < static_cast<int>(pulses); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(motor.calls, static_cast<int>(pulses));

  motor.calls = 0;
  engine::Haptics::Play(HapticPattern::Failure);
  engine::Haptics::Play(HapticPattern::MediumImpact);  // cancels the failure pattern's later pulses
  // Leaves time for cancelled pulses to show up if they were still pending. The expected 2 is the
  // failure pattern's first pulse plus the single one of MediumImpact.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(motor.calls, 2);
}

TEST_F(ControllerHapticsTest, ReplacingTheBackendMidPatternIsSafe) {
  ASSERT_TRUE(engine::Haptics::UseGameController());
  AttachController();
  engine::Haptics::Play(HapticPattern::Failure);
  SDL_JoystickDetachVirtual(index_);
  // Keeps TearDown from detaching a second time with an index that is no longer this controller's.
  index_ = -1;
  engine::Haptics::SetBackend(nullptr);  // pending pulses are dropped, not played on a closed controller
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The one call is the pulse played at once by Play; the rest of the pattern was still pending
  // when the backend was replaced.
  EXPECT_EQ(motor.calls, 1);
}

}  // namespace
