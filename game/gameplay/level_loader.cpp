/*
 * Builds the current bridge level from its template and hands it to the gameplay controller. Both
 * loader components share LoadLevel, which checks the template, copies it under the loader, checks
 * the copy and only then writes to the controller, so a refused level leaves the controller's
 * stages as they were. LevelLoader goes on to start the first stage and set the endcard, story and
 * marker state, or asks for the home scene on failure. LevelLoadTest loads one fixed template and
 * stops there.
 */
#include "game/gameplay/level_loader.h"

#include <cmath>
#include <filesystem>

#include <glm/glm.hpp>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/level_map.h"
#include "game/gameplay/story_handler.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/gameplay/ui/ui_manager.h"
#include "game/home/data_manager.h"
#include "game/scene_names.h"
#include "game/services/singleton.h"

namespace Spanfolk::Gameplay {

namespace {

// Faults of the stage list itself, seen on the template already, before a copy builds bodies from it.
std::string StageListFault(const LevelMap& map, size_t i) {
  const BridgeController* stage = map.bridgeStages[i].get();
  const std::string which = "stage " + std::to_string(i);
  // A null entry passes here and is reported by CheckLevelCopy. The loop below compares only with
  // earlier entries, so for a list A, B, A the fault is found at stage 2, which repeats stage 0.
  if (!stage) return "";
  // The hero would cross the same stage again and again.
  for (size_t j = 0; j < i; ++j)
    if (map.bridgeStages[j].get() == stage) return which + " of its LevelMap is stage " + std::to_string(j) + " again";
  const glm::vec3 scale = stage->transform().lossyScale();
  // The sign is ignored, so a stage mirrored with scale -1 passes, while one axis near zero is
  // enough to refuse it.
  if (std::fabs(scale.x) < 1e-3f || std::fabs(scale.y) < 1e-3f) return which + " is scaled to nothing";
  return "";
}

}  // namespace

// Returns the first fault found, or an empty string for a playable level. LoadLevel relies on what
// this establishes and does not test it again: at least one stage, no null stage, and in each
// stage a grid and road components with both markers.
std::string CheckLevelCopy(const engine::SceneObject& levelRoot) {
  const LevelMap* map = levelRoot.GetComponent<LevelMap>();
  if (!map) return "its root carries no LevelMap";
  if (map->bridgeStages.empty()) return "its LevelMap lists no bridge stages";
  for (size_t i = 0; i < map->bridgeStages.size(); ++i) {
    const BridgeController* stage = map->bridgeStages[i].get();
    const std::string which = "stage " + std::to_string(i);
    if (!stage) return which + " of its LevelMap is missing";
    if (std::string why = StageListFault(*map, i); !why.empty()) return why;
    if (!stage->grid) return which + " has no grid";
    if (stage->roadComponents.empty()) return which + " has no road components";
    for (const RoadComponent& bank : stage->roadComponents) {
      if (!bank.startPoint || !bank.finishPoint) return which + " has a road component without its markers";
      // Markers on one point make a stage that is won with no bridge.
      if (glm::distance(glm::vec2(bank.startPoint->transform().position()),
                        glm::vec2(bank.finishPoint->transform().position())) < 0.5f)
        return which + " has a road component whose markers lie on one point";
    }
  }
  return "";
}

namespace {

// Steps 1 to 6 of a level load (7 to 9 are the full loader's); `copyBossFlag` false for the developer
// variant. Returns the copy, or null after one log line.
engine::SceneObject* LoadLevel(engine::Behaviour& loader, GameplayController* gc, const std::string& path,
                               bool copyBossFlag, std::string& error) {
  // Stores the reason for the caller, logs it and yields null, so that each refusal below is a
  // single return.
  auto fail = [&](std::string why) -> engine::SceneObject* {
    error = std::move(why);
    engine::LogError("Level loader: " + error);
    return nullptr;
  };
  error.clear();
  if (!gc) return fail("no gameplay controller in the scene; " + path + " not loaded");
  const auto file = engine::AssetStore::Root() / "Resources" / (path + ".json");
  // Looking for the file first gives a missing template its own message, apart from one that
  // exists but cannot be read.
  if (!std::filesystem::exists(file)) return fail("no level template " + path);
  engine::SceneObject* tpl = engine::Resources::Load(path);
  if (!tpl) {
    error = path + " could not be read";  // the asset store has logged why
    return nullptr;
  }
  // A template without a LevelMap passes this step and is refused by the check on the copy.
  if (const LevelMap* map = tpl->GetComponent<LevelMap>())
    for (size_t i = 0; i < map->bridgeStages.size(); ++i)
      if (std::string why = StageListFault(*map, i); !why.empty()) return fail(path + " cannot be played: " + why);
  engine::SceneObject* copy = engine::Instantiate(*tpl, &loader.transform());
  if (!copy) return fail(path + " could not be copied");
  if (std::string why = CheckLevelCopy(*copy); !why.empty()) {
    // Removed at once, before the failure is reported, so that the refused stages do not linger in
    // the scene.
    engine::World::Current()->DestroyImmediate(copy);
    return fail(path + " cannot be played: " + why);
  }
  LevelMap& map = *copy->GetComponent<LevelMap>();

  if (copyBossFlag) gc->isBossLevel = map.isBossLevel;
  // The new list and count go in before the current stage is set, because setting it raises
  // OnChangeBridge and listeners should find the new level's values.
  gc->BridgeStages = map.bridgeStages;
  gc->bridgeCount = 0;
  gc->SetCurrentBridgeController(gc->BridgeStages.front().get());

  BridgeController& first = *gc->currentBridgeController();
  // The hero spawns 0.7 left of the grid's start and 0.8 above the first start marker: a grid at x
  // 2 with its marker at y 1 gives (1.3, 1.8).
  gc->spawnPos = {first.grid->startPos.x - 0.7f,
                  first.roadComponents.front().startPoint->transform().position().y + 0.8f};

  // Takes one inactive copy of each stage, in the order of BridgeStages, so that one index serves
  // both lists. A copy that fails still adds a null entry, which keeps the indexes aligned.
  gc->bridgeCaches.clear();
  for (auto& stage : gc->BridgeStages) {
    engine::SceneObject& obj = stage->gameObject();
    engine::SceneObject* cache = engine::Instantiate(obj, obj.transform().position(), obj.transform().eulerAngles());
    if (cache) cache->SetActive(false);
    gc->bridgeCaches.emplace_back(cache);
  }

  gc->OnStartLevel();
  return copy;
}

}  // namespace

void LevelLoader::Awake() { PublishOrLeave(*this, Instance); }

void LevelLoader::Start() {
  gameplayController = GameplayController::Instance.get();
  currentLevel = Home::GameManager::DataManager::CurrentLevel();
  IniLevel();
}

// Returns false after asking for the home scene when the level cannot be loaded. LoadLevel fails
// on a null controller, so the code after that check can use gameplayController without testing
// it.
bool LevelLoader::IniLevel() {
  const std::string path = TemplatePath(currentLevel);
  engine::SceneObject* copy = LoadLevel(*this, gameplayController.get(), path, /*copyBossFlag=*/true, loadError_);
  levelCopy_ = copy;
  lastLoadError = loadError_;
  if (!copy) {
    // An empty gameplay scene helps nobody.
    GameplayController::LoadSceneIfPresent(SceneNames::kHome);
    return false;
  }
  // Runs after the inactive copies were taken, so what OnStart changes on the first stage does not
  // reach its copy.
  if (BridgeController* stage = gameplayController->currentBridgeController()) stage->OnStart();
  const LevelMap& map = *copy->GetComponent<LevelMap>();
  // The endcard and UI managers are optional here: a scene without them still loads the level.
  if (UI::EndcardManager* card = UI::EndcardManager::Instance.get()) card->hasStoryNext = map.hasStoryNext;
  // Only a story whose scene was actually asked for keeps the fade-in back.
  if (const StoryHandler* story = copy->GetComponent<StoryHandler>())
    if (story->opensStory() && !StoryHandler::Seen(story->storyToPlay)) gameplayController->hasStory = true;
  if (UI::UIManager* ui = UI::UIManager::Instance.get())
    ui->ShowStageMarkers(static_cast<int>(gameplayController->BridgeStages.size()));
  engine::Log("Level loader: " + path + " loaded with " + std::to_string(gameplayController->BridgeStages.size()) +
              " stage(s)");
  return true;
}

void LevelLoadTest::Awake() { PublishOrLeave(*this, Instance); }

void LevelLoadTest::Start() {
  gameplayController = GameplayController::Instance.get();
  currentLevel = Home::GameManager::DataManager::CurrentLevel();
  IniLevel();
}

// The template is fixed, so currentLevel does not choose it, and the controller keeps the boss
// flag it already had. On failure the scene stays, with the reason only in the log.
bool LevelLoadTest::IniLevel() {
  std::string error;
  engine::SceneObject* copy = LoadLevel(*this, gameplayController.get(), kTemplate, /*copyBossFlag=*/false, error);
  levelCopy_ = copy;
  return copy != nullptr;
}

SPANFOLK_REGISTER_COMPONENT(LevelLoader);
SPANFOLK_REGISTER_COMPONENT(LevelLoadTest);

}  // namespace Spanfolk::Gameplay
