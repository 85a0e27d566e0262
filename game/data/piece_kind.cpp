/*
 * Loads the table's piece templates in row order and its hint templates into the slots their
 * hintIndex names.
 */
#include "game/data/piece_kind.h"

#include <string>

#include "engine/assets/asset_store.h"

namespace Spanfolk::Data {

std::vector<engine::Ref<engine::SceneObject>> LoadPieceTemplates() {
  std::vector<engine::Ref<engine::SceneObject>> out;
  for (const PieceKind& kind : kPieceKinds) out.emplace_back(engine::Resources::Load(std::string(kind.pieceTemplate)));
  return out;
}

std::vector<engine::Ref<engine::SceneObject>> LoadHintTemplates() {
  // Sized up front because rows don't arrive in hint order: row 0, ROAD_HORIZONTAL, writes slot 6.
  std::vector<engine::Ref<engine::SceneObject>> out(kPieceKinds.size());
  for (const PieceKind& kind : kPieceKinds)
    out[static_cast<size_t>(kind.hintIndex)] = engine::Resources::Load(std::string(kind.hintTemplate));
  return out;
}

}  // namespace Spanfolk::Data
