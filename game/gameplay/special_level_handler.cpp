/*
 * Sets up the boss level's characters and plays its closing scene. IniBossCharacter checks the
 * stages and templates, then creates the girl and the boss relative to the third stage's finish
 * marker and keeps refs to them, which IntroduceZoomPos and _onWinning read later. OnWinningLevel
 * starts _onWinning, a timed sequence that reports its end through winningSceneDone. It reports
 * done even when it has to give up at the start, so code polling that flag is not left hanging.
 */
#include "game/gameplay/special_level_handler.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/character/boss_character.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/character/character_hand_slot.h"
#include "game/gameplay/character/girl_character.h"
#include "game/gameplay/character/player_acting_controller.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/publish.h"

namespace Spanfolk::Gameplay {

using Character::BossCharacter;
using Character::CharacterController;
using Character::GirlCharacter;
using Character::PlayerActingController;

namespace {
void Play(SoundID id) {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(id, 1);
}
}  // namespace

void SpecialLevelHandler::Awake() {
  Publish(*this, Instance);
}

void SpecialLevelHandler::Start() { Hero(); }

// Fills the ref on first use and tries again while it is empty, so a hero published after Start is
// still found. The result can be null.
CharacterController* SpecialLevelHandler::Hero() {
  if (!characterController && CharacterController::Instance) characterController = CharacterController::Instance.get();
  return characterController.get();
}

// The order matters: the count is checked before indexing, the stage before its road list, and the
// list before back(). IniBossCharacter relies on an empty result when it follows the same path
// without further tests.
std::string SpecialLevelHandler::BossStageFault(const std::vector<engine::Ref<BridgeController>>& stages) {
  if (stages.size() < 3) return "it has " + std::to_string(stages.size()) + " stage(s), a boss level needs three";
  const BridgeController* third = stages[kBossStage].get();
  if (!third) return "its third stage is missing";
  if (third->roadComponents.empty()) return "its third stage has no road component";
  if (!third->roadComponents.back().finishPoint) return "its third stage's last road component has no finish marker";
  return "";
}

bool SpecialLevelHandler::IniBossCharacter() {
  auto refuse = [](const std::string& why) {
    engine::LogError("SpecialLevelHandler: " + why + "; the level plays without the boss");
    return false;
  };
  GameplayController* gc = GameplayController::Instance.get();
  if (!gc) return refuse("no gameplay controller");
  BridgeStages = gc->BridgeStages;
  if (std::string why = BossStageFault(BridgeStages); !why.empty()) return refuse(why);
  if (!girlPreb || !bossPreb) return refuse("no girl or boss template");
  const glm::vec3 end = BridgeStages[kBossStage]->roadComponents.back().finishPoint->transform().position();

  engine::SceneObject* girl = engine::Instantiate(*girlPreb);
  engine::SceneObject* boss = girl ? engine::Instantiate(*bossPreb) : nullptr;
  GirlCharacter* g = girl ? girl->GetComponent<GirlCharacter>() : nullptr;
  BossCharacter* b = boss ? boss->GetComponent<BossCharacter>() : nullptr;
  // Both or neither: the member refs are set only after both characters are found, and whatever
  // was created before a failure is destroyed again.
  if (!g || !b) {
    if (girl) engine::Destroy(girl);
    if (boss) engine::Destroy(boss);
    return refuse("the girl or boss template carries no character");
  }
  currentGirl = girl;
  currentBoss = boss;
  girlChar = g;
  bossChar = b;
  g->PlaySad();
  // With the finish marker at (20, 3, 0) the girl stands at (24.5, 3.25, 0) and the boss at (23,
  // 3.25, 0), between the road's end and her.
  girl->transform().SetPosition(end + kGirlOffset);
  b->PlayIdle();
  boss->transform().SetPosition(end + kBossOffset);
  return true;
}

glm::vec3 SpecialLevelHandler::IntroduceZoomPos() const {
  // Gives the origin when either character is absent. For a boss at x 23 and a girl at x 24.5 the
  // point lies at x 23.75.
  if (!currentBoss || !currentGirl) return glm::vec3(0);
  const glm::vec3 boss = currentBoss->transform().position();
  const glm::vec3 girl = currentGirl->transform().position();
  return {(boss.x + girl.x) / 2, boss.y, boss.z + girl.z};
}

void SpecialLevelHandler::OnWinningLevel() {
  if (auto* slot = Character::CharacterHandSlot::Instance.get()) slot->ClearHandItem();
  // Reset before the sequence starts, so a true left by an earlier scene is not taken for this
  // one.
  winningDone_ = false;
  StartSequence(_onWinning());
}

// Counted from the start, the swing comes at 1.0 s, the hit at 1.3 s, the scream at 1.4 s, the
// walk at 1.6 s and the cheer at 2.1 s.
engine::Sequence SpecialLevelHandler::_onWinning() {
  CharacterController* hero = Hero();
  PlayerActingController* acting = PlayerActingController::Instance.get();
  if (!hero || !acting || !currentGirl) {
    engine::LogError("SpecialLevelHandler: no hero, acting controller or girl for the winning scene; the hero celebrates");
    if (hero) hero->CharacterWin();
    winningDone_ = true;
    co_return;
  }
  // Taken by value, so the walk target stays usable after the waits below even if the girl is gone
  // by then.
  const glm::vec3 girl = currentGirl->transform().position();
  const glm::vec3 at = hero->transform().position();
  acting->PlayerIdle();
  if (CameraController* cam = CameraController::Instance.get())
    cam->ZoomInPosition({(girl.x + at.x) / 2, girl.y + kCloseUpHeight, 0});
  co_await engine::Wait(kCloseUpWait);

  acting->AttackBaseBall();
  Play(SoundID::ATTACK_BASEBALL);
  co_await engine::Wait(kSwingWait);

  Play(SoundID::ATTACK_HIT);
  co_await engine::Wait(kHitWait);

  Play(SoundID::BOSS_SCREAM);
  if (bossChar) bossChar->PlayDie();
  co_await engine::Wait(kScreamWait);

  // Stops 1.5 left of the girl, which is the x where the boss was placed (4.5 - 1.5 = 3.0 from the
  // road's end).
  acting->WalkToPosition(girl - glm::vec3(kStopLeftOfGirl, 0, 0), kWalkSeconds);
  co_await engine::Wait(kWalkSeconds);

  // Looked up again because the hero may have gone during the waits.
  if (CharacterController* h = Hero()) h->CharacterWin();
  if (girlChar) girlChar->PlayHappy();
  winningDone_ = true;
}

SPANFOLK_REGISTER_COMPONENT(SpecialLevelHandler);

}  // namespace Spanfolk::Gameplay
