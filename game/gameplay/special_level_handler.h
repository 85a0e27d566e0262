#pragma once
// The boss-level script: places the captive girl and the boss just beyond the end of the third
// stage's road at level start, gives the camera the point to introduce them, and when the last stage
// is crossed plays the 2.1 s winning scene (close-up, the hero's swing, the boss's fall, the hero
// walking up to the girl, her cheer) in place of the hero's own celebration.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"

namespace Spanfolk::Gameplay::Character {
class BossCharacter;
class GirlCharacter;
class CharacterController;
}  // namespace Spanfolk::Gameplay::Character

namespace Spanfolk::Gameplay {

class BridgeController;

class SpecialLevelHandler : public engine::Behaviour {
 public:
  static inline engine::Ref<SpecialLevelHandler> Instance;

  // Where the characters stand, from the end of the third stage's road.
  static constexpr glm::vec3 kGirlOffset{4.5f, 0.25f, 0};
  static constexpr glm::vec3 kBossOffset{3.0f, 0.25f, 0};
  static constexpr int kBossStage = 2;
  // The winning scene.
  static constexpr float kCloseUpHeight = 1.5f;
  static constexpr float kCloseUpWait = 1.0f, kSwingWait = 0.3f, kHitWait = 0.1f, kScreamWait = 0.2f;
  static constexpr float kWalkSeconds = 0.5f;
  static constexpr float kStopLeftOfGirl = 1.5f;
  static constexpr float kSceneSeconds = kCloseUpWait + kSwingWait + kHitWait + kScreamWait + kWalkSeconds;

  engine::Ref<engine::SceneObject> girlPreb;
  engine::Ref<engine::SceneObject> bossPreb;
  engine::Ref<engine::SceneObject> currentGirl;
  engine::Ref<engine::SceneObject> currentBoss;
  engine::Ref<Character::GirlCharacter> girlChar;
  engine::Ref<Character::BossCharacter> bossChar;
  std::vector<engine::Ref<BridgeController>> BridgeStages;
  engine::Ref<Character::CharacterController> characterController;

  void Awake() override;
  void Start() override;

  // Places girl and boss. False, with one error line and nothing placed, when the level gives them no
  // place (fewer than three stages, a third stage without a road) or a character cannot be made.
  bool IniBossCharacter();
  // x between boss and girl, the boss's y, the sum of their z.
  glm::vec3 IntroduceZoomPos() const;
  // Clears the hand item and starts the winning scene.
  void OnWinningLevel();
  bool winningSceneDone() const { return winningDone_; }

  // Why these stages give the characters no place ("" when they do).
  static std::string BossStageFault(const std::vector<engine::Ref<BridgeController>>& stages);

  static void Reflect(engine::Fields<SpecialLevelHandler>& f) {
    f.Field("girlPreb", &SpecialLevelHandler::girlPreb).Field("bossPreb", &SpecialLevelHandler::bossPreb);
  }

 private:
  engine::Sequence _onWinning();
  Character::CharacterController* Hero();
  bool winningDone_ = false;
};

}  // namespace Spanfolk::Gameplay
