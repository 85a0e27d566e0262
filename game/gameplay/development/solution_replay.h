#pragma once
// Plays a solution in the window at a pace a person can follow: for each stage, once it takes pieces,
// every piece is pulled from the strip and dragged through the pointer to its spot, then start is
// pressed and the hero walks. Driven once per frame, before the World's frame, in real time. While it
// runs the device counts as online (start asks for a network), as for the headless player.
#include <optional>
#include <string>

#include "game/gameplay/development/headless_player.h"

namespace engine {
class World;
}

namespace Spanfolk::Gameplay::Development {

class SolutionReplay {
 public:
  static constexpr double kDragSeconds = 0.9;   // strip to spot
  static constexpr double kPauseSeconds = 0.5;  // between pieces, and before start

  SolutionReplay(engine::World& world, Solution solution);
  ~SolutionReplay();
  SolutionReplay(const SolutionReplay&) = delete;
  SolutionReplay& operator=(const SolutionReplay&) = delete;

  // One step of the replay; call before each frame.
  void Tick();
  bool done() const { return step_ == Step::Done; }
  const std::string& outcome() const { return outcome_; }

 private:
  enum class Step { WaitStage, Pause, Press, Drag, Release, Landed, Start, Watch, Done };
  void Finish(std::string outcome);

  engine::World& world_;
  Solution solution_;
  Step step_ = Step::WaitStage;
  int stage_ = 0;
  size_t piece_ = 0;
  double since_ = 0;  // real time the current step began
  glm::vec2 from_{0}, to_{0};
  glm::vec2 target_{0};  // where the piece goes, in the world
  glm::vec3 lastCamera_{0};
  int stillTicks_ = 0;   // ticks the camera has not moved
  std::string outcome_;
  int snaps_ = 0, snapsBefore_ = 0;
  int starts_ = 0;  // start presses the stage accepted
  std::optional<bool> forcedBefore_;  // the network answer forced before the replay, put back after it
};

}  // namespace Spanfolk::Gameplay::Development
