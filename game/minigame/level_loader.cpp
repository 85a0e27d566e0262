/*
 * Turns the record's current level into a running mini-game. IniLevel finds the template for its
 * number, copies it under the loader, and passes the map's settings to the character, the
 * InteractManager and the end card. If the map asks for a pour, SpawnItem drops its items over the
 * following frames. When no usable map can be made, SkipMinigame moves the record on and leaves
 * for another scene, so the player is not stuck on this level.
 */
#include "game/minigame/level_loader.h"

#include <algorithm>
#include <filesystem>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/prefs/prefs.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/story_handler.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/home/data_manager.h"
#include "game/home/home_road.h"
#include "game/home/level_mode.h"
#include "game/minigame/interact_manager.h"
#include "game/minigame/minigame_manager.h"
#include "game/minigame/ui_manager.h"
#include "game/scene_names.h"
#include "game/services/singleton.h"

namespace Spanfolk::MiniGame {

using Home::GameManager::DataManager;
using Home::GameManager::LevelMode;

// Empty references are dropped first, so one unset entry in the list does not cost an item. Null
// comes back only when no entry is set, and the callers must test for it.
engine::SceneObject* PickVariant(const std::vector<engine::Ref<engine::SceneObject>>& variants, const char* what) {
  std::vector<engine::SceneObject*> live;
  for (const auto& v : variants)
    if (v) live.push_back(v.get());
  if (live.empty()) {
    engine::LogError(std::string("Mini-game: no ") + what + " variant to create");
    return nullptr;
  }
  return live[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(live.size())))];
}

int LevelLoader::MinigameNumber(int level) { return Home::HomeUI::HomeRoad::MinigameNumber(level); }

void LevelLoader::Awake() {
  Publish(*this, Instance);
}

void LevelLoader::Start() { IniLevel(); }

// Returns true with `loadError_` empty, or false after SkipMinigame has stored the reason and
// asked for another scene. `currentMap` is set only once the copy is known to carry a LevelMap.
bool LevelLoader::IniLevel() {
  loadError_.clear();
  const int number = MinigameNumber(DataManager::CurrentLevel());
  if (UIManager* ui = UIManager::Instance.get()) ui->UpdateBonusLevelUI(number);

  const std::string path = TemplatePath(number);
  // Tested before loading to tell a missing file from an unreadable one: the missing file is
  // logged as an error here, while for the unreadable one the asset store has already logged the
  // cause.
  if (!std::filesystem::exists(engine::AssetStore::Root() / "Resources" / (path + ".json"))) {
    SkipMinigame("no mini-game template " + path);
    return false;
  }
  engine::SceneObject* tpl = engine::Resources::Load(path);
  if (!tpl) {
    SkipMinigame(path + " could not be read", /*causeLogged=*/true);
    return false;
  }
  engine::SceneObject* copy = engine::Instantiate(*tpl, &transform());
  if (!copy) {
    SkipMinigame(path + " could not be copied");
    return false;
  }
  // Set after the copy is parented, so the map lies at the world's origin wherever the loader
  // stands.
  copy->transform().SetPosition({0, 0, 0});
  LevelMap* map = copy->GetComponent<LevelMap>();
  if (!map) {
    engine::World::Current()->DestroyImmediate(copy);
    SkipMinigame(path + " carries no Spanfolk.MiniGame.LevelMap on its root");
    return false;
  }
  currentMap = map;

  if (map->isSpawnItem) {
    // Only x comes from the map's marker; the height is fixed.
    const glm::vec3 at{map->itemSpawnPos ? map->itemSpawnPos->transform().position().x : 0.0f, kPourHeight, 0};
    if (!map->itemSpawnPos) engine::LogError("Mini-game " + path + ": pour without itemSpawnPos; pouring at x 0");
    const int num = map->PourCount();
    if (num != map->itemSpawnNum)
      engine::LogError("Mini-game " + path + ": itemSpawnNum " + std::to_string(map->itemSpawnNum) + " is outside 0-" +
                       std::to_string(LevelMap::kMaxPour) + "; pouring " + std::to_string(num));
    StartSequence(SpawnItem(map->itemType, at, num));
  }
  if (!character) engine::LogError("Mini-game loader: no character configured; nobody to place");
  else if (!map->spawnPos) engine::LogError("Mini-game " + path + ": no spawnPos; the character stays where it is");
  else character->transform().SetPosition(map->spawnPos->transform().position());

  if (InteractManager* interact = InteractManager::Instance.get()) interact->mapType = map->mapType;
  else engine::LogError("Mini-game: no InteractManager in the scene; touches do nothing");
  if (Gameplay::UI::EndcardManager* card = Gameplay::UI::EndcardManager::Instance.get())
    card->hasStoryNext = map->hasStoryNext;

  // The trigger asked for its story's scene when the copy was made; the cover stays meanwhile.
  if (const Gameplay::StoryHandler* story = copy->GetComponent<Gameplay::StoryHandler>())
    if (story->opensStory() && !Gameplay::StoryHandler::Seen(story->storyToPlay))
      if (MinigameManager* manager = MinigameManager::Instance.get()) manager->hasStory = true;
  engine::Log("Mini-game loader: " + path + " loaded");
  return true;
}

void LevelLoader::SkipMinigame(const std::string& why, bool causeLogged) {
  loadError_ = why;
  const std::string line = "Mini-game loader: " + why + "; going on to the next bridge level without the mini-game's reward";
  // One error line per refusal: when the asset store has named the fault, this is only the consequence.
  if (causeLogged) engine::Log(line);
  else engine::LogError(line);
  // The record is changed before the next scene's name is asked for. From level 3 it goes to level
  // 4, in bridge-building mode.
  DataManager::SetCurrentLevel(DataManager::CurrentLevel() + 1);
  DataManager::SetNextLevelToLoad(LevelMode::BRIDGE_BUILDING);
  const std::string next = Gameplay::GameplayController::NextSceneName();
  // Home is the fallback when the next scene is absent, and it is not tried twice when it was the
  // next scene itself.
  if (!Gameplay::GameplayController::LoadSceneIfPresent(next) && next != SceneNames::kHome)
    Gameplay::GameplayController::LoadSceneIfPresent(SceneNames::kHome);
}

// Takes its arguments by value, because the sequence goes on after IniLevel has returned and its
// locals are gone. ROCK pours stones from a rock pile; the other types pour coins from a gold
// pile.
engine::Sequence LevelLoader::SpawnItem(ItemType type, glm::vec3 position, int num) {
  engine::World& w = world();
  auto makeSprite = [&](const char* name, const engine::Sprite& sprite, int order) {
    engine::SceneObject* obj = w.CreateObject(name);
    obj->transform().SetPosition(position);
    obj->transform().SetLocalScale(glm::vec3(kPileScale));
    auto* r = obj->AddComponent<engine::SpriteRenderer>();
    r->sprite = sprite;
    r->sortingLayerName = "Character";
    r->sortingOrder = order;
    return obj;
  };
  engine::SceneObject* pile = makeSprite("GoldPile", type == ItemType::ROCK ? spr_pileOfRock : spr_pileOfGold, 1);
  makeSprite("GoldPlatform", spr_goldPlatform, 0);
  curItemPile = pile;

  const auto& variants = type == ItemType::ROCK ? rockVarientPreb : coinVarientPreb;
  const char* what = type == ItemType::ROCK ? "stone" : "coin";
  // The pile shrinks before each item: with `num` 10 its scale goes from 9/10 of kPileScale at the
  // first item to 0 at the last. With `num` 0 the loop does not run, so nothing is divided by zero
  // and the pile keeps its full size.
  for (int i = 0; i < num; ++i) {
    if (curItemPile)
      curItemPile->transform().SetLocalScale(glm::vec3(kPileScale * static_cast<float>(num - 1 - i) / num));
    const float h = static_cast<float>(engine::Random::Range(-1, 1));
    const float v = engine::Random::Range(-1.0f, -0.3f);
    engine::SceneObject* variant = PickVariant(variants, what);
    // PickVariant has logged the empty list; stopping here keeps that to one error line instead of
    // one per item.
    if (!variant) co_return;
    engine::SceneObject* item = engine::Instantiate(*variant, position, glm::vec3(0));
    if (item) {
      // Counts the copies really made, which can be fewer than `num`.
      ++poured_;
      if (type == ItemType::TREASURY)
        if (Gameplay::AudioManager* audio = Gameplay::AudioManager::Instance.get())
          audio->PlaySound(Gameplay::SoundID::TREASURY_COLLIDER, 1);
      if (auto* rb = item->GetComponent<engine::Rigidbody2D>()) rb->AddForce(kPushForce * glm::vec2(h, v));
    }
    // Sharing kPourSeconds among the items keeps the planned length of the pour the same for any
    // count: 10 items wait a tenth of it each, 50 items a fiftieth.
    co_await engine::Wait(kPourSeconds / static_cast<float>(num));
  }
}

SPANFOLK_REGISTER_COMPONENT(LevelLoader);

}  // namespace Spanfolk::MiniGame
