/*
 * Paints one stamp at a world point and reports how many sprites it changed. DoStamping validates
 * the configuration through ConfigurationError and keeps the verdict until Shape or Size changes,
 * which spares the file lookups on each hole.
 */
#include "game/minigame/stamping.h"

#include <cmath>
#include <filesystem>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace Spanfolk::MiniGame {

std::string Stamping::ConfigurationError() const {
  if (Shape.empty()) return "no stamp Shape";
  const auto base = engine::AssetStore::Root() / "Resources";
  if (!std::filesystem::exists(base / (Shape + ".svg")) && !std::filesystem::exists(base / (Shape + ".png")))
    return "no sprite \"" + Shape + "\" for the stamp";
  if (!std::isfinite(Size.x) || !std::isfinite(Size.y) || Size.x <= 0 || Size.y <= 0)
    return "stamp Size (" + std::to_string(Size.x) + ", " + std::to_string(Size.y) + ") is not positive";
  return "";
}

int Stamping::DoStamping(glm::vec2 position) {
  ++stampsMade;
  // checkedSize_ starts at -1, so the first stamp with a positive Size gets past this test and is
  // checked.
  if (Shape != checkedShape_ || Size != checkedSize_) {
    checkedShape_ = Shape;
    checkedSize_ = Size;
    const std::string why = ConfigurationError();
    usable_ = why.empty();
    if (!usable_) engine::LogError("Stamping on \"" + gameObject().name() + "\": " + why + "; nothing is stamped");
  }
  // A refused stamp still counts in stampsMade, but not in stampsThatCut.
  if (!usable_) return 0;
  const engine::StampPlacement where{position, Size, Angle};
  int changed = 0;
  if (Hit == HitType::All) {
    changed = engine::Destructible::StampAll(Paint, Shape, where, Color, Layers);
  } else if (engine::DestructibleSprite* sprite = engine::Destructible::SampleThrough(position, kFirstThreshold)) {
    // A positive result from Paint counts as one sprite, so First returns 0 or 1.
    changed = sprite->Paint(Paint, Shape, where, Color) > 0 ? 1 : 0;
  }
  if (changed > 0) ++stampsThatCut;
  return changed;
}

SPANFOLK_REGISTER_COMPONENT(Stamping);

}  // namespace Spanfolk::MiniGame
