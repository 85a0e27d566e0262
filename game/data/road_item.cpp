/*
 * Lists the fields of RoadItem for reflection; the Ref to BuildObject needs the complete class,
 * which the header only forward-declares.
 */
#include "game/data/road_item.h"

#include "engine/core/world.h"
#include "game/gameplay/buildobjects/build_object.h"

namespace Spanfolk::Gameplay {

void RoadItem::Reflect(engine::Fields<RoadItem>& f) {
  f.Field("xPos", &RoadItem::xPos)
      .Field("yPos", &RoadItem::yPos)
      .Field("buildObject", &RoadItem::buildObject)
      .Field("objBody", &RoadItem::objBody)
      .Field("originLocalScale", &RoadItem::originLocalScale);
}

}  // namespace Spanfolk::Gameplay
