#pragma once
// One bridge stage. At creation it sets up the grid, the fixed anchors and the points; while the player
// builds it hinges every placed piece to the anchors and points at its ends.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "game/data/dictionary.h"
#include "game/data/rect_grid.h"
#include "game/data/road_component.h"
#include "game/gameplay/grid_drawer.h"
#include "game/services/net/level_difficulty.h"

namespace engine {
class HingeJoint2D;
class Rigidbody2D;
}  // namespace engine
namespace Spanfolk::Gameplay::BuildObjects {
class BuildObject;
class Portal;
}  // namespace Spanfolk::Gameplay::BuildObjects
namespace Spanfolk::Gameplay::TutorialHandler {
class TutorialHandler;
}
namespace Spanfolk::Gameplay::Character {
class Alligator;
}

namespace Spanfolk::Gameplay {

class Point;

class BridgeController : public engine::Behaviour {
 public:
  using BuildObject = BuildObjects::BuildObject;
  static constexpr float kDefaultRoadFixedHingeStrength = 1000;
  static constexpr float kDefaultBalloonSideStrength = 3000;

  std::vector<RoadComponent> roadComponents;
  LevelDifficulty difficulty = LevelDifficulty::Normal;
  std::vector<engine::Ref<engine::SceneObject>> localHingeTemp;
  std::vector<engine::Ref<BuildObjects::Portal>> portals;
  float roadFixedHingeStrength = kDefaultRoadFixedHingeStrength;
  float characterMass = 40;
  float balloonSideStrength = kDefaultBalloonSideStrength;
  Data::Dictionary::FixedHinge fixedHinges;
  std::vector<engine::Ref<BuildObject>> allBuiltObject;
  Data::Dictionary::PointDictionary allPoints;
  Data::Dictionary::InventoryData inventoryData;
  engine::Ref<engine::SceneObject> pointTemplate;  // the template field "Point"
  engine::Ref<engine::SceneObject> objHolder;
  engine::Ref<GridDrawer> grid;
  RectGrid gridCord;
  std::vector<engine::Ref<engine::SpriteRenderer>> portalPointsRenderer;
  engine::Sprite spr_portalLock;
  engine::Sprite spr_portalOpen;
  engine::Ref<TutorialHandler::TutorialHandler> tutorialHandler;
  engine::Ref<Character::Alligator> alligator;

  void Awake() override;

  void OnStart();
  void DestroyTutorial();
  void UpdateBridge(BuildObject& piece);
  void RemoveBuildObject(BuildObject& piece);
  void ChangeToFixedObject();
  void CheckPortalPoint(bool isLock);

  // The road check: true when road pieces, followed from start end to end end, join every bank pair
  // of `roadComponents`. Opens (true) or locks the portals, switches the start button through the
  // gameplay controller, and shows trails along the paths found (startFoundAction, on true) or the
  // paths and partial paths (startNotFoundAction, on false). Logs "Cant found path" on false.
  bool CheckRoad(bool startFoundAction, bool startNotFoundAction);
  struct RoadSearch {
    bool joined = true;                           // every bank pair joined
    int joinedPairs = 0;
    std::vector<std::vector<glm::vec2>> paths;    // one per joined pair, plus the furthest reach of each other
  };
  // The search of CheckRoad without its effects.
  RoadSearch FindRoads() const;
  const std::vector<engine::Ref<engine::SceneObject>>& GetLocalHinge() const { return localHingeTemp; }
  Character::Alligator* GetAlligator() const { return alligator.get(); }
  void SetAlligator(Character::Alligator* a);

  void BridgeInit();
  void ReFixedHinge();
  void InitPortal();
  void ConnectingObject(BuildObject& current, BuildObject& target, const glm::vec2& position);

  // The point at a position (looked up by its rounded key), or null.
  Point* PointAt(const glm::vec2& position) const;
  bool HasFixedHingeAt(const glm::vec2& position) const;

  static void Reflect(engine::Fields<BridgeController>& f);

 private:
  engine::HingeJoint2D* AddHinge(BuildObject& piece, engine::Rigidbody2D* connected, const glm::vec2& position);
};

}  // namespace Spanfolk::Gameplay
