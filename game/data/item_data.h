/*
 * Pairs a skin's icon with its ID and gathers such pairs in a list, both open to reflection.
 */
#pragma once
// Hero skin records.
#include <string>
#include <vector>

#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"

namespace Spanfolk::Data::ItemData {

struct Skin {
  engine::Sprite skinIcon;
  std::string skinID;

  static void Reflect(engine::Fields<Skin>& f) { f.Field("skinIcon", &Skin::skinIcon).Field("skinID", &Skin::skinID); }
};

struct CharacterInventory {
  // Starts empty and keeps list order; skinID values are not checked for duplicates here.
  std::vector<Skin> allSkinDefault;

  static void Reflect(engine::Fields<CharacterInventory>& f) {
    f.Field("allSkinDefault", &CharacterInventory::allSkinDefault);
  }
};

}  // namespace Spanfolk::Data::ItemData
