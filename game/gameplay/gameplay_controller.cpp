/*
 * Runs a level as a row of bridge stages: it makes one stage current, lets the player build, sets
 * the pieces free, watches the hero cross, and then moves on, replays or ends the level. Update
 * drives the crossing: passing the finish line leads to OnNextBridge, while a fall or a standstill
 * goes through FailStage and SetBridgeBreak to BridgeBreak, which schedules OnReplay. Two flags
 * gate all of this, the game hold and the bridge break, and Update checks nothing of the walk
 * while either is set. Delayed steps run as sequences on this component, so stopping its sequences
 * cancels them.
 */
#include "game/gameplay/gameplay_controller.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_action.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/pass_bridge_celebrate.h"
#include "game/gameplay/point.h"
#include "game/gameplay/special_level_handler.h"
#include "game/gameplay/tutorial/hand_guide_effect.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/gameplay/ui/failure_notice.h"
#include "game/gameplay/ui/item_view.h"
#include "game/gameplay/ui/ui_manager.h"
#include "game/gameplay/ui/ui_scrolling_inventory.h"
#include "game/gameplay/vibration_manager.h"
#include "game/home/data_manager.h"
#include "game/home/home_road.h"
#include "game/home/level_mode.h"
#include "game/scene_names.h"
#include "game/services/cc_interface.h"
#include "game/services/rate_manager.h"
#include "game/services/net/log_manager.h"
#include "game/services/net/remote_config.h"
#include "game/services/singleton.h"
#include "game/ultils/action_helper.h"
#include "game/ultils/scale_up_down_anim.h"

namespace Spanfolk::Gameplay {

using Character::CharacterController;
using Home::GameManager::DataManager;
using Home::GameManager::LevelMode;

void GameplayController::Reflect(engine::Fields<GameplayController>& f) {
  // The quoted names are separate from the members, so renaming a member does not rename its field
  // in the reflected data.
  f.Field("isBossLevel", &GameplayController::isBossLevel)
      .Field("BridgeStages", &GameplayController::BridgeStages)
      .Field("obj_btnGo", &GameplayController::obj_btnGo)
      .Field("bridgeCaches", &GameplayController::bridgeCaches)
      .Field("editingMode", &GameplayController::editingMode)
      .Field("spawnPos", &GameplayController::spawnPos)
      .Field("characterMass", &GameplayController::characterMass)
      .Field("startPosX", &GameplayController::startPosX)
      .Field("finishPosX", &GameplayController::finishPosX)
      .Field("currentInventory", &GameplayController::currentInventory)
      .Field("bridgeCount", &GameplayController::bridgeCount)
      .Field("startLevel", &GameplayController::startLevel)
      .Field("img_transition", &GameplayController::img_transition)
      .Field("hasStory", &GameplayController::hasStory)
      .Field("isShowRate", &GameplayController::isShowRate)
      .Field("characterController", &GameplayController::characterController)
      .Field("characterLastPos", &GameplayController::characterLastPos);
}

// ---------------------------------------------------------------- properties

void GameplayController::SetCurrentBridgeController(BridgeController* stage) {
  // Stores the stage even when it is null, and hands the same value to the dragging manager, so
  // both agree on having no stage before the error return.
  _currentBridgeController = stage;
  if (DraggingManager* dm = DraggingManager::Instance.get()) dm->currentBridgeController = stage;
  if (!stage) {
    engine::LogError("GameplayController: no current stage");
    return;
  }
  // The hero's walk starts 0.6 before the grid's start and ends 0.5 past its worldWidth: a start x
  // of 10 gives startPosX 9.4, and a worldWidth of 18 gives finishPosX 18.5. A stage without a
  // grid keeps the bounds of the stage before it.
  if (stage->grid) {
    startPosX = stage->grid->startPos.x - 0.6f;
    finishPosX = stage->grid->worldWidth + 0.5f;
  }
  if (DraggingManager* dm = DraggingManager::Instance.get()) dm->currentGrid = stage->gridCord;
  currentInventory = stage->inventoryData;
  // The stage's mass goes to the body and to startWeight together, so the two do not drift apart
  // when stages differ in characterMass.
  if (CharacterController* hero = Hero()) {
    if (hero->rb) hero->rb->SetMass(stage->characterMass);
    hero->startWeight = stage->characterMass;
  }
  // Raised only once the bounds, grid, inventory and hero mass belong to the new stage, so a
  // listener that reads them does not see the previous stage's values. The strip is rebuilt last
  // for the same reason.
  OnChangeBridge.Raise();
  if (UI::ItemView* view = UI::ItemView::Instance.get()) view->IniInventory();
  else Missing("inventory strip (ItemView)");
}

// There is no test for an unchanged value, so calling this again with the same value repeats the
// UI calls. Releasing the hold also refreshes the strip, which OnReplay relies on after it has
// swapped the stage.
void GameplayController::SetGameHold(bool v) {
  _gameHold = v;
  UI::UIManager* ui = UI::UIManager::Instance.get();
  if (!ui) Missing("gameplay UI manager");
  if (v) {
    if (ui) ui->TurnOffGameplayUI();
  } else {
    if (ui) ui->TurnOnGameplayUI();
    if (UI::UIScrollingInventory* strip = UI::UIScrollingInventory::Instance.get()) strip->UpdateInventoryUI(true);
    else Missing("inventory strip layout (UIScrollingInventory)");
  }
}

// FailStage records its reason before coming here, so the reason is filled in only for callers
// that set the break directly; those count as a broken bridge. Passing false clears the flag alone
// and does not start the watch on the hero again.
void GameplayController::SetBridgeBreak(bool v) {
  if (v && failure_ == StageFailure::None) failure_ = StageFailure::BridgeBroke;
  if (v) watching_ = false;
  _bridgeBreak = v;
  if (v) BridgeBreak();
}

// The first failure wins: once the break flag is set, or while the game is held, later reports are
// dropped. Reason and place must be stored before SetBridgeBreak, because that call shows the
// notice before it returns.
void GameplayController::FailStage(StageFailure why, std::optional<glm::vec2> where) {
  if (_bridgeBreak || _gameHold || why == StageFailure::None) return;
  failure_ = why;
  failureAt_ = where;
  SetBridgeBreak(true);
}

// A reason without a case of its own ends in the empty string. BridgeBreak swaps None for
// BridgeBroke before asking, so a notice shown from there has text.
const char* GameplayController::FailureLine(StageFailure why) {
  switch (why) {
    case StageFailure::BridgeBroke: return "The bridge broke";
    case StageFailure::HeroFell: return "The hero fell";
    case StageFailure::HeroStuck: return "The hero got stuck";
    case StageFailure::None: break;
  }
  return "";
}

// ---------------------------------------------------------------- lifecycle

void GameplayController::Awake() {
  PublishOrLeave(*this, Instance);
  // This may still be null if the hero has not published himself yet; Hero() looks again on later
  // use.
  characterController = CharacterController::Instance.get();
  // The image is switched on here and faded out from Start, so it covers the scene in between.
  if (img_transition) img_transition->gameObject().SetActive(true);
}

void GameplayController::OnEnable() {
  UI::UIManager::OnStart.Subscribe(this, [this] { ActiveBridge(); });
  // Every enabled controller hears the road check, but only the published instance acts on it, so
  // a duplicate does not touch its own Go button.
  BridgeController::OnRoadChecked.Subscribe(this, [this](bool joined) {
    if (Instance.get() == this) CanGo(joined);
  });
}

void GameplayController::OnDisable() {
  UI::UIManager::OnStart.Unsubscribe(this);
  BridgeController::OnRoadChecked.Unsubscribe(this);
}

void GameplayController::Start() {
  SetGameHold(false);
  DataManager::SetFirstTimePlaying(0);
  // Kept apart from DataManager's current level, which ChooseNextLevel may raise on a win. The
  // rating rule and the interstitial calls still need the number of the level that was played.
  startLevel = DataManager::CurrentLevel();
  // Used at once for a plain level, or after the grace time when a story scene failed to take
  // over. The delayed step holds a Ref to the image, so it can tell whether the image still exists
  // before switching it off.
  auto fadeIn = [this] {
    if (!img_transition) return;
    FadeTransition(0, kTransitionFadeIn);
    engine::Ref<engine::SpriteRenderer> image = img_transition;
    After(kTransitionFadeIn, [image] {
      if (image) image->gameObject().SetActive(false);
    });
  };
  if (!hasStory) {
    fadeIn();
  } else {
    // The story's scene replaces this one at the end of the frame; if it never does, the player must
    // not be left behind an opaque image.
    After(kStoryGrace, [this, fadeIn] {
      engine::LogError("GameplayController: the story scene did not open; the level plays");
      hasStory = false;
      fadeIn();
    });
  }
  engine::Log("Loaded level: " + std::to_string(startLevel));
}

void GameplayController::Update() {
  // Both keys are read before the hold and break tests, so they also work while the game is held
  // or a bridge has just broken.
  if (engine::Input::GetKeyDown(engine::KeyCode::H)) ReloadScene();
  if (engine::Input::GetKeyDown(engine::KeyCode::F))
    if (BridgeController* stage = currentBridgeController()) stage->ChangeToFixedObject();

  CharacterController* hero = Hero();
  if (_gameHold || _bridgeBreak || !hero) return;
  // A busy hero returns before the finish test too, so he cannot complete a stage until he is no
  // longer busy, even if he is already past the line.
  if (hero->isBusy) {
    progressAt_ = engine::Time::time();  // a balloon flight is progress the walk does not see
    return;
  }
  // The hold is set before OnNextBridge so that the next Update returns early. Without it the
  // hero, still beyond the line, would count the same stage as passed again on each frame.
  if (hero->transform().position().x > finishPosX) {
    watching_ = false;
    SetGameHold(true);
    hero->isWalking = false;
    OnNextBridge();
    return;
  }
  if (watching_) WatchHero(*hero);
}

// Decides between two failures: falling below the grid, and making no headway for kStuckSeconds.
// It runs only while watching_ is set, which ActiveBridge does and a finish, a break or a replay
// undoes.
void GameplayController::WatchHero(CharacterController& hero) {
  const double now = engine::Time::time();
  const glm::vec2 at(hero.transform().position());
  // Hidden inside a portal: on his way, not stuck.
  if (!hero.gameObject().activeInHierarchy()) {
    progressAt_ = now;
    return;
  }
  BridgeController* stage = currentBridgeController();
  // Without a stage the hero's own height stands in for the bottom, so he is compared with himself
  // and, with a positive kFallDepth, no fall is reported.
  const float bottom = stage ? stage->gridCord.leftBot.y : at.y;
  // Footing: not yet dropping fast, and not below the lowest road the grid can hold.
  const bool dropping = hero.rb && hero.rb->velocity().y < -kDropSpeed;
  if (at.y >= bottom && !dropping) lastFooting_ = at;
  if (at.y < bottom - kFallDepth) {
    // The gap is where he last had footing, on the way down.
    FailStage(StageFailure::HeroFell, glm::vec2(lastFooting_.x, std::max(lastFooting_.y, bottom)));
    return;
  }
  // Progress is measured from the furthest point reached, so rocking back and forth does not reset
  // the timer, but slow creeping adds up. From a furthest x of 10, a gain of 0.6 steps changes
  // nothing; at 1.2 steps the mark moves up and the timer restarts.
  if (at.x > furthestX_ + kProgressStep) {
    furthestX_ = at.x;
    progressAt_ = now;
  } else if (now - progressAt_ > kStuckSeconds) {
    // What stops him stands just ahead of him.
    FailStage(StageFailure::HeroStuck, at + glm::vec2(0.5f, 0.75f));
  }
}

// ---------------------------------------------------------------- operations

glm::vec2 GameplayController::StageCentre(const BridgeController& stage) {
  // Only x is centred; y stays on the grid's start height. The width is halved before the cast, so
  // if it is an integer, a start x of 4 and a width of 7 give 4 + 3 = 7.
  if (!stage.grid) return glm::vec2(stage.transform().position());
  return {stage.grid->startPos.x + static_cast<float>(stage.grid->width / 2), stage.grid->startPos.y};
}

void GameplayController::OnStartLevel() {
  SpecialLevelHandler* boss = isBossLevel ? SpecialLevelHandler::Instance.get() : nullptr;
  if (isBossLevel && !boss) engine::LogError("GameplayController: a boss level without a special-level handler; played as a plain level");
  // A boss level whose characters have no place is played as a plain one.
  if (isBossLevel && (!boss || !boss->IniBossCharacter())) isBossLevel = false;
  // The hero goes to the spawn point even when there is no stage. The same point is stored in
  // characterLastPos, which is where OnReplay puts him back.
  CharacterController* hero = Hero();
  if (hero) hero->transform().SetPosition(glm::vec3(spawnPos, 0));
  characterLastPos = glm::vec3(spawnPos, 0);
  BridgeController* stage = currentBridgeController();
  if (!stage) return;
  glm::vec2 target = StageCentre(*stage);
  if (CameraController* cam = CameraController::Instance.get()) {
    // isBossLevel can still be true here only if the handler was found and its characters were
    // placed, so boss is not null in this branch. Keep the downgrade to a plain level above this
    // use.
    if (isBossLevel) cam->ZoomToSpecial(glm::vec3(target, 0), boss->IntroduceZoomPos());
    else cam->UpdatePos(target);
  } else {
    Missing("camera controller");
  }
  // Argument order matters, as both are plain bools: DraggingManager names the same pair
  // startFoundAction and startNotFoundAction in its own road check.
  stage->CheckRoad(true, false);
}

// Runs when the UI raises OnStart. Pieces are released and checked first, then the points, then
// the grid is hidden, and last the watch on the hero begins.
void GameplayController::ActiveBridge() {
  BridgeController* stage = currentBridgeController();
  if (!stage) return;
  // Works on a copy of the list, so a piece that leaves the structure during its hinge or
  // connection check does not disturb the loop. The points below are copied for the same reason,
  // and each Ref is tested again when its turn comes.
  const auto pieces = stage->allBuiltObject;
  for (auto& ref : pieces) {
    BuildObjects::BuildObject* piece = ref.get();
    if (!piece) continue;
    if (piece->rb) piece->rb->SetIsKinematic(false);
    piece->CheckHinge();
    piece->CheckConnection();
  }
  std::vector<engine::Ref<Point>> points;
  for (auto& [key, point] : stage->allPoints) points.push_back(point);
  for (auto& point : points) {
    if (!point) continue;
    point->CheckForGravityWeight();
    point->OnStart();
  }
  if (stage->grid) stage->grid->DisableGrid();
  // The old failure is cleared and the watch takes its baselines from this moment, so time spent
  // building does not count towards being stuck.
  failure_ = StageFailure::None;
  failureAt_.reset();
  if (CharacterController* hero = Hero()) {
    watching_ = true;
    furthestX_ = hero->transform().position().x;
    lastFooting_ = glm::vec2(hero->transform().position());
    progressAt_ = engine::Time::time();
  }
}

// The UI and the banner get the index of the stage just crossed, so both calls come before the
// increment. After it, bridgeCount is the index of the stage to play next.
void GameplayController::OnNextBridge() {
  if (UI::UIManager* ui = UI::UIManager::Instance.get()) ui->OnFinishBridge(bridgeCount);
  if (PassBridgeCelebrate* banner = PassBridgeCelebrate::Instance.get()) banner->ShowCelebrateText(bridgeCount);
  else Missing("stage celebration (PassBridgeCelebrate)");
  ++bridgeCount;
  BridgeController* stage = currentBridgeController();
  CharacterController* hero = Hero();

  // With three stages, crossing the last one raises the count from 2 to 3, which equals the size,
  // and the level is won. Otherwise the count is a valid index into BridgeStages.
  if (bridgeCount >= static_cast<int>(BridgeStages.size())) {
    DataManager::SetPushGameIndex(DataManager::PushGameIndex() + 1);
    DataManager::SetShowAdsInterIndex(DataManager::ShowAdsInterIndex() + 1);
    DataManager::SetShowRateIndex(DataManager::ShowRateIndex() + 1);
    // The result is logged before ChooseNextLevel, which may raise the current level; swapped, the
    // pass would be booked under the next level.
    LogManager::LogLevel(DataManager::CurrentLevel(), stage ? stage->difficulty : LevelDifficulty::Normal,
                         static_cast<int>(engine::Time::timeSinceLevelLoad()), PassLevelStatus::Pass, "");
    ChooseNextLevel();
    if (stage) stage->DestroyTutorial();
    const DataRemote data = RemoteConfigManager::Config().data;
    // The rate index read here already includes this win, since it was raised a few lines above.
    const bool rate = RatingPromptOpens(data.levelStartShowRate, data.indexShowRate, startLevel,
                                        DataManager::ShowRateIndex(), DataManager::RateStatus());
    float inter = kInterDelay, rateAt = kRateDelay, endcard = kEndcardDelay;
    SpecialLevelHandler* boss = isBossLevel ? SpecialLevelHandler::Instance.get() : nullptr;
    if (boss) {
      boss->OnWinningLevel();
      inter = kBossInterDelay, rateAt = kBossRateDelay, endcard = kBossEndcardDelay;
    } else if (hero) {
      hero->CharacterWin();
    }
    // The interstitial, rating prompt and end card are independent timers, all counted from this
    // moment and not chained, so their order on screen depends only on the delay constants. A boss
    // win swaps in its own set of delays.
    After(inter, [this] {
      if (CC_Interface* services = CC_Interface::current.get()) services->ShowInterAds("On winning level", startLevel, true);
      else Missing("service facade (interstitial \"On winning level\")");
    });
    if (rate) After(rateAt, [this] {
      if (RateManager* prompt = RateManager::Instance.get()) prompt->OpenRate();
      else Missing("rating prompt");
    });
    After(endcard, [this] {
      if (UI::EndcardManager* card = UI::EndcardManager::Instance.get()) card->ShowEndcard();
      else Missing("end card");
    });
    return;
  }

  if (hero) hero->CharacterWin();
  if (stage) stage->DestroyTutorial();
  // The new stage becomes current at once, which sets startPosX for it. The camera and the hero
  // follow after the delay, while the win animation call is already made. The old stage's tutorial
  // is destroyed first, through the pointer taken before the switch.
  SetCurrentBridgeController(BridgeStages[static_cast<size_t>(bridgeCount)].get());
  After(kNextBridgeDelay, [this] { OnStartNextBridge(); });
}

void GameplayController::OnStartNextBridge() {
  BridgeController* stage = currentBridgeController();
  if (!stage) return;
  glm::vec2 target = StageCentre(*stage);
  // On a boss level the third stage (index 2) is framed one unit further right than its centre.
  if (isBossLevel && bridgeCount == 2) target.x += 1;
  if (CameraController* cam = CameraController::Instance.get()) cam->UpdatePos(target);
  else Missing("camera controller");
  // startPosX already belongs to the new stage, because OnNextBridge made it current before
  // scheduling this step.
  if (CharacterController* hero = Hero()) hero->ToDestination(startPosX);
}

// Carries out a failure already recorded by SetBridgeBreak: log, vibration, notice, loose pieces,
// the hero's death, and then the automatic replay after kReplayDelay.
void GameplayController::BridgeBreak() {
  BridgeController* stage = currentBridgeController();
  LogManager::LogLevel(DataManager::CurrentLevel(), stage ? stage->difficulty : LevelDifficulty::Normal,
                       static_cast<int>(engine::Time::timeSinceLevelLoad()), PassLevelStatus::Fail,
                       "Bridge" + std::to_string(bridgeCount) + "1");
  VibrationManager::PlayBridgeBreak();
  if (UI::FailureNotice* notice = UI::FailureNotice::Instance.get())
    notice->Show(FailureLine(failure_ == StageFailure::None ? StageFailure::BridgeBroke : failure_), failureAt_);
  if (stage) {
    AudioManager* audio = AudioManager::Instance.get();
    for (auto& ref : stage->allBuiltObject) {
      BuildObjects::BuildObject* piece = ref.get();
      if (!piece) continue;
      // Pieces with a balloon get normal gravity back, so they come down with the rest of the
      // bridge.
      if (piece->hasBalloon && piece->rb) piece->rb->SetGravityScale(1);
      if (piece->type == BuildObjects::BuildObject::ROAD && audio) audio->PlaySound(SoundID::WOOD_BREAK, 1.3f);
    }
  }
  if (CharacterController* hero = Hero()) hero->CharacterDie();
  After(kReplayDelay, [this] { OnReplay(); });
}

void GameplayController::OnReplay() {
  // A held game refuses the replay. This covers the time after a crossing, when stopping all
  // sequences would cancel the pending move to the next stage or the end-of-level steps.
  if (_gameHold) return;
  if (UI::UIManager* ui = UI::UIManager::Instance.get()) ui->ResetSpeed();
  // Cancels the automatic replay that BridgeBreak scheduled, so a player who presses replay sooner
  // does not get a second one moments later. Other delayed steps of this component stop as well.
  StopAllSequences();
  if (UI::FailureNotice* notice = UI::FailureNotice::Instance.get()) notice->Hide();
  failure_ = StageFailure::None;
  failureAt_.reset();
  watching_ = false;
  BridgeController* stage = currentBridgeController();
  // bridgeCaches runs parallel to BridgeStages: the same index must hold the untouched copy of the
  // same stage. If that entry is lacking, the current stage is left as it is.
  if (!stage || bridgeCount < 0 || bridgeCount >= static_cast<int>(bridgeCaches.size()) ||
      !bridgeCaches[static_cast<size_t>(bridgeCount)]) {
    engine::LogError("GameplayController: no pristine copy of stage " + std::to_string(bridgeCount) + " to replay");
    return;
  }
  // The cache is only copied and never played itself, so a stage can be replayed any number of
  // times. The position is set again explicitly, because the copy is created under the old stage's
  // parent.
  engine::SceneObject& cache = *bridgeCaches[static_cast<size_t>(bridgeCount)];
  engine::SceneObject* copy = engine::Instantiate(cache, stage->transform().parent());
  if (!copy) return;
  copy->transform().SetPosition(cache.transform().position());
  engine::Destroy(&stage->gameObject());
  auto* fresh = copy->GetComponent<BridgeController>();
  if (!fresh) {
    engine::LogError("GameplayController: the pristine copy of stage " + std::to_string(bridgeCount) +
                     " carries no BridgeController");
    return;
  }
  // The slot must point to the fresh stage, since the old one is being destroyed and BridgeStages
  // is where stages are looked up by index. Making it current before activating it lets code run
  // by SetActive and OnStart find the new stage.
  BridgeStages[static_cast<size_t>(bridgeCount)] = fresh;
  SetCurrentBridgeController(fresh);
  copy->SetActive(true);
  fresh->OnStart();

  if (CharacterController* hero = Hero()) {
    hero->transform().SetPosition(characterLastPos);
    // The speed from the fall is cleared, or the hero would carry it on from the restored
    // position.
    if (hero->rb) hero->rb->SetVelocity({0, 0});
    hero->OnRestart();
  }
  // Only now can Update follow the hero again. Dropping the hold last brings back the UI and
  // refreshes the strip with the fresh stage's inventory already in place.
  _bridgeBreak = false;
  SetGameHold(false);
}

// Defers to the home road's rule, so the road shown at home and the choice made after a win agree.
bool GameplayController::MinigameFollows(int level) { return Home::HomeUI::HomeRoad::MinigameFollows(level); }

// When a minigame follows, the level number stays put and only the mode changes. Winning level 4
// gives either level 4 with MINIGAME or level 5 with BRIDGE_BUILDING.
void GameplayController::ChooseNextLevel() {
  const int level = DataManager::CurrentLevel();
  if (MinigameFollows(level)) {
    DataManager::SetNextLevelToLoad(LevelMode::MINIGAME);
  } else {
    DataManager::SetCurrentLevel(level + 1);
    DataManager::SetNextLevelToLoad(LevelMode::BRIDGE_BUILDING);
  }
}

// A rate status of 1 rules the prompt out. Otherwise it opens on the exact start level whatever
// the index, and later on each multiple of indexShowRate. With start level 3 and interval 2: level
// 3 opens; level 5 opens at index 4 but not at 5; level 2 at index 4 does not, as 3 is above 2. An
// interval of 0 turns the repeats off.
bool GameplayController::RatingPromptOpens(float levelStartShowRate, float indexShowRate, int startLevel,
                                           int showRateIndex, int rateStatus) {
  if (rateStatus == 1) return false;
  if (levelStartShowRate == static_cast<float>(startLevel)) return true;
  const bool onIndex = indexShowRate != 0 && std::fmod(static_cast<float>(showRateIndex), indexShowRate) == 0;
  return onIndex && levelStartShowRate <= static_cast<float>(startLevel);
}

// Expects ChooseNextLevel to have run, so the level read is the one to play next. The total is
// tested first: with the fallback of 5, a level of 5 or more goes home even if a minigame is
// marked as next.
std::string GameplayController::NextSceneName() {
  const int level = DataManager::CurrentLevel();
  const int total = DataManager::Instance ? DataManager::Instance->totalLevel : 5;
  if (level >= total) return SceneNames::kHome;
  if (DataManager::NextLevelToLoad() == LevelMode::MINIGAME) return SceneNames::kMinigame;
  const std::string path = "Level/Level" + std::to_string(level);
  // The template is looked for on disk before the gameplay scene is chosen, so a level number
  // without a file leads home instead of into a scene with nothing to build.
  if (!std::filesystem::exists(engine::AssetStore::Root() / "Resources" / (path + ".json"))) {
    engine::LogError("No template " + path + " for the next level; going home");
    return SceneNames::kHome;
  }
  return SceneNames::kGameplay;
}

void GameplayController::LoadNextLevel() { StartSequence(LoadNextLevelSequence()); }

engine::Sequence GameplayController::LoadNextLevelSequence() {
  // The target is settled before the fade, so changes to the saved progress during the wait do not
  // alter it.
  const std::string target = NextSceneName();
  if (img_transition) {
    glm::vec4 c = img_transition->color;
    // Alpha is zeroed before the image is switched on, so it does not flash at whatever opacity it
    // had last.
    c.a = 0;
    img_transition->color = c;
    img_transition->gameObject().SetActive(true);
    FadeTransition(1, kTransitionFadeOut);
  }
  // Waits the length of the fade, also when there is no image. If the target cannot be loaded,
  // home is tried once, unless home was the target itself.
  co_await engine::Wait(kTransitionFadeOut);
  if (!LoadSceneIfPresent(target) && target != SceneNames::kHome) LoadSceneIfPresent(SceneNames::kHome);
}

void GameplayController::ReturnHome() {
  if (UI::UIManager* ui = UI::UIManager::Instance.get()) ui->ResetSpeed();
  if (CC_Interface* services = CC_Interface::current.get()) services->ShowInterAds("On return home", startLevel, false);
  else Missing("service facade (interstitial \"On return home\")");
  LoadSceneIfPresent(SceneNames::kHome);
}

void GameplayController::ReloadScene() {
  auto& scenes = engine::Scenes();
  // A scene with a negative build index cannot be loaded by index, so it is looked up by name.
  const int index = scenes.activeScene().buildIndex;
  if (index >= 0) scenes.LoadScene(index);
  else LoadSceneIfPresent(scenes.activeScene().name);
}

void GameplayController::CanGo(bool canGo) {
  // The state is stored before the button is looked for, so it is kept even in a scene without
  // one.
  btnGoInteractable_ = canGo;
  if (!obj_btnGo) return;
  if (auto* button = obj_btnGo->GetComponent<engine::Button>()) button->SetInteractable(canGo);
  if (auto* pulse = obj_btnGo->GetComponent<Ultils::ScaleUpDownAnim>()) pulse->SetEnabled(canGo);
  // The pointing hand belongs to level 1 only, and it follows the button: it shows when the road
  // is joined and stops when it no longer is.
  if (DataManager::CurrentLevel() == 1)
    if (auto* hand = obj_btnGo->GetComponentInChildren<TutorialHandler::HandGuideEffect>(true)) {
      if (canGo) hand->StartEffect();
      else hand->StopEffect();
    }
}

// ---------------------------------------------------------------- helpers

CharacterController* GameplayController::Hero() {
  // Looks the hero up again whenever the cached Ref is empty, which covers a hero who appeared
  // after Awake. The result may still be null, so callers test it.
  if (!characterController && CharacterController::Instance) characterController = CharacterController::Instance.get();
  return characterController.get();
}

void GameplayController::FadeTransition(float alpha, float seconds) {
  engine::SpriteRenderer* image = img_transition.get();
  if (!image) return;
  // The tween starts from the image's present alpha and writes alpha alone, leaving the tint as it
  // is.
  engine::tweens::Float(*image, [image] { return image->color.a; }, [image](float a) { image->color.a = a; }, alpha,
                        seconds);
}

void GameplayController::After(float seconds, std::function<void()> action) {
  // The action belongs to this component's sequences, so OnReplay's StopAllSequences drops it if
  // it has not run yet.
  StartSequence(Ultils::ActionHelper::StartAction(std::move(action), seconds));
}

void GameplayController::Missing(const std::string& what) {
  // The set's insert succeeds only the first time a name is seen, so each absent part is logged
  // once and not on every call.
  if (missingLogged_.insert(what).second) engine::Log("GameplayController: no " + what + " in this scene yet; skipped");
}

bool GameplayController::LoadSceneIfPresent(const std::string& name) {
  auto& scenes = engine::Scenes();
  // An unknown scene is refused before loading, and the false result lets the caller try another
  // one; LoadNextLevelSequence uses it to fall back to home.
  if (scenes.BuildIndexOf(name) < 0) {
    engine::LogWarning("Scene \"" + name + "\" is not in this build; staying in \"" + scenes.activeScene().name + "\"");
    return false;
  }
  scenes.LoadScene(name);
  return true;
}

SPANFOLK_REGISTER_COMPONENT(GameplayController);
SPANFOLK_UI_ACTION(GameplayController, OnReplay);
SPANFOLK_UI_ACTION(GameplayController, ReturnHome);
SPANFOLK_UI_ACTION(GameplayController, LoadNextLevel);

}  // namespace Spanfolk::Gameplay
