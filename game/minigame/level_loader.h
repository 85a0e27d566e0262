#pragma once
// Loads the mini-game that follows the player's current bridge level into "MinigameScene": a copy of
// the template "Minigame/Minigame" + n under the loader, the character at its spawn point, the kind of
// interaction handed to the interaction manager, and the pour of coins or stones at level start.
// A mini-game that cannot be loaded sends the player on to the next bridge level, unpaid.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time/sequence.h"
#include "game/minigame/level_map.h"

namespace Spanfolk::MiniGame {

class LevelLoader : public engine::Behaviour {
 public:
  // Before the manager's start, so the manager sees whether a story keeps the cover up.
  static constexpr int kExecutionOrder = -100;
  static inline engine::Ref<LevelLoader> Instance;

  // The pour drops its items from this fixed height.
  static constexpr float kPourHeight = 8.6f;
  static constexpr float kPourSeconds = 3.0f;
  static constexpr float kPushForce = 150;
  static constexpr float kPileScale = 2;

  std::vector<engine::Ref<engine::SceneObject>> coinVarientPreb;
  std::vector<engine::Ref<engine::SceneObject>> rockVarientPreb;
  engine::Sprite spr_pileOfGold, spr_pileOfRock, spr_goldPlatform;
  engine::Ref<engine::SceneObject> curItemPile;
  engine::Ref<engine::SceneObject> character;
  engine::Ref<LevelMap> currentMap;

  void Awake() override;
  void Start() override;

  // Loads the mini-game of the current level. False, with one error line and the way on to the next
  // bridge level, when there is none to play.
  bool IniLevel();
  // The pour: `num` items dropped one by one over 3 s from `position`, the heap shrinking as they go.
  engine::Sequence SpawnItem(ItemType type, glm::vec3 position, int num);

  // The mini-game after bridge level `level`: 1 after level 3, 2 after 8, then 2q + 1 and 2q + 2.
  static int MinigameNumber(int level);
  static std::string TemplatePath(int number) { return "Minigame/Minigame" + std::to_string(number); }
  // What the last IniLevel refused, "" after a load that worked.
  const std::string& loadError() const { return loadError_; }
  // Items the pour has created so far.
  int poured() const { return poured_; }

  static void Reflect(engine::Fields<LevelLoader>& f) {
    f.Field("coinVarientPreb", &LevelLoader::coinVarientPreb)
        .Field("rockVarientPreb", &LevelLoader::rockVarientPreb)
        .Field("spr_pileOfGold", &LevelLoader::spr_pileOfGold)
        .Field("spr_pileOfRock", &LevelLoader::spr_pileOfRock)
        .Field("spr_goldPlatform", &LevelLoader::spr_goldPlatform)
        .Field("character", &LevelLoader::character);
  }

 private:
  // Treats the mini-game as won without its reward and goes on to the next bridge level.
  void SkipMinigame(const std::string& why, bool causeLogged = false);

  std::string loadError_;
  int poured_ = 0;
};

// A uniformly chosen live entry of `variants`, or null (with one error line naming `what`) when none is.
engine::SceneObject* PickVariant(const std::vector<engine::Ref<engine::SceneObject>>& variants, const char* what);

}  // namespace Spanfolk::MiniGame
