#pragma once
// One road piece taking part in the road ripple effect.
#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay::BuildObjects {
class BuildObject;
}

namespace Spanfolk::Gameplay {

struct RoadItem {
  float xPos = 0;
  float yPos = 0;
  engine::Ref<BuildObjects::BuildObject> buildObject;
  engine::Ref<engine::SceneObject> objBody;
  glm::vec3 originLocalScale{1};

  RoadItem() = default;
  RoadItem(float xPos, float yPos, engine::Ref<BuildObjects::BuildObject> buildObject,
           engine::Ref<engine::SceneObject> objBody, const glm::vec3& originLocalScale)
      : xPos(xPos), yPos(yPos), buildObject(std::move(buildObject)), objBody(std::move(objBody)),
        originLocalScale(originLocalScale) {}

  static void Reflect(engine::Fields<RoadItem>& f);  // in road_item.cpp, where BuildObject is complete
};

}  // namespace Spanfolk::Gameplay
