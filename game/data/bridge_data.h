/*
 * Nests plain structs from a root down to single parts, each with a Reflect function that lists
 * its members for the reflection layer under their own names.
 */
#pragma once
// A bridge description record: named bridges and their pieces. Nothing in the game reads it yet.
#include <string>
#include <vector>

#include "engine/reflect/type_info.h"

namespace Spanfolk::Data::BridgeData {

// Unset, a part sits at (0, 0) with an empty name.
struct BuildPart {
  float x = 0;
  float y = 0;
  std::string buildName;

  static void Reflect(engine::Fields<BuildPart>& f) {
    // The quoted names are separate from the members, so renaming a member does not rename its
    // field.
    f.Field("x", &BuildPart::x).Field("y", &BuildPart::y).Field("buildName", &BuildPart::buildName);
  }
};

struct BridgeEntity {
  std::string bridgeName;
  std::vector<BuildPart> buildPart;

  static void Reflect(engine::Fields<BridgeEntity>& f) {
    f.Field("bridgeName", &BridgeEntity::bridgeName).Field("buildPart", &BridgeEntity::buildPart);
  }
};

struct BridgeData {
  std::vector<BridgeEntity> bridgeEntities;

  static void Reflect(engine::Fields<BridgeData>& f) { f.Field("bridgeEntities", &BridgeData::bridgeEntities); }
};

// Adds one outer level: bridgeData at the top, with the bridgeEntities list inside it.
struct BridgeRootData {
  BridgeData bridgeData;

  static void Reflect(engine::Fields<BridgeRootData>& f) { f.Field("bridgeData", &BridgeRootData::bridgeData); }
};

}  // namespace Spanfolk::Data::BridgeData
