#pragma once
// Loads the current bridge level into "GameplayScene": a copy of the template "Level/Level" + n under
// the loader, its stages handed to the gameplay controller, and an inactive pristine copy of each stage
// kept for replays. LevelLoadTest is the developer variant that loads one fixed test template.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "game/gameplay/gameplay_controller.h"

namespace Spanfolk::Gameplay {

// Why a created level copy cannot be played ("" when it can): no LevelMap, no stages, a missing stage,
// a stage without a grid or without road components.
std::string CheckLevelCopy(const engine::SceneObject& levelRoot);

class LevelLoader : public engine::Behaviour {
 public:
  // Before the gameplay controller's start, which reads what the load hands over.
  static constexpr int kExecutionOrder = -100;
  static inline engine::Ref<LevelLoader> Instance;

  engine::Ref<GameplayController> gameplayController;
  int currentLevel = 0;

  void Awake() override;
  void Start() override;

  // Loads level `currentLevel`. False, with one log line and a way home, when it cannot be played.
  bool IniLevel();
  // The live copy of the level template, or null.
  engine::SceneObject* levelCopy() const { return levelCopy_.get(); }
  // Why the last load failed ("" after a successful one).
  const std::string& loadError() const { return loadError_; }
  // The reason of the last refused load, kept after the loader's scene has gone home.
  static inline std::string lastLoadError;

  static std::string TemplatePath(int level) { return "Level/Level" + std::to_string(level); }

  static void Reflect(engine::Fields<LevelLoader>& f) {
    f.Field("gameplayController", &LevelLoader::gameplayController).Field("currentLevel", &LevelLoader::currentLevel);
  }

 private:
  engine::Ref<engine::SceneObject> levelCopy_;
  std::string loadError_;
};

class LevelLoadTest : public engine::Behaviour {
 public:
  static constexpr int kExecutionOrder = -100;
  static constexpr const char* kTemplate = "LevelTest/QorinLevelTest";
  static inline engine::Ref<LevelLoadTest> Instance;

  engine::Ref<GameplayController> gameplayController;
  int currentLevel = 0;

  void Awake() override;
  void Start() override;
  // Steps 1 to 6 of a level load, without the boss flag.
  bool IniLevel();
  engine::SceneObject* levelCopy() const { return levelCopy_.get(); }

  static void Reflect(engine::Fields<LevelLoadTest>& f) {
    f.Field("gameplayController", &LevelLoadTest::gameplayController).Field("currentLevel", &LevelLoadTest::currentLevel);
  }

 private:
  engine::Ref<engine::SceneObject> levelCopy_;
};

}  // namespace Spanfolk::Gameplay
