/*
 * Once per frame LateUpdate measures the current stage's pieces, eases a stored load towards each
 * measurement and, while the view is on, writes the tint into the body sprites. Measuring and
 * break detection also run while the view is off, so switching it on shows up-to-date loads and
 * the marks made meanwhile. tracked_ keeps the untinted colour of each piece, so Restore has to
 * run before that list is cleared or a tint would stay behind. Both lists belong to a single stage
 * and are emptied when the controller reports another one.
 */
#include "game/gameplay/load_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/hinge_joint_2d.h"
#include "engine/prefs/prefs.h"
#include "engine/time/time.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/publish.h"

namespace Spanfolk::Gameplay {

namespace {

// A reaction force of (30, 40) has length 50, so against a break force of 200 the ratio is 0.25.
// The result is not capped at 1.
float RatioOf(const engine::HingeJoint2D* joint) {
  if (!joint || !joint->isActive()) return 0;
  const float limit = joint->breakForce();
  // An unbreakable or zero limit says nothing about closeness to breaking.
  if (!(limit > 0) || !std::isfinite(limit)) return 0;
  const float r = glm::length(joint->reactionForce()) / limit;
  return std::isfinite(r) ? r : 0;
}

glm::vec2 EndWorld(const BuildObjects::BuildObject& piece, const engine::HingeJoint2D& joint) {
  return glm::vec2(piece.transform().TransformPoint(glm::vec3(joint.anchor(), 0)));
}

// Without a dragging manager this answers true, which keeps LateUpdate from placing break marks.
bool Building() {
  const DraggingManager* dm = DraggingManager::Instance.get();
  return !dm || dm->canDrag;
}

}  // namespace

HingeLoad LoadOf(const BuildObjects::BuildObject& piece) {
  HingeLoad out;
  const float s = RatioOf(piece.startJoint.get()), e = RatioOf(piece.endJoint.get());
  out.ratio = std::max(s, e);
  // A tie goes to the start hinge, so a piece with no load at all also reports atStart.
  out.atStart = s >= e;
  return out;
}

glm::vec3 LoadColor(float ratio) {
  // Light tones: the tint multiplies the piece's own colours, so wood and steel stay told apart.
  const glm::vec3 green(0.35f, 0.95f, 0.35f), yellow(1.0f, 0.92f, 0.25f), red(1.0f, 0.22f, 0.18f);
  // A non-finite ratio is drawn as full red. 0.25 lands halfway from green to yellow and 0.75
  // halfway from yellow to red; both halves meet at yellow.
  const float r = std::clamp(std::isfinite(ratio) ? ratio : 1.0f, 0.0f, 1.0f);
  return r < 0.5f ? glm::mix(green, yellow, r * 2) : glm::mix(yellow, red, (r - 0.5f) * 2);
}

void LoadView::Awake() {
  if (!PublishOrLeave(*this, Instance)) return;
  on_ = engine::Prefs::GetInt(kPrefKey, 0) == 1;
}

void LoadView::Start() {
  if (!toggle) return;
  toggle->SetIsOnWithoutNotify(on_);
  toggle->onValueChanged.Subscribe(this, [this](bool on) { SetOn(on); });
}

void LoadView::OnDestroy() {
  // The subscribed callback captures this, so it must not outlive the behaviour.
  if (toggle) toggle->onValueChanged.Unsubscribe(this);
  if (Instance.get() == this) Instance = nullptr;
}

void LoadView::SetOn(bool on) {
  if (on == on_) return;
  on_ = on;
  engine::Prefs::SetInt(kPrefKey, on ? 1 : 0);
  // Needed when the call did not come from the toggle; updating it without notifying avoids
  // calling back into SetOn.
  if (toggle && toggle->isOn() != on) toggle->SetIsOnWithoutNotify(on);
  // LateUpdate tints only while the view is on, so the original colours have to be put back here.
  if (!on) Restore();
  for (auto& m : marks_)
    if (m.obj) m.obj->SetActive(on);
}

float LoadView::ShownLoad(const BuildObjects::BuildObject& piece) const {
  for (const Tracked& t : tracked_)
    if (t.piece.get() == &piece) return t.shown;
  return 0;
}

std::vector<engine::SceneObject*> LoadView::BreakMarks() const {
  std::vector<engine::SceneObject*> out;
  for (const auto& m : marks_)
    if (m.obj) out.push_back(m.obj.get());
  return out;
}

// The returned reference points into tracked_ and holds only until the next push_back. The base
// colour is read on first sight, before the view has tinted the sprite.
LoadView::Tracked& LoadView::Track(BuildObjects::BuildObject& piece) {
  for (Tracked& t : tracked_)
    if (t.piece.get() == &piece) return t;
  Tracked t;
  t.piece = &piece;
  t.body = piece.bodySprite;
  if (t.body) t.baseColor = t.body->color;
  tracked_.push_back(t);
  return tracked_.back();
}

void LoadView::Apply(Tracked& t) const {
  if (!t.body) return;
  if (!on_) {
    t.body->color = t.baseColor;
    return;
  }
  t.body->color = glm::vec4(glm::vec3(t.baseColor) * LoadColor(t.shown), t.baseColor.a);
}

void LoadView::Restore() {
  for (Tracked& t : tracked_)
    if (t.body) t.body->color = t.baseColor;
}

void LoadView::Mark(BridgeController& stage, glm::vec2 where) {
  engine::SceneObject* mark = world().CreateObject("LoadBreakMark");
  // Under the stage: a replay destroys the stage and the mark with it.
  mark->transform().SetParent(&stage.transform());
  // Set in world space after parenting, so the stage's own transform does not shift the mark.
  mark->transform().SetPosition(glm::vec3(where, 0));
  auto* sr = mark->AddComponent<engine::SpriteRenderer>();
  sr->sprite = breakSprite;
  sr->sortingLayerName = "HighLine";
  sr->sortingOrder = 45;
  mark->SetActive(on_);
  marks_.push_back({mark, 0});
}

void LoadView::LateUpdate() {
  GameplayController* gc = GameplayController::Instance.get();
  BridgeController* stage = gc ? gc->currentBridgeController() : nullptr;
  if (stage != stage_.get()) {
    Restore();
    tracked_.clear();
    marks_.clear();
    stage_ = stage;
  }
  std::erase_if(tracked_, [](const Tracked& t) { return !t.piece; });
  // The flash loop below dereferences m.obj unchecked and relies on this purge.
  std::erase_if(marks_, [](const BreakMark& m) { return !m.obj; });
  if (!stage) return;

  const float dt = engine::Time::deltaTime();
  // Exponential smoothing that does not depend on frame rate: a step of 0.12 s closes about 63% of
  // the gap, 0.02 s about 15%. A zero step leaves the shown load as it is.
  const float follow = dt > 0 ? 1 - std::exp(-dt / kSmoothSeconds) : 0;
  const bool building = Building();
  for (auto& ref : stage->allBuiltObject) {
    BuildObjects::BuildObject* piece = ref.get();
    if (!piece) continue;
    Tracked& t = Track(*piece);
    // A piece that gave way stays red: its hinges carry nothing any more, but that is why it fell.
    const float measured = t.startMarked || t.endMarked ? 1.0f : LoadOf(*piece).ratio;
    t.shown += (measured - t.shown) * follow;
    // A hinge that gave way this step: marked once where it was.
    auto check = [&](const engine::Ref<engine::HingeJoint2D>& joint, bool& marked) {
      if (marked || building || !joint || !joint->isBroken()) return;
      marked = true;
      Mark(*stage, EndWorld(*piece, *joint));
    };
    check(piece->startJoint, t.startMarked);
    check(piece->endJoint, t.endMarked);
    if (on_) Apply(t);
  }
  // The flash: a few quick pulses, then the mark stays.
  for (auto& m : marks_) {
    m.age += dt;
    // Three cosine cycles fit into the 0.9 s flash, one every 0.3 s. A pulse of 1 gives scale 0.9
    // and alpha 1, a pulse of 0 gives 0.55 and 0.75, and the mark rests at the latter.
    const float pulse = m.age < kFlashSeconds ? 0.5f + 0.5f * std::cos(m.age / kFlashSeconds * 6 * 3.14159265f) : 0;
    m.obj->transform().SetLocalScale(glm::vec3(0.55f + 0.35f * pulse, 0.55f + 0.35f * pulse, 1));
    if (auto* sr = m.obj->GetComponent<engine::SpriteRenderer>()) sr->color.a = 0.75f + 0.25f * pulse;
  }
}

SPANFOLK_REGISTER_COMPONENT(LoadView);

}  // namespace Spanfolk::Gameplay
