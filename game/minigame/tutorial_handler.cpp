/*
 * Creates a hand sprite at run time and animates it in an endless sequence picked by the tutorial
 * type. Start builds the hand hidden, and Slide or Pulse shows it once its points prove to be set.
 * Both loops test their references again on each round, since the objects may vanish during a
 * wait, and OnDestroy takes the hand away with the handler.
 */
#include "game/minigame/tutorial_handler.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

namespace Spanfolk::MiniGame {

void TutorialHandler::Start() {
  engine::SceneObject* hand = world().CreateObject("HandPointing");
  auto* r = hand->AddComponent<engine::SpriteRenderer>();
  r->sprite = spr_hand;
  r->sortingLayerName = "Character";
  hand->SetActive(false);
  handObj = hand;
  if (type == TutorialType::POINT_TO_POINT) StartSequence(Slide());
  else StartSequence(Pulse());
}

// The hand is created in the world and not parented here, so the handler has to remove it itself.
// Sequences stop first, so none can show the hand again or start a new tween on it.
void TutorialHandler::OnDestroy() {
  StopAllSequences();
  if (handObj) {
    engine::tweens::Kill(&handObj->transform());
    // Hidden now; the object itself goes at the end of the frame.
    handObj->SetActive(false);
    engine::Destroy(handObj.get());
  }
}

engine::Sequence TutorialHandler::Slide() {
  co_await engine::NextFrame();
  if (!pointToPoint.point1 || !pointToPoint.point2) {
    engine::LogError("Mini-game tutorial on \"" + gameObject().name() + "\": the slide needs point1 and point2");
    co_return;
  }
  while (handObj && pointToPoint.point1 && pointToPoint.point2) {
    handObj->SetActive(true);
    engine::Transform& t = handObj->transform();
    t.SetPosition(pointToPoint.point1->transform().position());
    // Drops what is left of the last slide, which would otherwise pull the hand off point1.
    engine::tweens::Kill(&t);
    engine::tweens::Move(t, pointToPoint.point2->transform().position(), kSlideSeconds)->SetEase(engine::Ease::Linear);
    co_await engine::Wait(kSlideSeconds);
  }
}

engine::Sequence TutorialHandler::Pulse() {
  co_await engine::NextFrame();
  if (!tappingTarget.target) {
    engine::LogError("Mini-game tutorial on \"" + gameObject().name() + "\": the pulse needs a target");
    co_return;
  }
  while (handObj && tappingTarget.target) {
    handObj->SetActive(true);
    engine::Transform& t = handObj->transform();
    t.SetPosition(tappingTarget.target->transform().position());
    // Counts 25, 50, 75, 100: four pulses of 0.5 s each, then the 1 s rest, so a round lasts 3 s.
    for (int count = kPulseStep; count <= kPulseEnd; count += kPulseStep) {
      engine::tweens::Scale(handObj->transform(), kPulseScale, kPulseHalf)->SetEase(engine::Ease::Linear);
      co_await engine::Wait(kPulseHalf);
      if (!handObj) co_return;
      engine::tweens::Scale(handObj->transform(), 1, kPulseHalf)->SetEase(engine::Ease::Linear);
      co_await engine::Wait(kPulseHalf);
      if (!handObj) co_return;
    }
    co_await engine::Wait(kRest);
  }
}

SPANFOLK_REGISTER_COMPONENT(TutorialHandler);

}  // namespace Spanfolk::MiniGame
