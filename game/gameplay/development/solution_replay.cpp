#include "game/gameplay/development/solution_replay.h"

#include "engine/ui/rect_transform.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/net/reachability.h"
#include "engine/render/camera.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/ui/ui_manager.h"

namespace Spanfolk::Gameplay::Development {

SolutionReplay::SolutionReplay(engine::World& world, Solution solution) : world_(world), solution_(std::move(solution)) {
  DraggingManager::OnSuccessSnap.Subscribe(this, [this] { ++snaps_; });
  UI::UIManager::OnStart.Subscribe(this, [this] { ++starts_; });
  // Start asks for a network; a replay plays the same on a machine without one, as the headless player does.
  forcedBefore_ = engine::Reachability::forced();
  engine::Reachability::Force(true);
}

SolutionReplay::~SolutionReplay() {
  DraggingManager::OnSuccessSnap.Unsubscribe(this);
  UI::UIManager::OnStart.Unsubscribe(this);
  if (step_ != Step::Done) engine::Reachability::Force(forcedBefore_);
}

void SolutionReplay::Finish(std::string outcome) {
  outcome_ = std::move(outcome);
  step_ = Step::Done;
  // The player takes over: the network answer as it was.
  engine::Reachability::Force(forcedBefore_);
  engine::Log("Replay: " + outcome_);
}

void SolutionReplay::Tick() {
  const double now = world_.time().unscaledTime;
  auto& input = world_.GetSystem<engine::InputSystem>();
  auto enter = [&](Step s) {
    step_ = s;
    since_ = now;
  };
  GameplayController* gc = GameplayController::Instance.get();
  switch (step_) {
    case Step::WaitStage: {
      // The loader fills the stage list on its first frame.
      if (!gc || gc->BridgeStages.empty()) return;
      if (stage_ >= static_cast<int>(gc->BridgeStages.size())) return Finish("every stage crossed");
      // The camera glides to each stage; screen points only mean grid points once it has stopped.
      if (engine::Camera* cam = engine::Camera::main()) {
        const glm::vec3 at = cam->transform().position();
        stillTicks_ = at == lastCamera_ ? stillTicks_ + 1 : 0;
        lastCamera_ = at;
      }
      if (!StageTakesPieces(stage_) || stillTicks_ < 3) return;
      piece_ = 0;
      enter(Step::Pause);
      return;
    }
    case Step::Pause: {
      if (now - since_ < kPauseSeconds) return;
      const auto& pieces = stage_ < static_cast<int>(solution_.stages.size())
                               ? solution_.stages[static_cast<size_t>(stage_)].pieces
                               : std::vector<PiecePlacement>{};
      enter(piece_ < pieces.size() ? Step::Press : Step::Start);
      return;
    }
    case Step::Press: {
      const PiecePlacement& p = solution_.stages[static_cast<size_t>(stage_)].pieces[piece_];
      BridgeController* stage = gc ? gc->currentBridgeController() : nullptr;
      engine::Camera* cam = engine::Camera::main();
      std::string why;
      glm::vec2 target;
      if (!stage || !stage->grid || !cam || !DropPoint(p, stage->grid->startPos, target, why))
        return Finish("stage " + std::to_string(stage_) + " piece " + std::to_string(piece_) + ": " +
                      (why.empty() ? "no stage" : why));
      DraggingManager* dm = DraggingManager::Instance.get();
      if (!dm || !dm->canDrag || dm->isDrag) return;  // a slot still shrinking or growing
      const StripReach reach = ReachSlot(p.kind);
      if (!reach.slot)
        return Finish("stage " + std::to_string(stage_) + ": the strip shows no " + Data::ObjectTypeName(p.kind));
      if (!reach.inView) {
        if (!reach.slide) return Finish("stage " + std::to_string(stage_) + ": the slot cannot be scrolled into view");
        // A tap on the slide button, then the press again once the strip has moved.
        const glm::vec2 at = ScreenCentre(*reach.slide->GetComponent<engine::RectTransform>());
        input.Press(at);
        input.Release(at);
        enter(Step::Pause);
        return;
      }
      // Down on the slot; the move up out of the strip pulls the piece, the rest carries it.
      from_ = reach.at;
      target_ = target;
      to_ = glm::vec2(cam->WorldToScreenPoint(glm::vec3(target - glm::vec2(0, DraggingManager::kFingerLift), 0)));
      input.Press(from_);
      enter(Step::Drag);
      return;
    }
    case Step::Drag: {
      // Aimed from the camera as it is now, so the drop is right even if the view has moved.
      if (engine::Camera* cam = engine::Camera::main())
        to_ = glm::vec2(cam->WorldToScreenPoint(glm::vec3(target_ - glm::vec2(0, DraggingManager::kFingerLift), 0)));
      const double t = std::min(1.0, (now - since_) / kDragSeconds);
      // Ease in and out, the way a finger moves.
      const float s = static_cast<float>(t * t * (3 - 2 * t));
      input.MoveTo(from_ + (to_ - from_) * s);
      if (t >= 1) enter(Step::Release);
      return;
    }
    case Step::Release: {
      input.Release(to_);
      snapsBefore_ = snaps_;
      enter(Step::Landed);
      return;
    }
    case Step::Landed: {
      // The frame after the release tells whether the stage took the piece.
      if (snaps_ == snapsBefore_)
        return Finish("stage " + std::to_string(stage_) + " piece " + std::to_string(piece_) + " was refused where it was dropped");
      ++piece_;
      enter(Step::Pause);
      return;
    }
    case Step::Start: {
      const int before = starts_;
      if (UI::UIManager::Instance) UI::UIManager::Instance->OnStartButton();
      // An accepted press raises the start event within the press.
      if (starts_ == before)
        return Finish("stage " + std::to_string(stage_) + ": start was refused (no road joins the banks)");
      enter(Step::Watch);
      return;
    }
    case Step::Watch: {
      if (!gc) return;
      if (gc->bridgeCount > stage_) {
        ++stage_;
        enter(Step::WaitStage);
      } else if (gc->bridgeBreak()) {
        Finish("stage " + std::to_string(stage_) + " broke");
      } else if (now - since_ > 2 && !(Character::CharacterController::Instance &&
                                         Character::CharacterController::Instance->isWalking) &&
                 StageTakesPieces(stage_)) {
        Finish("stage " + std::to_string(stage_) + " was not crossed");
      }
      return;
    }
    case Step::Done: return;
  }
}

}  // namespace Spanfolk::Gameplay::Development
