/*
 * Fits the orthographic view to the current stage's grid and moves the camera by sequences and
 * tweens. The stage is looked up through GameplayController each time, and both the glide and the
 * boss introduction size the view before they move. Their target heights come from FramingY, so
 * the introduction ends at the height a glide would reach. Without a stage they keep the camera's
 * present height and view size.
 */
#include "game/gameplay/camera_controller.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "game/gameplay/back_ground.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/grid_drawer.h"
#include "game/gameplay/ui/ui_manager.h"
#include "game/services/singleton.h"

namespace Spanfolk::Gameplay {

namespace {
constexpr float kGlideFactor = 0.1f;
// A squared distance: the glide counts as arrived within about 0.32 units.
constexpr float kArrivedSqr = 0.1f;
// The rest is counted from the start of the outward move, so the camera stands at the target for
// 3.5 - 2 = 1.5 seconds.
constexpr float kIntroGo = 2.0f, kIntroRest = 3.5f, kIntroBack = 1.0f;
constexpr float kCloseUpMove = 0.5f, kCloseUpZoom = 1.0f, kCloseUpSize = 5.0f;

struct GridSize {
  int columns = 0;
  int rows = 0;
};

GridSize SizeOf(const BridgeController& stage) {
  if (const GridDrawer* g = stage.grid.get()) return {g->width, g->height};
  // A stage without a grid counts as 0 by 0, which gets the narrowest view.
  return {};
}
}  // namespace

void CameraController::Awake() {
  if (!PublishOrLeave(*this, Instance)) return;
}

engine::Camera* CameraController::camera() const {
  if (auto* own = GetComponent<engine::Camera>()) return own;
  return engine::Camera::main();
}

BridgeController* CameraController::CurrentStage() const {
  auto* gc = GameplayController::Instance.get();
  return gc ? gc->currentBridgeController() : nullptr;
}

float CameraController::ViewWidth(int columns) const {
  if (columns <= 2) return defaultWidth - 1;
  if (columns <= 6) return defaultWidth;
  if (columns <= 8) return defaultWidth + 1;
  // With the default width of 12, 10 columns give 15 and 12 columns give 12 + 3 + 4 = 19.
  if (columns <= 10) return defaultWidth + 3;
  // Wider grids are not authored; rather than a view of no width, each further column (2 units) widens it.
  return defaultWidth + 3 + 2.0f * static_cast<float>(columns - 10);
}

float CameraController::FramingY(float stageY, int rows) {
  // The division is on integers, so 4 and 5 rows both give stageY + 2 - 2 = stageY. A single row
  // gives stageY - 2 + 1, one below the stage.
  float y = stageY + static_cast<float>(rows / 2) - 2;
  if (rows <= 1) y += 1;
  return y;
}

void CameraController::InitCamera() {
  if (BridgeController* stage = CurrentStage()) InitCamera(*stage);
}

void CameraController::InitCamera(const BridgeController& stage) {
  engine::Camera* cam = camera();
  if (!cam) return;
  const GridSize size = SizeOf(stage);
  // Dividing the width by the aspect gives the view's height: 12 wide at an aspect of 0.5 is 24
  // high.
  float s = ViewWidth(size.columns) / cam->aspect();
  // Tall grids get extra height: 6 rows add 2 units and 7 add 4.
  if (size.rows >= 6) s += 2.0f * static_cast<float>(size.rows) - 10;
  // The orthographic size is half the view's height.
  cam->SetOrthographicSize(s / 2);
  if (backGround) backGround->BackgroundUpdate();
}

void CameraController::UpdatePos(glm::vec2 destination) { StartSequence(OnUpdatePos(destination)); }

engine::Sequence CameraController::OnUpdatePos(glm::vec2 destination) {
  BridgeController* stage = CurrentStage();
  if (stage) InitCamera(*stage);
  // Everything needed from the stage is read before the first wait, so the sequence never touches
  // the stage after it.
  const float stageY = stage ? stage->transform().position().y : transform().position().y;
  const float targetY = stage ? FramingY(stageY, SizeOf(*stage).rows) : transform().position().y;
  co_await engine::NextFrame();
  const glm::vec3 target{destination.x, targetY, transform().position().z};
  while (true) {
    glm::vec3 p = transform().position();
    // Each frame covers a tenth of what is left, so the glide slows as it nears and would never
    // quite arrive; the snap below ends it. From 10 units away that takes about 33 frames.
    p += (target - p) * kGlideFactor;
    transform().SetPosition(p);
    glm::vec3 d = target - p;
    if (glm::dot(d, d) < kArrivedSqr) {
      transform().SetPosition(target);
      co_return;
    }
    co_await engine::EndOfFrame();
  }
}

void CameraController::ZoomToSpecial(glm::vec3 originaPos, glm::vec3 target) {
  StartSequence(OnZoomingToSpecial(originaPos, target));
}

engine::Sequence CameraController::OnZoomingToSpecial(glm::vec3 originaPos, glm::vec3 target) {
  // Stays set until the camera is back and the buttons are on again.
  isOnCinematic = true;
  BridgeController* stage = CurrentStage();
  float homeY = transform().position().y;
  if (stage) {
    InitCamera(*stage);
    homeY = FramingY(stage->transform().position().y, SizeOf(*stage).rows);
  }
  co_await engine::NextFrame();
  if (auto* ui = UI::UIManager::Instance.get()) ui->TurnOffAllGameplayBtn();
  engine::tweens::Move(transform(), {target.x, target.y, kCinematicZ}, kIntroGo)->SetEase(engine::Ease::Linear);
  co_await engine::Wait(kIntroRest);
  engine::tweens::Move(transform(), {originaPos.x, homeY, kCinematicZ}, kIntroBack)->SetEase(engine::Ease::Linear);
  co_await engine::Wait(kIntroBack);
  // Looked up afresh, since the UI manager may have changed during the waits.
  if (auto* ui = UI::UIManager::Instance.get()) ui->TurnOnAllGameplayBtn();
  isOnCinematic = false;
}

void CameraController::ZoomInPosition(glm::vec3 target) {
  engine::tweens::Move(transform(), {target.x, target.y, kCinematicZ}, kCloseUpMove);
  engine::Camera* cam = camera();
  // Without a camera the move still runs and just the zoom is dropped.
  if (!cam) return;
  engine::tweens::Float(
      *cam, [cam] { return cam->orthographicSize(); }, [cam](float v) { cam->SetOrthographicSize(v); }, kCloseUpSize,
      kCloseUpZoom);
}

SPANFOLK_REGISTER_COMPONENT(CameraController);

}  // namespace Spanfolk::Gameplay
