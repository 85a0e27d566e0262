#pragma once
// One bank pair of a stage: where a walkable road must begin and where it must end.
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay {

struct RoadComponent {
  engine::Ref<engine::SceneObject> startPoint;
  engine::Ref<engine::SceneObject> finishPoint;

  static void Reflect(engine::Fields<RoadComponent>& f) {
    f.Field("startPoint", &RoadComponent::startPoint).Field("finishPoint", &RoadComponent::finishPoint);
  }
};

}  // namespace Spanfolk::Gameplay
