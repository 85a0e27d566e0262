/*
 * Pops a panel with the reason text and, when a position is given, sets a marker pulsing there
 * until Hide or the next Show. Both methods kill running tweens before they touch an object, so
 * Show can follow Show without a Hide between them.
 */
#include "game/gameplay/ui/failure_notice.h"
#include "game/services/singleton.h"

#include "engine/core/log.h"
#include "engine/tween/tween.h"

namespace Spanfolk::Gameplay::UI {

void FailureNotice::Awake() {
  Publish(*this, Instance);
  if (obj_panel) obj_panel->SetActive(false);
  if (obj_marker) obj_marker->SetActive(false);
}

void FailureNotice::OnDestroy() {
  // Cleared only while it still points here, so a notice published later keeps its place.
  if (Instance.get() == this) Instance.reset();
}

void FailureNotice::Show(const std::string& line, std::optional<glm::vec2> where) {
  if (text_reason) text_reason->SetText(line);
  if (obj_panel) {
    engine::Transform& t = obj_panel->transform();
    engine::tweens::Kill(&t);
    obj_panel->SetActive(true);
    t.SetLocalScale(glm::vec3(0.6f, 0.6f, 1));
    engine::tweens::Scale(t, glm::vec3(1, 1, 1), kPopSeconds)->SetEase(engine::Ease::OutBack);
  }
  if (!obj_marker) return;
  engine::Transform& m = obj_marker->transform();
  engine::tweens::Kill(&m);
  // Taken once, before the first pulse. The pulse swings between 1 and 1.3 times this scale, so a
  // later reading could catch a swollen marker and make it grow from failure to failure.
  if (!scaleTaken_) markerScale_ = m.localScale(), scaleTaken_ = true;
  if (!where) {
    obj_marker->SetActive(false);
    return;
  }
  m.SetPosition(glm::vec3(*where, m.position().z));
  m.SetLocalScale(markerScale_);
  obj_marker->SetActive(true);
  // A slow beat, so the eye finds the spot without it hiding what broke.
  engine::tweens::Scale(m, markerScale_ * kPulseScale, kPulseSeconds)
      ->SetEase(engine::Ease::InOutSine)
      .SetLoops(-1, engine::LoopType::Yoyo);
}

void FailureNotice::Hide() {
  if (obj_panel) {
    engine::tweens::Kill(&obj_panel->transform());
    obj_panel->SetActive(false);
  }
  if (obj_marker) {
    engine::tweens::Kill(&obj_marker->transform());
    if (scaleTaken_) obj_marker->transform().SetLocalScale(markerScale_);
    obj_marker->SetActive(false);
  }
}

SPANFOLK_REGISTER_COMPONENT(FailureNotice);

}  // namespace Spanfolk::Gameplay::UI
