#pragma once
// Drives one bridge level in "GameplayScene" once the level loader has created it: keeps the current
// stage, takes the structure live when start is pressed, notices the hero crossing a stage, moves him on
// or ends the level as won, replays a broken stage from its pristine copy, applies the next-level rule
// and loads the next scene.
#include <glm/glm.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "game/data/dictionary.h"

namespace Spanfolk::Gameplay::Character {
class CharacterController;
}

namespace Spanfolk::Gameplay {

class BridgeController;

// Why a live stage was lost.
enum class StageFailure { None, BridgeBroke, HeroFell, HeroStuck };

class GameplayController : public engine::Behaviour {
 public:
  static inline engine::Ref<GameplayController> Instance;
  // Initialised empty so raising never fails; OnRemove is never raised.
  static inline engine::Event<> OnRemove;
  // Raised each time the current stage changes.
  static inline engine::Event<> OnChangeBridge;

  // The won-level sequence, counted from the crossing of the last stage.
  static constexpr float kInterDelay = 1.0f, kRateDelay = 1.5f, kEndcardDelay = 2.0f;
  static constexpr float kBossInterDelay = 3.3f, kBossRateDelay = 3.7f, kBossEndcardDelay = 4.2f;
  static constexpr float kNextBridgeDelay = 1.4f;
  static constexpr float kReplayDelay = 3.0f;
  static constexpr float kTransitionFadeIn = 0.5f, kTransitionFadeOut = 0.8f;
  // How long a level waits for its story's scene to replace it before playing anyway.
  static constexpr float kStoryGrace = 1.0f;
  // A walking hero whose feet are this far below the grid's bottom row has fallen through the bridge.
  static constexpr float kFallDepth = 1.0f;
  static constexpr float kDropSpeed = 2.0f;  // units/s downwards: twice a walk down a diagonal road
  // A walking hero who gets no further right than this in kStuckSeconds of game time is stuck.
  static constexpr float kProgressStep = 0.25f;
  static constexpr float kStuckSeconds = 3.0f;

  bool isBossLevel = false;
  std::vector<engine::Ref<BridgeController>> BridgeStages;
  engine::Ref<engine::SceneObject> obj_btnGo;
  std::vector<engine::Ref<engine::SceneObject>> bridgeCaches;
  bool editingMode = false;
  glm::vec2 spawnPos{0};
  float characterMass = 40;
  float startPosX = 0;
  float finishPosX = 0;
  Data::Dictionary::InventoryData currentInventory;
  int bridgeCount = 0;
  int startLevel = 0;
  // The full-screen transition image (a UI image once the UI layer exists).
  engine::Ref<engine::SpriteRenderer> img_transition;
  bool hasStory = false;
  bool isShowRate = false;
  engine::Ref<Character::CharacterController> characterController;
  glm::vec3 characterLastPos{0};

  // ---- properties ----
  BridgeController* currentBridgeController() const { return _currentBridgeController.get(); }
  // Hands the stage to placement, sets the start and finish lines, the inventory and the hero's mass,
  // raises OnChangeBridge and rebuilds the strip.
  void SetCurrentBridgeController(BridgeController* stage);
  bool gameHold() const { return _gameHold; }
  // true hides the gameplay buttons; false shows them and lays the strip out again.
  void SetGameHold(bool v);
  bool bridgeBreak() const { return _bridgeBreak; }
  // Writing true loses the stage (BridgeBreak).
  void SetBridgeBreak(bool v);
  // Loses the live stage for `why`, marked at the world position `where` when there is one. Ignored
  // once the stage is lost or while play is held.
  void FailStage(StageFailure why, std::optional<glm::vec2> where);
  StageFailure stageFailure() const { return failure_; }
  std::optional<glm::vec2> failurePosition() const { return failureAt_; }
  // The line the screen shows for a lost stage.
  static const char* FailureLine(StageFailure why);

  // ---- lifecycle ----
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  // ---- operations ----
  void OnStartLevel();
  // The start button: pieces turn dynamic and hinge up, points apply their rules, grid lines hide.
  void ActiveBridge();
  // The stage is lost.
  virtual void BridgeBreak();
  void OnReplay();
  void OnNextBridge();
  void OnStartNextBridge();
  void ChooseNextLevel();
  void LoadNextLevel();
  void ReturnHome();
  void ReloadScene();
  void CanGo(bool canGo);

  // ---- the rules, for the flow and its tests ----
  // Whether a mini-game follows a won level `level`.
  static bool MinigameFollows(int level);
  static bool RatingPromptOpens(float levelStartShowRate, float indexShowRate, int startLevel, int showRateIndex,
                                int rateStatus);
  // The scene LoadNextLevel goes to, with a bridge level whose template is missing sent home.
  static std::string NextSceneName();
  // The point the camera frames for a stage: (grid origin x + width / 2 in whole numbers, origin y).
  static glm::vec2 StageCentre(const BridgeController& stage);
  // Loads a scene of the build at the end of the frame; a scene not in the build: one log line, stay.
  static bool LoadSceneIfPresent(const std::string& name);
  // The start button's state as CanGo left it.
  bool startButtonInteractable() const { return btnGoInteractable_; }

  static void Reflect(engine::Fields<GameplayController>& f);

 private:
  Character::CharacterController* Hero();
  void After(float seconds, std::function<void()> action);
  void FadeTransition(float alpha, float seconds);
  // One log line per missing collaborator per controller.
  void Missing(const std::string& what);
  engine::Sequence LoadNextLevelSequence();
  // While the bridge is live: a hero who fell through it or stopped making progress loses the stage.
  void WatchHero(Character::CharacterController& hero);

  engine::Ref<BridgeController> _currentBridgeController;
  bool _gameHold = false;
  bool _bridgeBreak = false;
  bool btnGoInteractable_ = false;
  StageFailure failure_ = StageFailure::None;
  std::optional<glm::vec2> failureAt_;
  bool watching_ = false;      // the bridge is live and the hero has not crossed or failed yet
  float furthestX_ = 0;        // the hero's best progress while watched
  double progressAt_ = 0;      // game time of that progress
  glm::vec2 lastFooting_{0};   // where the hero last had footing on the way across
  std::set<std::string> missingLogged_;
};

}  // namespace Spanfolk::Gameplay
