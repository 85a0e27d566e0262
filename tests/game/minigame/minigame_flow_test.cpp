// The mini-game scene on the real "MinigameScene": which template a level opens, the pour, the 3-2-1
// countdown, the character's celebration, the cover, the buttons out of the scene, the way in from the
// home screen and the level select, and a mini-game whose template is missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/assets/scene_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/platform/settings.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/level_loader.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/home/data_manager.h"
#include "game/home/development/level_manager.h"
#include "game/home/home_manager.h"
#include "game/home/level_mode.h"
#include "game/minigame/cart.h"
#include "game/minigame/character_main.h"
#include "game/minigame/coin.h"
#include "game/minigame/interact_manager.h"
#include "game/minigame/level_loader.h"
#include "game/minigame/level_map.h"
#include "game/minigame/minigame_manager.h"
#include "game/minigame/stamping.h"
#include "game/minigame/stone.h"
#include "game/minigame/ui_manager.h"
#include "minigame_test_util.h"
#include "test_support.h"

namespace {

using namespace minigame_test;
using Spanfolk::Home::GameManager::DataManager;
using Spanfolk::Home::GameManager::LevelMode;
using Spanfolk::MiniGame::CharacterMain;
using Spanfolk::MiniGame::Coin;
using Spanfolk::MiniGame::InteractManager;
using Spanfolk::MiniGame::LevelLoader;
using Spanfolk::MiniGame::LevelMap;
using Spanfolk::MiniGame::MapType;
using Spanfolk::MiniGame::MinigameManager;
using Spanfolk::MiniGame::UIManager;

// Only the ten listed levels have their own mini-game. A level that is not listed falls back to 1,
// not to the nearest entry: 22 gives 5, but 23 gives 1.
TEST(MinigameNumber, FollowsTheLevelsAfterWhichAMinigameIsChosen) {
  const std::vector<std::pair<int, int>> table = {{3, 1},  {8, 2},  {13, 3}, {16, 4}, {22, 5},
                                                  {25, 6}, {31, 7}, {34, 8}, {40, 9}, {43, 10}};
  for (auto [level, number] : table) EXPECT_EQ(LevelLoader::MinigameNumber(level), number) << "level " << level;
  // Levels after which no mini-game is chosen open the first.
  for (int level : {1, 2, 4, 5, 9, 10, 11, 12, 14, 15, 23})
    EXPECT_EQ(LevelLoader::MinigameNumber(level), 1) << "level " << level;
  // TemplatePath takes the mini-game number, not the level: 3 gives Minigame3 here, while level 3
  // itself maps to mini-game 1.
  EXPECT_EQ(LevelLoader::TemplatePath(3), "Minigame/Minigame3");
}

// A small break-wood or pour template with a spawn point.
std::string Template(const std::string& name, MapType type, int pour = -1, float spawnX = 2) {
  // In these nlohmann initialiser lists a list of string-keyed pairs becomes an object, and the
  // extra braces round the component make a one-element array. Values such as "#spawn" refer to
  // the child whose "id" is "spawn", so renaming an id means changing both places.
  nlohmann::json root = {
      {"name", name},
      {"components",
       {{{"type", "Spanfolk.MiniGame.LevelMap"},
         {"mapType", type == MapType::BREAK_WOOD ? "BREAK_WOOD" : "DESTROY_SAND"},
         {"spawnPos", "#spawn"},
         {"itemHolder", "#items"},
         {"isSpawnItem", pour >= 0},
         {"itemSpawnPos", "#pour"},
         {"itemSpawnNum", pour < 0 ? 30 : pour},
         {"itemType", "TREASURY"}}}},
      {"children",
       {{{"name", "Spawn"}, {"id", "spawn"}, {"position", {spawnX, -3}}},
        {{"name", "Pour"}, {"id", "pour"}, {"position", {-1.5, 0}}},
        {{"name", "Items"}, {"id", "items"}}}}};
  // A negative pour switches the pour off and leaves 30 in itemSpawnNum, where it is not meant to
  // matter. A pour of 0 is a different case: isSpawnItem is true with nothing to pour, which the
  // test for an empty pour relies on.
  return root.dump();
}

class MinigameSceneTest : public test_support::DataFolderTest {
 protected:
  // bgCount and the saved progress are static, so they outlive a test's world. They are put back
  // to a known state before each test.
  void SetUp() override {
    Spanfolk::Gameplay::AudioManager::bgCount = 0;
    DataManager::SetFirstTimePlaying(0);
  }
  void TearDown() override {
    // The world is null when a test has already dropped it, as the looping tests do at the end of
    // each pass.
    if (world) world->Quit();
    world.reset();
  }
  // Loads "MinigameScene" at `level` and runs its first frame.
  void Open(int level, const std::string& mode = LevelMode::MINIGAME) {
    // Level and mode are stored before the scene loads, because the scene picks its template from
    // them. The single step afterwards matters too: a refused template has already led to another
    // scene by the time Open returns. The ASSERT leaves only this helper, not the test that called
    // it.
    DataManager::SetCurrentLevel(level);
    DataManager::SetNextLevelToLoad(mode);
    world = std::make_unique<engine::World>(std::make_unique<engine::ManualClock>());
    ASSERT_TRUE(world->scenes().LoadSceneNow("MinigameScene"));
    world->Step(kFrame);
  }
  std::string Scene() const { return world->scenes().activeScene().name; }
  int Coins() const { return static_cast<int>(world->FindObjectsOfType<Coin>().size()); }
  // Null both when there is no loader and when the loader has made no pile, so tests assert on it
  // before they read its transform.
  engine::SceneObject* Pile() const { return LevelLoader::Instance ? LevelLoader::Instance->curItemPile.get() : nullptr; }
  void Press(const char* name) {
    engine::SceneObject* obj = world->Find(name);
    // Calls the button directly, with no pointer involved, so a test that uses this says nothing
    // about whether the button can be reached on screen. The name may be a path such as
    // "Endcard/Panel/Card/BtnNext".
    ASSERT_TRUE(obj && obj->GetComponent<engine::Button>()) << name;
    obj->GetComponent<engine::Button>()->Press();
  }

  LinkedAssets assets;
  Network network{true};
  std::unique_ptr<engine::World> world;
};

TEST_F(MinigameSceneTest, TheCurrentLevelOpensItsNumberedTemplate) {
  const std::vector<std::pair<int, int>> table = {{3, 1}, {8, 2}, {13, 3}};
  for (auto [level, number] : table) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string name = "Minigame" + std::to_string(number);
    // The spawn x equals the mini-game number, so the character's position also shows which
    // template was used: level 8 must put it at (2, -3). Earlier templates stay in the folder, so
    // by level 13 there are three to choose from.
    assets.Write("Minigame/" + name + ".json", Template(name, MapType::BREAK_WOOD, -1, static_cast<float>(number)));
    Open(level);
    ASSERT_TRUE(LevelLoader::Instance && LevelLoader::Instance->currentMap);
    EXPECT_EQ(LevelLoader::Instance->currentMap->gameObject().name(), name + "(Clone)");
    EXPECT_EQ(LevelLoader::Instance->loadError(), "");
    ASSERT_TRUE(UIManager::Instance && UIManager::Instance->text_currentBonusLevel);
    EXPECT_EQ(UIManager::Instance->text_currentBonusLevel->text, std::to_string(number));
    ASSERT_TRUE(InteractManager::Instance);
    EXPECT_EQ(InteractManager::Instance->mapType, MapType::BREAK_WOOD);
    ASSERT_TRUE(CharacterMain::Instance);
    EXPECT_EQ(glm::vec2(CharacterMain::Instance->transform().position()), glm::vec2(number, -3));
    Steps(*world, 10);
    EXPECT_EQ(Scene(), "MinigameScene");
    // The assignment in Open builds the new world before it deletes the old one. Dropping the old
    // world here keeps the two from overlapping.
    world->Quit();
    world.reset();
  }
}

TEST_F(MinigameSceneTest, TheSceneLoadsEveryFieldItConfiguresWithoutAnError) {
  assets.Write("Minigame/Minigame1.json", Template("Minigame1", MapType::DESTROY_SAND, 5));
  // The capture starts before the scene opens, so that errors logged while loading are seen as
  // well. The second that follows also covers the pour of 5, which at one item every 0.1 s is over
  // in about half a second.
  engine::LogCapture log;
  Open(3);
  Seconds(*world, 1);
  for (const auto& e : log.entries()) EXPECT_NE(e.type, engine::LogType::Error) << e.message;
  EXPECT_EQ(LevelLoader::Instance->coinVarientPreb.size(), 3u);
  EXPECT_EQ(LevelLoader::Instance->rockVarientPreb.size(), 2u);
  for (const auto& v : LevelLoader::Instance->coinVarientPreb) EXPECT_TRUE(v && v->GetComponent<Coin>());
  for (const auto& v : LevelLoader::Instance->rockVarientPreb)
    EXPECT_TRUE(v && v->GetComponent<Spanfolk::MiniGame::Stone>());
  EXPECT_TRUE(CharacterMain::Instance && CharacterMain::Instance->anim);
  ASSERT_TRUE(InteractManager::Instance && InteractManager::Instance->fxBreakSmoke);
}

TEST_F(MinigameSceneTest, ATapInTheSceneBreaksATemplatesPlankAndADragDigs) {
  // The template text is parsed again so that an item can be added to it. The item is itself a
  // reference to another template and is placed at (0, 2).
  nlohmann::json tpl = nlohmann::json::parse(Template("Minigame1", MapType::BREAK_WOOD));
  tpl["children"].push_back({{"name", "Plank"}, {"template", "Minigame/Items/WoodPlank"}, {"position", {0, 2}}});
  assets.Write("Minigame/Minigame1.json", tpl.dump());
  Open(3);
  ASSERT_TRUE(InteractManager::Instance && InteractManager::Instance->stamp);
  // Both values are masks with a single bit set: taps look for items on layer 15 and the stamp
  // works on layer 13. Changing the layers in the scene without these masks would leave taps or
  // digging without a target.
  EXPECT_EQ(static_cast<int>(InteractManager::Instance->interactableItem), 1 << 15);
  EXPECT_EQ(static_cast<int>(InteractManager::Instance->stamp->Layers), 1 << 13);
  engine::Ref<engine::SceneObject> plank = world->FindWithTag("Wood");
  ASSERT_TRUE(plank);
  Seconds(*world, 0.6f);  // the cover is gone
  // The tap is off the plank's centre at (0, 2), so it must hit the plank's shape and not just its
  // position.
  PressAt(*world, {0.5f, 2.6f});
  world->Step(kFrame);
  In(*world).Release();
  world->Step(kFrame);
  // The Ref turns false once its object is destroyed, so this is the check that the plank broke.
  // The stamp count of 0 then shows that a tap in break-wood mode does not dig as well.
  EXPECT_FALSE(plank);
  EXPECT_EQ(InteractManager::Instance->stamp->stampsMade, 0);

  // Switching the type on the live manager is enough, since input is handled according to its
  // current value. The pointer is down for two of the next three frames, and two stamps are
  // expected.
  InteractManager::Instance->mapType = MapType::DESTROY_SAND;
  PressAt(*world, {-2, -2});
  world->Step(kFrame);
  MoveTo(*world, {0, -2});
  world->Step(kFrame);
  In(*world).Release();
  world->Step(kFrame);
  EXPECT_EQ(InteractManager::Instance->stamp->stampsMade, 2);
}

TEST_F(MinigameSceneTest, BreakingThePlankDropsTheCoinsIntoTheCartWhichWinsAndTheCardLeadsOn) {
  nlohmann::json tpl = nlohmann::json::parse(Template("Minigame1", MapType::BREAK_WOOD));
  auto& children = tpl["children"];
  // The coins go under the child that itemHolder points to. Pushing to a child that has no
  // "children" yet creates the array. The plank and the cart are added to the outer array only
  // after the loop, because growing it while iterating would invalidate the iterators.
  for (auto& child : children)
    if (child["name"] == "Items")
      for (float x : {-0.5f, 0.0f, 0.5f})
        child["children"].push_back({{"name", "Coin"}, {"template", "Minigame/Items/Coin1"}, {"position", {x, 0.5f}}});
  children.push_back({{"name", "Plank"}, {"template", "Minigame/Items/WoodPlank"}, {"position", {0, 0}}});
  children.push_back({{"name", "Cart"}, {"template", "Minigame/Items/Cart"}, {"position", {0, -7}}});
  assets.Write("Minigame/Minigame1.json", tpl.dump());
  const int coins = DataManager::Coin();
  Open(3);
  auto* cart = world->FindObjectOfType<Spanfolk::MiniGame::Cart>();
  ASSERT_NE(cart, nullptr);
  Seconds(*world, 1);
  // currentCoin is already 3 while the cart is empty, so it is not the number of coins caught;
  // coinsIn() below gives that.
  EXPECT_EQ(cart->totalCoin, 3);
  EXPECT_EQ(cart->currentCoin, 3) << "the coins rest on the plank";

  PressAt(*world, {0, 0});
  world->Step(kFrame);
  In(*world).Release();
  // The loop ends as soon as the cart wins and gives up after 150 frames. The ASSERT after it
  // turns a timeout into a failure. Stopping on the winning frame also gives the countdown checks
  // below their starting point.
  for (int i = 0; i < 150 && !cart->isWin; ++i) world->Step(kFrame);
  ASSERT_TRUE(cart->isWin);
  EXPECT_EQ(cart->coinsIn(), 3);
  EXPECT_TRUE(InteractManager::Instance->isWin);
  EXPECT_EQ(DataManager::CurrentLevel(), 4);
  EXPECT_EQ(DataManager::NextLevelToLoad(), LevelMode::BRIDGE_BUILDING);
  // The celebration is one of two names, so either must be accepted.
  const std::string dance = CharacterMain::Instance->currentAnimation;
  EXPECT_TRUE(dance == "happy1" || dance == "happy2") << dance;

  auto* card = Spanfolk::Gameplay::UI::EndcardManager::Instance.get();
  ASSERT_NE(card, nullptr);
  // The win starts a wait of 2 s and then three counts of 1 s, so the card is due at 5 s. The
  // checks at 4.9 s and 5.1 s sit on either side of it.
  Seconds(*world, 4.9f);
  EXPECT_FALSE(card->endcardIsShow) << "the countdown takes 2 + 3 s";
  Seconds(*world, 0.2f);
  EXPECT_TRUE(card->endcardIsShow);
  // The reward is not compared until two seconds after the card appears. Level 4 was already
  // stored at the win, so the button only has to open it.
  Seconds(*world, 2);
  EXPECT_EQ(DataManager::Coin(), coins + 45);
  Press("Endcard/Panel/Card/BtnNext");
  Seconds(*world, 1);
  EXPECT_EQ(Scene(), "GameplayScene");
  world->Step(kFrame);
  ASSERT_TRUE(Spanfolk::Gameplay::LevelLoader::Instance);
  EXPECT_EQ(Spanfolk::Gameplay::LevelLoader::Instance->currentLevel, 4);
}

TEST_F(MinigameSceneTest, AMissingTemplateMovesOnToTheNextBridgeLevelWithoutTheReward) {
  // Settings are global, so the limit of 13 would leak into later tests. The destructor restores
  // them on every way out, including a failed ASSERT.
  struct ReloadSettings {
    ~ReloadSettings() { engine::Settings::Reload(); }
  } reload;
  // Thirteen levels, whatever the game ships, so that the mini-game after the last one is the case.
  engine::Settings::Set("totalLevel", 13);
  const int coins = DataManager::Coin();
  engine::LogCapture log;
  // Level 13 needs mini-game 3. Progress still moves on to 14, but 14 is above the limit of 13, so
  // the scene that opens is home and not a bridge level.
  Open(13);  // no Minigame3
  EXPECT_EQ(log.Count("no mini-game template Minigame/Minigame3"), 1u) << log.Joined();
  EXPECT_EQ(DataManager::CurrentLevel(), 14);
  EXPECT_EQ(DataManager::NextLevelToLoad(), LevelMode::BRIDGE_BUILDING);
  EXPECT_EQ(DataManager::Coin(), coins);
  // Level 14 is beyond the last level: home, where play no longer opens this mini-game.
  EXPECT_EQ(Scene(), "HomeScene");

  // Clearing the log makes the next count start from zero. This time the following level, 4, is
  // within the limit, so the bridge scene opens.
  log.Clear();
  Open(3);  // no Minigame1 either: on to level 4
  EXPECT_EQ(log.Count("no mini-game template"), 1u);
  EXPECT_EQ(DataManager::CurrentLevel(), 4);
  EXPECT_EQ(Scene(), "GameplayScene");
}

TEST_F(MinigameSceneTest, ATemplateWithoutItsLevelMapIsRefusedTheSameWay) {
  // The file is valid JSON and could be instantiated; only the component that makes it a mini-game
  // is absent. The player is moved on as with a missing file, and no clone stays behind.
  assets.Write("Minigame/Minigame1.json", R"({"name": "Minigame1", "children": [{"name": "Sand"}]})");
  engine::LogCapture log;
  Open(3);
  EXPECT_EQ(log.Count("carries no Spanfolk.MiniGame.LevelMap"), 1u) << log.Joined();
  EXPECT_EQ(DataManager::CurrentLevel(), 4);
  EXPECT_EQ(Scene(), "GameplayScene");
  EXPECT_EQ(world->Find("Minigame1(Clone)"), nullptr);
}

TEST_F(MinigameSceneTest, ATemplateThatIsNotJsonIsRefusedWithOneErrorLine) {
  // The text breaks off inside an array, so parsing fails. The test asks for exactly one error
  // that names the template and does not depend on the parser's own wording.
  assets.Write("Minigame/Minigame1.json", R"({"name": "Minigame1", "components": [)");
  engine::LogCapture log;
  Open(3);
  size_t errors = 0;
  for (const auto& e : log.entries()) errors += e.type == engine::LogType::Error;
  EXPECT_EQ(errors, 1u) << log.Joined();
  EXPECT_TRUE(log.Contains("Minigame1")) << log.Joined();
  EXPECT_EQ(DataManager::CurrentLevel(), 4);
  EXPECT_EQ(Scene(), "GameplayScene");
}

TEST_F(MinigameSceneTest, APourOfThirtyTakesThreeSecondsAndNeverPushesRight) {
  assets.Write("Minigame/Minigame1.json", Template("Minigame1", MapType::DESTROY_SAND, 30));
  Open(3);
  ASSERT_NE(Pile(), nullptr);
  EXPECT_EQ(Pile()->name(), "GoldPile");
  // The first item falls in the scene's first frame, not after a delay of 0.1 s. The pile shrinks
  // with what is left, from a full scale of 2: with 29 of 30 to go it is 2 * 29 / 30, about 1.93.
  EXPECT_EQ(Coins(), 1);
  EXPECT_NEAR(Pile()->transform().localScale().x, 2.0f * 29 / 30, 1e-5f);
  // The pour point is at (-1.5, 0): the pile takes its x from there and stands at kPourHeight.
  const glm::vec3 at = Pile()->transform().position();
  EXPECT_FLOAT_EQ(at.x, -1.5f);
  EXPECT_FLOAT_EQ(at.y, LevelLoader::kPourHeight);
  ASSERT_NE(world->Find("GoldPlatform"), nullptr);

  // seen holds every body met so far; fresh holds those first met after the latest step. Checking
  // fresh after the next step and before refilling it gives each push one physics step to show up
  // as velocity.
  std::vector<engine::Ref<engine::Rigidbody2D>> seen, fresh;
  int maxCoins = 1;
  for (int frame = 0; frame < 200; ++frame) {
    world->Step(kFrame);
    // One step after its push: falling, and not to the right.
    for (auto& rb : fresh) {
      ASSERT_TRUE(rb);
      EXPECT_LE(rb->velocity().x, 1e-4f);
      EXPECT_LT(rb->velocity().y, 0);
    }
    fresh.clear();
    for (Coin* coin : world->FindObjectsOfType<Coin>()) {
      auto* rb = coin->GetComponent<engine::Rigidbody2D>();
      ASSERT_NE(rb, nullptr);
      bool known = false;
      for (auto& s : seen) known |= s.get() == rb;
      if (known) continue;
      seen.emplace_back(rb);
      fresh.emplace_back(rb);
    }
    maxCoins = std::max(maxCoins, Coins());
    // Open has already run one frame, so this is the 75th. Items come at the first frame and every
    // 0.1 s after it: the 15th falls 1.4 s after the first, and the 16th is not yet due.
    if (frame == 73) EXPECT_EQ(Coins(), 15) << "one item every 0.1 s";  // 1.5 s in
  }
  // The largest number alive at once equals the whole pour, so no coin was removed before the last
  // one fell. poured() counts separately and must agree.
  EXPECT_EQ(maxCoins, 30);
  EXPECT_EQ(LevelLoader::Instance->poured(), 30);
  EXPECT_FLOAT_EQ(Pile()->transform().localScale().x, 0);
  EXPECT_NE(world->Find("GoldPlatform"), nullptr) << "the ledge stays";
  // The pushes are -150 or 0 sideways: both happen over 30 items.
  int straight = 0;
  // A body that has been destroyed gives a null Ref and is not counted as straight.
  for (auto& s : seen) straight += s && std::abs(s->velocity().x) < 1e-4f;  // still falling straight
  EXPECT_GT(straight, 0);
  EXPECT_LT(straight, 30);
}

TEST_F(MinigameSceneTest, APourOfOneEmptiesThePileAndAPourOfNoneLeavesIt) {
  assets.Write("Minigame/Minigame1.json", Template("Minigame1", MapType::DESTROY_SAND, 1));
  Open(3);
  ASSERT_NE(Pile(), nullptr);
  // With one item the same formula gives 2 * 0 / 1, so the pile is empty from the first frame.
  // With no items nothing is poured, and the scale stays at 2.
  EXPECT_FLOAT_EQ(Pile()->transform().localScale().x, 0);
  EXPECT_EQ(Coins(), 1);
  world->Quit();
  world.reset();

  assets.Write("Minigame/Minigame1.json", Template("Minigame1", MapType::DESTROY_SAND, 0));
  Open(3);
  ASSERT_NE(Pile(), nullptr);
  Seconds(*world, 1);
  EXPECT_FLOAT_EQ(Pile()->transform().localScale().x, 2);
  EXPECT_EQ(Coins(), 0);
}

TEST_F(MinigameSceneTest, APourBeyondTheLimitIsCutDownWithOneLine) {
  assets.Write("Minigame/Minigame1.json", Template("Minigame1", MapType::DESTROY_SAND, 100000));
  engine::LogCapture log;
  Open(3);
  EXPECT_EQ(log.Count("itemSpawnNum 100000"), 1u) << log.Joined();
  // The wait must be long enough for kMaxPour items at one a frame or slower. If that limit is
  // raised, this time may have to grow with it.
  Seconds(*world, 6);  // one item a frame at most
  EXPECT_EQ(LevelLoader::Instance->poured(), LevelMap::kMaxPour);
}

TEST_F(MinigameSceneTest, TheCoverFadesInAndTheEndCardsNextButtonFadesIntoTheNextBridgeLevel) {
  assets.Write("Minigame/Minigame1.json", Template("Minigame1", MapType::BREAK_WOOD));
  Open(3);
  ASSERT_TRUE(MinigameManager::Instance && MinigameManager::Instance->img_transition);
  // The reference is valid only while this scene is loaded. That is why the cover is last read
  // before the scene changes below.
  engine::Image& cover = *MinigameManager::Instance->img_transition;
  EXPECT_TRUE(cover.gameObject().activeInHierarchy());
  Seconds(*world, 0.55f);
  EXPECT_FALSE(cover.gameObject().activeSelf());
  EXPECT_NEAR(cover.color().a, 0, 1e-5f);

  // The mini-game was won: the card's next button leads on.
  DataManager::SetCurrentLevel(4);
  DataManager::SetNextLevelToLoad(LevelMode::BRIDGE_BUILDING);
  auto* card = Spanfolk::Gameplay::UI::EndcardManager::Instance.get();
  ASSERT_NE(card, nullptr);
  card->ShowEndcard();
  Seconds(*world, 1);
  ASSERT_TRUE(card->btn_nextLevel);
  card->btn_nextLevel->Press();
  world->Step(kFrame);
  EXPECT_FALSE(card->gameObject().activeSelf());
  EXPECT_TRUE(cover.gameObject().activeSelf());
  Seconds(*world, 0.4f);
  // The band is wide on purpose: it shows the fade is under way at 0.4 s without fixing its curve.
  // The scene may change only once the cover has closed, within the following half second.
  EXPECT_GT(cover.color().a, 0.3f);
  EXPECT_LT(cover.color().a, 0.95f);
  EXPECT_EQ(Scene(), "MinigameScene");
  Seconds(*world, 0.5f);
  EXPECT_EQ(Scene(), "GameplayScene");
  EXPECT_EQ(DataManager::CurrentLevel(), 4);
}

TEST_F(MinigameSceneTest, TheHomeButtonsGoHomeAtOnceAndRecordNothing) {
  assets.Write("Minigame/Minigame1.json", Template("Minigame1", MapType::BREAK_WOOD));
  for (const char* button : {"BtnHome", "Endcard/Panel/Card/BtnHome"}) {
    SCOPED_TRACE(button);
    Open(3);
    // The second button belongs to the end card, so the card is shown first. It is shown without a
    // win, which is why level 3 and the mini-game mode must still be stored afterwards.
    if (std::string(button) != "BtnHome") Spanfolk::Gameplay::UI::EndcardManager::Instance->TestShow();
    Press(button);
    world->Step(kFrame);
    EXPECT_EQ(Scene(), "HomeScene");
    EXPECT_EQ(DataManager::CurrentLevel(), 3);
    EXPECT_EQ(DataManager::NextLevelToLoad(), LevelMode::MINIGAME);
    world->Quit();
    world.reset();
  }
}

TEST_F(MinigameSceneTest, HomePlayAndTheLevelSelectOpenTheMinigame) {
  assets.Write("Minigame/Minigame2.json", Template("Minigame2", MapType::BREAK_WOOD));
  DataManager::SetCurrentLevel(8);
  DataManager::SetNextLevelToLoad(LevelMode::MINIGAME);
  // The world is built here because Open would go straight to the mini-game scene and skip the way
  // in being tested.
  world = std::make_unique<engine::World>(std::make_unique<engine::ManualClock>());
  ASSERT_TRUE(world->scenes().LoadSceneNow("HomeScene"));
  world->Step(kFrame);
  auto* home = world->FindObjectOfType<Spanfolk::Home::HomeUI::HomeManager>();
  ASSERT_NE(home, nullptr);
  home->OnTouchToPlay();
  // The change of scene takes a number of frames, so the loop waits for it, up to 120. One more
  // step lets the new scene run its first frame before its text is read.
  for (int i = 0; i < 120 && Scene() != "MinigameScene"; ++i) world->Step(kFrame);
  EXPECT_EQ(Scene(), "MinigameScene");
  world->Step(kFrame);
  ASSERT_TRUE(UIManager::Instance && UIManager::Instance->text_currentBonusLevel);
  EXPECT_EQ(UIManager::Instance->text_currentBonusLevel->text, "2");

  // The developer level select: the slot after level 8 sets the level and opens mini-game 2 at once.
  ASSERT_TRUE(world->scenes().LoadSceneNow("HomeScene"));
  world->Step(kFrame);
  // Level and mode are set to something else first, so that 8 and the mini-game can only come from
  // LoadLevel. One step changes the scene and a second runs its first frame.
  DataManager::SetCurrentLevel(1);
  DataManager::SetNextLevelToLoad(LevelMode::BRIDGE_BUILDING);
  ASSERT_TRUE(Spanfolk::Home::Development::LevelManager::Instance);
  Spanfolk::Home::Development::LevelManager::Instance->LoadLevel(8, true);
  world->Step(kFrame);
  EXPECT_EQ(Scene(), "MinigameScene");
  world->Step(kFrame);
  EXPECT_EQ(DataManager::CurrentLevel(), 8);
  ASSERT_TRUE(LevelLoader::Instance && LevelLoader::Instance->currentMap);
  EXPECT_EQ(LevelLoader::Instance->currentMap->gameObject().name(), "Minigame2(Clone)");
}

// ---------------------------------------------------------------- the HUD and the character

class MinigameObjectsTest : public test_support::DataFolderTest {
 protected:
  // These tests load no scene: each builds just the objects it needs and connects their fields
  // itself.
  engine::World w{std::make_unique<engine::ManualClock>()};
};

TEST_F(MinigameObjectsTest, TheCountdownShowsThreeTwoOneASecondEachAfterItsWaitThenHidesAndActs) {
  auto* ui = w.CreateObject("HUD")->AddComponent<UIManager>();
  engine::SceneObject* textObj = w.CreateObject("CountDown");
  auto* text = textObj->AddComponent<engine::Text>();
  textObj->SetActive(false);
  ui->text_countDown = text;
  int actions = 0;
  bool hiddenWhenActing = false;
  // The sequence runs on the HUD object, which stays active while the countdown's own object is
  // switched off and on.
  ui->StartSequence(ui->OnDoFinalCountdown(
      [&] {
        ++actions;
        // Reading the state inside the action proves the order: the text must be hidden before the
        // action runs, not merely by the end.
        hiddenWhenActing = !textObj->activeSelf();
      },
      2));
  struct Sample {
    float at;
    bool shown;
    const char* text;
  };
  // After the 2 s wait, "3" covers 2 to 3 s, "2" covers 3 to 4 s and "1" covers 4 to 5 s. The
  // samples keep 0.1 s away from each change so that a frame of rounding does not matter.
  const std::vector<Sample> samples = {{1.9f, false, ""},  {2.1f, true, "3"}, {2.9f, true, "3"}, {3.1f, true, "2"},
                                       {4.1f, true, "1"}, {4.9f, true, "1"}, {5.1f, false, ""}};
  float t = 0;
  for (const Sample& s : samples) {
    // Times in the table are absolute, while Seconds advances by a duration, so only the
    // difference is run.
    Seconds(w, s.at - t);
    t = s.at;
    SCOPED_TRACE("at " + std::to_string(s.at));
    EXPECT_EQ(textObj->activeSelf(), s.shown);
    if (s.shown) EXPECT_EQ(text->text, s.text);
  }
  EXPECT_EQ(actions, 1);
  EXPECT_TRUE(hiddenWhenActing);
}

TEST_F(MinigameObjectsTest, EachCountPopsInOverHalfASecondThenFadesOut) {
  auto* ui = w.CreateObject("HUD")->AddComponent<UIManager>();
  engine::SceneObject* textObj = w.CreateObject("CountDown");
  auto* text = textObj->AddComponent<engine::Text>();
  ui->text_countDown = text;
  // With no wait the first count starts on the next step. The times below add up to a little over
  // 1 s: full size just after 0.5 s, nearly faded at about 0.96 s, and the second count at about
  // 1.04 s.
  ui->DoFinalCountdown(nullptr, 0);
  w.Step(kFrame);
  EXPECT_LT(textObj->transform().localScale().x, 0.2f);
  EXPECT_FLOAT_EQ(text->color().a, 1);
  Seconds(w, 0.5f);
  EXPECT_NEAR(textObj->transform().localScale().x, 1, 1e-4f);
  Seconds(w, 0.44f);
  EXPECT_LT(text->color().a, 0.2f);
  Seconds(w, 0.08f);  // the next count starts opaque again
  EXPECT_EQ(text->text, "2");
  EXPECT_FLOAT_EQ(text->color().a, 1);
}

TEST_F(MinigameObjectsTest, SetAnimationWithTheCurrentNameDoesNotRestartIt) {
  engine::SceneObject* obj = w.CreateObject("Character");
  auto* skeleton = obj->AddComponent<engine::SkeletonAnimation>();
  skeleton->skeletonDataAsset = "Character/HeroAnimation";
  // The asset name has to be set before Awake. It is called by hand because SetAnimation is used
  // below before any frame has run.
  skeleton->Awake();
  auto* character = obj->AddComponent<CharacterMain>();
  character->anim = skeleton;
  character->happyWin = {"happy1", "happy2"};

  character->SetAnimation("happy1", true, 1);
  Seconds(w, 0.5f);
  ASSERT_TRUE(skeleton->state().GetCurrent(0));
  const float played = skeleton->state().GetCurrent(0)->trackTime();
  EXPECT_GT(played, 0.4f);
  // A restart would set the track time back to 0, so an unchanged time proves the call was
  // ignored. The time scale of 1 makes half a second of play give more than 0.4.
  character->SetAnimation("happy1", true, 1);
  EXPECT_FLOAT_EQ(skeleton->state().GetCurrent(0)->trackTime(), played);

  character->SetAnimation("idle", false, 2);
  EXPECT_EQ(skeleton->state().GetCurrent(0)->animationName(), "idle");
  EXPECT_FLOAT_EQ(skeleton->state().GetCurrent(0)->timeScale(), 2);
  EXPECT_FALSE(skeleton->state().GetCurrent(0)->loop());

  // A celebration is one of the configured names, looping, with the hero-channel cheer.
  auto* audio = w.CreateObject("Audio")->AddComponent<Spanfolk::Gameplay::AudioManager>();
  audio->audioSounds[Spanfolk::Gameplay::SoundID::PASS_BRIDGE_CELEBRATE].audioClips = {"Sounds/Cheer"};
  // The audio manager gets a frame to start before PlayHappy needs it. The sound is checked
  // through the audio system's recording, so no real output is needed.
  w.Step(kFrame);
  character->PlayHappy();
  const std::string now = skeleton->state().GetCurrent(0)->animationName();
  EXPECT_TRUE(now == "happy1" || now == "happy2") << now;
  EXPECT_TRUE(skeleton->state().GetCurrent(0)->loop());
  EXPECT_FALSE(w.GetSystem<engine::AudioSystem>().recording()->Of(engine::SoundRecord::Kind::Play, "Sounds/Cheer").empty());
}

TEST_F(MinigameObjectsTest, ACharacterWithoutCelebrationsOrSkeletonSaysSoAndCarriesOn) {
  auto* character = w.CreateObject("Character")->AddComponent<CharacterMain>();
  engine::LogCapture log;
  character->PlayHappy();
  EXPECT_EQ(log.Count("no celebration animations"), 1u);
  character->SetAnimation("happy1", true, 1);
  // Exactly one such line in the whole log means PlayHappy stopped at the empty list and never
  // reached SetAnimation.
  EXPECT_EQ(log.Count("no skeleton"), 1u);
  // The name is not recorded when nothing could play. Otherwise a later call with the same name
  // would be taken for a repeat and ignored.
  EXPECT_EQ(character->currentAnimation, "");
}

}  // namespace
