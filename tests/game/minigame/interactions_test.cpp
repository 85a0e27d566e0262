// What the finger does in a mini-game and how its items behave, on objects built in code from the real
// item templates with the real physics: taps on planks, the dig stamps and drag pulses, explosives and
// their chains, the firework's flight, the cart's count, the boss, and presses without network.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/particle_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/home/connectivity_manager.h"
#include "game/home/data_manager.h"
#include "game/home/level_mode.h"
#include "game/minigame/blast_effect.h"
#include "game/minigame/bomb.h"
#include "game/minigame/boss.h"
#include "game/minigame/cart.h"
#include "game/minigame/coin.h"
#include "game/minigame/firework.h"
#include "game/minigame/interact_manager.h"
#include "game/minigame/level_loader.h"
#include "game/minigame/level_map.h"
#include "game/game_layers.h"
#include "game/minigame/stamping.h"
#include "game/minigame/tutorial_handler.h"
#include "game/minigame/ui_manager.h"
#include "game/minigame/wood.h"
#include "minigame_test_util.h"
#include "test_support.h"

namespace {

using namespace minigame_test;
using engine::HapticPattern;
using Spanfolk::Home::GameManager::DataManager;
using Spanfolk::Home::GameManager::LevelMode;
using namespace Spanfolk::MiniGame;
using Spanfolk::GameLayers;

// Every test gets a fresh world with one manager and its stamp. Static counters such as
// Wood::brokenCount outlive that world, so tests compare them with a value taken beforehand.
class InteractTest : public test_support::DataFolderTest {
 protected:
  // InteractManager and Stamping sit on one object and are joined through interact->stamp. The two
  // masks differ on purpose: the stamp works on sand, the manager looks for interactable items.
  // mapType is left at its default, under which presses dig; tests that break planks set
  // BREAK_WOOD themselves.
  void SetUp() override {
    MakeCamera(w);
    engine::SceneObject* obj = w.CreateObject("InteractManager");
    interact = obj->AddComponent<InteractManager>();
    stamp = obj->AddComponent<Stamping>();
    stamp->Shape = "Minigame/Sprites/SandStamp";
    stamp->Size = {0.9f, 0.9f};
    stamp->Layers = GameLayers::Mask(GameLayers::kSand);
    interact->stamp = stamp;
    interact->interactableItem = GameLayers::Mask(GameLayers::kInteractable);
    w.Step(kFrame);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. With a missing
  // template the test is marked as failed and the caller gets null. The angle turns the item about
  // z.
  engine::SceneObject* Spawn(const char* item, glm::vec2 at, float degrees = 0) {
    engine::SceneObject* tpl = engine::Resources::Load(std::string("Minigame/Items/") + item);
    EXPECT_NE(tpl, nullptr) << item;
    return tpl ? w.Instantiate(*tpl, glm::vec3(at, 0), {0, 0, degrees}) : nullptr;
  }
  // Takes a world position for both the press and the release, so the finger does not move in
  // between. The last step lets the world act on the release.
  void Tap(glm::vec2 at) {
    PressAt(w, at);
    In(w).Release(ScreenOf(at));
    w.Step(kFrame);
  }
  // A static body, so neither gravity nor a hit moves it.
  engine::SceneObject* StaticBox(glm::vec2 at, glm::vec2 size) {
    engine::SceneObject* obj = w.CreateObject("Wall");
    obj->transform().SetPosition(glm::vec3(at, 0));
    obj->AddComponent<engine::Rigidbody2D>()->SetBodyType(engine::RigidbodyType2D::Static);
    obj->AddComponent<engine::BoxCollider2D>()->SetSize(size);
    return obj;
  }

  engine::World w{std::make_unique<engine::ManualClock>()};
  // Starts connected, because presses are ignored without network.
  Network network{true};
  Haptics haptics;
  // Both pointers belong to the world's InteractManager object and are valid as long as it is.
  InteractManager* interact = nullptr;
  Stamping* stamp = nullptr;
};

// ---------------------------------------------------------------- break-wood taps

TEST_F(InteractTest, ATapBreaksTheOrdinaryPlankWithinOneUnitAndNeverAMetalOne) {
  struct Case {
    const char* item;
    glm::vec2 tap;  // the plank lies at the origin, 3 × 0.4
    bool breaks;
  };
  // The plank's half size is 1.5 × 0.2, and the distance counts from its edge, not from its
  // centre. A tap at y 1.15 is 0.95 away and breaks it, one at 1.25 is 1.05 away and does not;
  // along x, 2.45 and 2.55 give the same 0.95 and 1.05. The metal plank is hit dead centre, so
  // only its kind can save it.
  const std::vector<Case> cases = {
      {"WoodPlank", {0, 0}, true},      {"WoodPlank", {0, 1.15f}, true},  {"WoodPlank", {2.45f, 0}, true},
      {"WoodPlank", {0, 1.25f}, false}, {"WoodPlank", {2.55f, 0}, false}, {"MetalPlank", {0, 0}, false},
  };
  interact->mapType = MapType::BREAK_WOOD;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " tapped at " + std::to_string(c.tap.x) + ", " + std::to_string(c.tap.y));
    // The Ref turns false once the object is destroyed, so it can be tested safely after the tap,
    // where a raw pointer would dangle.
    engine::Ref<engine::SceneObject> plank = Spawn(c.item, {0, 0});
    w.Step(kFrame);
    // Both counts run on from case to case, so only the differences are compared.
    const int broken = Wood::brokenCount;
    const size_t pulses = haptics.Count(HapticPattern::MediumImpact);
    Tap(c.tap);
    w.Step(kFrame);
    EXPECT_EQ(!plank, c.breaks);
    EXPECT_EQ(Wood::brokenCount - broken, c.breaks ? 1 : 0);
    EXPECT_EQ(haptics.Count(HapticPattern::MediumImpact) - pulses, c.breaks ? 1u : 0u);
    // A plank that survived would still lie at the origin and take the next case's tap.
    if (plank) w.DestroyImmediate(plank.get());
  }
}

TEST_F(InteractTest, ABrokenPlankLeavesSmokeWhereItLay) {
  interact->mapType = MapType::BREAK_WOOD;
  // SetUp leaves this effect unset, so it has to be loaded before the tap.
  interact->fxBreakSmoke = engine::Resources::Load("Minigame/Items/FxBreakSmoke");
  // Away from the origin, so that smoke left at a default position would not pass.
  Spawn("WoodPlank", {1, 2});
  w.Step(kFrame);
  Tap({1, 2});
  engine::SceneObject* smoke = w.Find("FxBreakSmoke(Clone)");
  ASSERT_NE(smoke, nullptr);
  EXPECT_EQ(glm::vec2(smoke->transform().position()), glm::vec2(1, 2));
  Seconds(w, 2);
  EXPECT_EQ(w.Find("FxBreakSmoke(Clone)"), nullptr) << "effects remove themselves";
}

// ---------------------------------------------------------------- dig-sand stamps and pulses

TEST_F(InteractTest, ADragStampsAgainOnlyPastAboutPointThreeOneSixFromTheLastHole) {
  struct Case {
    float move;
    int stamps;
  };
  // The limit of about 0.316 is the square root of 0.1: 0.3 squared is 0.09 and stays below it,
  // 0.32 squared is 0.1024 and passes it.
  for (const Case& c : std::vector<Case>{{0.3f, 1}, {0.32f, 2}}) {
    SCOPED_TRACE("moved " + std::to_string(c.move));
    stamp->stampsMade = 0;
    PressAt(w, {0, 0});
    w.Step(kFrame);
    MoveTo(w, {c.move, 0});
    w.Step(kFrame);
    EXPECT_EQ(stamp->stampsMade, c.stamps);
    In(w).Release();
    w.Step(kFrame);
    // The release must end the drag, or the next case's press would not start a new one.
    EXPECT_FALSE(interact->isDraging);
  }
  // Each stamp measures from the last hole, not from the press.
  stamp->stampsMade = 0;
  PressAt(w, {0, 0});
  w.Step(kFrame);
  // From the hole at 0, 0.2 is too near and 0.4 stamps; from 0.4, 0.6 is too near and 0.8 stamps.
  // Measured from the press, 0.6 would have stamped too and made four.
  for (float x : {0.2f, 0.4f, 0.6f, 0.8f}) {
    MoveTo(w, {x, 0});
    w.Step(kFrame);
  }
  EXPECT_EQ(stamp->stampsMade, 3);  // at 0, 0.4 and 0.8
  // dragStartPos moves along with each hole, so at the end it holds the last one and not the place
  // of the press.
  EXPECT_NEAR(interact->dragStartPos.x, 0.8f, 1e-4f);
  In(w).Release();
  w.Step(kFrame);
}

TEST_F(InteractTest, APressThatEndsInItsOwnFrameStampsOnceAndLeavesNoDrag) {
  Tap({1, 1});
  EXPECT_EQ(stamp->stampsMade, 1);
  EXPECT_FALSE(interact->isDraging);
  // Much farther than the stamp distance, so a drag still alive after the release would dig a
  // second hole here.
  MoveTo(w, {3, 3});
  w.Step(kFrame);
  EXPECT_EQ(stamp->stampsMade, 1);
}

// The limit of about 1.22 is the square root of 1.5, which is why the squared distances are noted
// below: 1.44 falls short and 1.5625 passes. Pulses and stamps keep separate last positions.
TEST_F(InteractTest, ADragPulsesPastAboutOnePointTwoTwoFromTheLastPulseStartingFromTheOrigin) {
  auto pulses = [&] { return haptics.Count(HapticPattern::MediumImpact); };
  PressAt(w, {2, 0});  // 2 from (0, 0): the first frame pulses
  w.Step(kFrame);
  EXPECT_EQ(pulses(), 1u);
  MoveTo(w, {3.2f, 0});  // 1.2 on (squared 1.44)
  w.Step(kFrame);
  EXPECT_EQ(pulses(), 1u);
  MoveTo(w, {3.25f, 0});  // 1.25 on (squared 1.5625)
  w.Step(kFrame);
  EXPECT_EQ(pulses(), 2u);
  interact->isWin = true;  // winning stops the pulses, not the digging
  const int stamps = stamp->stampsMade;
  // 2.75 from the last pulse at 3.25, far enough for another one if isWin did not hold it back.
  // The same move is also past the stamp distance, so one more hole is dug.
  MoveTo(w, {6, 0});
  w.Step(kFrame);
  EXPECT_EQ(pulses(), 2u);
  EXPECT_EQ(stamp->stampsMade, stamps + 1);
  In(w).Release();
  w.Step(kFrame);

  PressAt(w, {0.5f, 0});  // near the origin but far from the last pulse at 3.25
  w.Step(kFrame);
  EXPECT_EQ(pulses(), 2u);
}

// Nothing has to set timeScale back, since the world belongs to this test alone.
TEST_F(InteractTest, TheDevelopersFKeyFreezesTime) {
  In(w).TapKey(engine::KeyCode::F);
  w.Step(kFrame);
  EXPECT_EQ(w.time().timeScale, 0);
}

// ---------------------------------------------------------------- explosives

TEST_F(InteractTest, TouchingABombTwiceLightsOneFuseThatJittersHalfASecondThenBlasts) {
  engine::Ref<engine::SceneObject> bomb = Spawn("Bomb", {1, 1});
  w.Step(kFrame);
  // Static and shared by all explosives, so the test counts from here.
  const int exploded = ExplodeItem::explodedCount;
  Tap({1, 1});
  EXPECT_TRUE(bomb->GetComponent<Bomb>()->isOnAction);
  Seconds(w, 0.1f);
  // The second touch comes while the fuse burns. It must neither start the half second anew nor
  // light another fuse.
  Tap({1.05f, 1});
  // Jittering along a diagonal, at most 0.05 from where it lay.
  const glm::vec3 p = bomb->transform().position();
  EXPECT_NEAR(p.x - 1, p.y - 1, 1e-5f);
  EXPECT_LE(std::abs(p.x - 1), 0.05f + 1e-5f);
  Seconds(w, 0.28f);  // 0.46 s after the first touch
  EXPECT_TRUE(bomb);
  // Brings the time since the first touch to about 0.54 s, just past the fuse.
  Seconds(w, 0.08f);
  EXPECT_FALSE(bomb);
  EXPECT_EQ(ExplodeItem::explodedCount - exploded, 1);
  EXPECT_EQ(haptics.Count(HapticPattern::MediumImpact), 1u) << "one pulse, for the blast";
  // Long enough for a fuse lit by the second touch to have run out, so a late second blast would
  // show in the count.
  Seconds(w, 1);
  EXPECT_EQ(ExplodeItem::explodedCount - exploded, 1);
}

// The blasts run outward in rounds of half a second: a goes first and lights b and f, then b goes
// and lights c, then c goes. Each wait of 0.52 s ends just after one round, before the next is
// due.
TEST_F(InteractTest, ABlastLightsTheExplosivesItsCircleReachesEachAfterItsOwnHalfSecond) {
  engine::Ref<engine::SceneObject> a = Spawn("Bomb", {0, 0});
  engine::Ref<engine::SceneObject> b = Spawn("Bomb", {1.8f, 0});      // its collider is within 1.5 of a
  engine::Ref<engine::SceneObject> f = Spawn("Firework", {-1.7f, 0});  // so is this one's
  engine::Ref<engine::SceneObject> c = Spawn("Bomb", {3.5f, 0});      // only b's blast reaches it
  engine::Ref<engine::SceneObject> far = Spawn("Bomb", {8, 0});
  w.Step(kFrame);
  // Lights the fuse directly, without a finger, so only blasts can light the others.
  a->GetComponent<ExplodeItem>()->OnTouchTrigger();
  Seconds(w, 0.52f);
  EXPECT_FALSE(a);
  ASSERT_TRUE(b && c && f);
  EXPECT_TRUE(b->GetComponent<Bomb>()->isOnAction);
  EXPECT_TRUE(f->GetComponent<Firework>()->isOnAction);
  EXPECT_FALSE(c->GetComponent<Bomb>()->isOnAction);
  Seconds(w, 0.52f);
  EXPECT_FALSE(b);
  // Over a second has passed, but c was lit only when b blew up, so its own half second has just
  // begun.
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->GetComponent<Bomb>()->isOnAction);
  Seconds(w, 0.52f);
  EXPECT_FALSE(c);
  ASSERT_TRUE(far);
  // At 8 it is 4.5 from c, the nearest bomb to blow up, and the reach is 1.5.
  EXPECT_FALSE(far->GetComponent<Bomb>()->isOnAction);
}

TEST_F(InteractTest, AFireworkFliesAlongItsUpAxisLeavingSmallBlastsAndExplodesAtItsFirstContact) {
  engine::Ref<engine::SceneObject> fw = Spawn("Firework", {0, 0}, -90);  // up is +x
  engine::Ref<engine::SceneObject> near = Spawn("Bomb", {3, 0.8f});      // within a trail blast
  engine::Ref<engine::SceneObject> aside = Spawn("Bomb", {3, 1.5f});     // beyond every blast
  // Its near face is at x 6.75, which leaves the flight room to pass both bombs before the first
  // contact.
  StaticBox({7, 0}, {0.5f, 4});
  w.Step(kFrame);
  const int exploded = ExplodeItem::explodedCount;
  fw->GetComponent<ExplodeItem>()->OnTouchTrigger();
  // Just past the fuse: the firework launches at this point, where a bomb would have blown up.
  Seconds(w, 0.52f);
  auto* firework = fw->GetComponent<Firework>();
  ASSERT_TRUE(firework->flying);
  engine::Transform* fuse = fw->transform().Find("FlyingFuse");
  ASSERT_NE(fuse, nullptr);
  EXPECT_TRUE(fuse->gameObject().activeSelf());
  Seconds(w, 0.2f);
  ASSERT_TRUE(fw);
  const glm::vec3 p = fw->transform().position();
  // Without gravity's pull the height stays at 0, and below the speed along x stays at kSpeed.
  EXPECT_NEAR(p.y, 0, 1e-3f);
  EXPECT_GT(p.x, 1.5f);
  EXPECT_LT(p.x, 2.6f);
  EXPECT_NEAR(fw->GetComponent<engine::Rigidbody2D>()->velocity().x, Firework::kSpeed, 1e-3f);
  EXPECT_GT(static_cast<int>(w.FindObjectsOfType<BlastEffect>().size()), 0) << "a trail of small blasts";
  Seconds(w, 0.5f);
  EXPECT_FALSE(fw) << "exploded at the wall";
  EXPECT_EQ(ExplodeItem::explodedCount - exploded, 1);
  // The trail lit near only as the firework passed, so its own half second is not over and it can
  // still be looked at. A much longer wait above would lose it.
  ASSERT_TRUE(near && aside);
  EXPECT_TRUE(near->GetComponent<Bomb>()->isOnAction);
  EXPECT_FALSE(aside->GetComponent<Bomb>()->isOnAction);
}

TEST_F(InteractTest, AFireworkTouchedByACoinBeforeLaunchExplodes) {
  // No fuse is lit here; the coin falling from 1.5 above is the only cause of the blast.
  engine::Ref<engine::SceneObject> fw = Spawn("Firework", {0, 0});
  Spawn("Coin1", {0, 1.5f});
  const int exploded = ExplodeItem::explodedCount;
  Seconds(w, 1);
  EXPECT_FALSE(fw);
  EXPECT_EQ(ExplodeItem::explodedCount - exploded, 1);
}

TEST_F(InteractTest, TwoContactsInOneStepExplodeAFireworkOnce) {
  engine::Ref<engine::SceneObject> fw = Spawn("Firework", {0, 0});
  // Mirrored about the firework's axis and at the same height, so that both coins land in the same
  // physics step.
  Spawn("Coin1", {-0.12f, 1.2f});
  Spawn("Coin1", {0.12f, 1.2f});
  const int exploded = ExplodeItem::explodedCount;
  int effects = 0;
  // Stops right after the step in which the firework vanishes, so effects holds the count from
  // that very step, before the effect can remove itself. The limit of 50 keeps a firework that
  // never explodes from hanging the test.
  for (int i = 0; i < 50 && fw; ++i) {
    w.Step(kFrame);
    effects = static_cast<int>(w.FindObjectsOfType<engine::ParticleSystem>().size());
  }
  EXPECT_FALSE(fw);
  EXPECT_EQ(ExplodeItem::explodedCount - exploded, 1);
  EXPECT_EQ(effects, 1) << "one explosion effect";
}

TEST_F(InteractTest, DiggingThroughAnExplosiveLightsIt) {
  engine::Ref<engine::SceneObject> bomb = Spawn("Bomb", {2, 0});
  w.Step(kFrame);
  PressAt(w, {0, 0});
  w.Step(kFrame);
  // Each move of 0.35 is past the stamp distance of about 0.316, so every one digs. The holes run
  // on to x 2.8 and cross the bomb at 2.
  for (float x = 0.35f; x < 3; x += 0.35f) {
    MoveTo(w, {x, 0});
    w.Step(kFrame);
  }
  EXPECT_TRUE(bomb->GetComponent<Bomb>()->isOnAction);
}

// ---------------------------------------------------------------- the cart

// A mini-game root counting `poured` poured and `placed` placed coins, with a cart at the origin.
struct CartSetup {
  Cart* cart = nullptr;
  // Null when the cart template has no GoldBlock child; the test that uses it checks first.
  engine::SceneObject* gold = nullptr;
};

class CartTest : public InteractTest {
 protected:
  // The coins are set up before the cart is instantiated and stepped, so its total is ready on
  // return. Placed coins always count, poured ones only when pour is true. The root owns both the
  // holder and the cart, so destroying it clears the whole setup.
  CartSetup Build(bool pour, int poured, int placed) {
    engine::SceneObject* root = w.CreateObject("Minigame");
    auto* map = root->AddComponent<LevelMap>();
    map->isSpawnItem = pour;
    map->itemSpawnNum = poured;
    engine::SceneObject* holder = w.CreateObject("Items", &root->transform());
    holder->transform().SetPosition({20, 20, 0});
    // Bare objects without body or collider: they count as placed coins but can never fall into
    // the cart.
    for (int i = 0; i < placed; ++i) w.CreateObject("Coin", &holder->transform());
    map->itemHolder = holder;
    engine::SceneObject* cartObj = w.Instantiate(*engine::Resources::Load("Minigame/Items/Cart"), &root->transform());
    w.Step(kFrame);
    CartSetup s;
    s.cart = cartObj->GetComponent<Cart>();
    engine::Transform* gold = cartObj->transform().Find("GoldBlock");
    s.gold = gold ? &gold->gameObject() : nullptr;
    return s;
  }
  // Drops one coin into the cart and waits until it is consumed.
  bool DropCoin(glm::vec2 at = {0, 1}) {
    engine::Ref<engine::SceneObject> coin = Spawn("Coin1", at);
    // Gives up after 100 frames, so a coin that misses the cart makes this return false and does
    // not hang the test.
    for (int i = 0; i < 100 && coin; ++i) w.Step(kFrame);
    return !coin;
  }
};

TEST_F(CartTest, TheCartWinsOnceSeventyPercentOfItsCountedCoinsAreIn) {
  struct Case {
    bool pour;
    int poured, placed, total, winningCoin;
  };
  // The win comes once no more than total * 3 / 10 coins are missing, in whole numbers. Of 40, 12
  // may be missing, so coin 28 wins; of 3, none may, so all 3 are needed; of 10, 3 may, so coin 7
  // wins. With nothing to count the win still takes one coin, as it is a coin's arrival that
  // triggers it. The second case's 30 poured coins do not count because pour is false.
  const std::vector<Case> cases = {{true, 30, 10, 40, 28}, {false, 30, 3, 3, 3}, {true, 10, 0, 10, 7},
                                   {false, 0, 0, 0, 1}};
  // The cart's win is stored only while this object exists; a later test covers its absence.
  w.CreateObject("DataManager")->AddComponent<DataManager>();
  for (const Case& c : cases) {
    SCOPED_TRACE("counting " + std::to_string(c.total));
    // The previous case's win raised the level and set the manager's isWin, so both start over
    // here.
    DataManager::SetCurrentLevel(3);
    DataManager::SetNextLevelToLoad(LevelMode::MINIGAME);
    interact->isWin = false;
    CartSetup s = Build(c.pour, c.poured, c.placed);
    ASSERT_NE(s.cart, nullptr);
    ASSERT_NE(s.gold, nullptr);
    EXPECT_EQ(s.cart->totalCoin, c.total);
    EXPECT_EQ(s.cart->currentCoin, c.total);
    EXPECT_EQ(Cart::Threshold(c.total), c.total * 3 / 10);
    // Two coins more than needed, to show that the win is not repeated.
    for (int coin = 1; coin <= c.winningCoin + 2; ++coin) {
      ASSERT_TRUE(DropCoin()) << "coin " << coin;
      EXPECT_EQ(s.cart->isWin, coin >= c.winningCoin) << "coin " << coin;
      // The gold rises by 0.8 in all, in step with the coins: 28 of 40 puts it at 0.56. Coins
      // beyond the total do not lift it further, and a total of 0 counts as full, which also
      // avoids dividing by it.
      const float fraction = c.total == 0 ? 1.0f : std::min(1.0f, static_cast<float>(coin) / c.total);
      EXPECT_NEAR(s.gold->transform().localPosition().y, 0.8f * fraction, 1e-5f) << "coin " << coin;
    }
    // Raised once, however many coins follow.
    EXPECT_EQ(DataManager::CurrentLevel(), 4);
    EXPECT_EQ(DataManager::NextLevelToLoad(), LevelMode::BRIDGE_BUILDING);
    EXPECT_TRUE(interact->isWin);
    // Removes the cart together with its map, or the next case's coins would fall into two carts
    // at the origin.
    w.DestroyImmediate(&s.cart->transform().root().gameObject());
  }
}

TEST_F(CartTest, AfterTheWinTheCountdownRunsAndTheCardFollows) {
  w.CreateObject("DataManager")->AddComponent<DataManager>();
  auto* ui = w.CreateObject("HUD")->AddComponent<UIManager>();
  engine::SceneObject* text = w.CreateObject("CountDown");
  ui->text_countDown = text->AddComponent<engine::Text>();
  // Starts hidden, so that it can only be the countdown that shows it.
  text->SetActive(false);
  auto* card = w.CreateObject("Endcard")->AddComponent<Spanfolk::Gameplay::UI::EndcardManager>();
  // With a single placed coin, the first one dropped wins.
  CartSetup s = Build(false, 0, 1);
  ASSERT_TRUE(DropCoin());
  ASSERT_TRUE(s.cart->isWin);
  // The countdown begins about 2 s after the win: still hidden at 1.9, shown at 2.1. Some 5.1 s
  // after the win it is gone and the card has taken its place.
  Seconds(w, 1.9f);
  EXPECT_FALSE(text->activeSelf());
  Seconds(w, 0.2f);
  EXPECT_TRUE(text->activeSelf());
  EXPECT_FALSE(card->endcardIsShow);
  Seconds(w, 3);
  EXPECT_FALSE(text->activeSelf());
  EXPECT_TRUE(card->endcardIsShow);
}

TEST_F(CartTest, WithoutThePlayerRecordObjectTheCardsPanelShowsAtOnceAndNothingIsStored) {
  auto* card = w.CreateObject("Endcard")->AddComponent<Spanfolk::Gameplay::UI::EndcardManager>();
  engine::SceneObject* panel = w.CreateObject("Panel");
  card->panel_parent = panel->AddComponent<engine::RectTransform>();
  panel->SetActive(false);
  DataManager::SetCurrentLevel(3);
  CartSetup s = Build(false, 0, 1);
  ASSERT_TRUE(DropCoin());
  EXPECT_TRUE(s.cart->isWin);
  // No step comes between the dropped coin and this check, so the panel does not wait for the
  // countdown.
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(DataManager::CurrentLevel(), 3);
}

TEST_F(CartTest, ThePourTheCartCountsIsThePourThatFalls) {
  CartSetup s = Build(true, 100000, 2);  // refused down to the limit by the loader too
  // The pour is cut to kMaxPour, and the two placed coins are added after the cut.
  EXPECT_EQ(s.cart->totalCoin, LevelMap::kMaxPour + 2);
  w.DestroyImmediate(&s.cart->transform().root().gameObject());
  // A negative pour counts as none and takes nothing off the two placed coins.
  s = Build(true, -5, 2);
  EXPECT_EQ(s.cart->totalCoin, 2);
}

TEST_F(CartTest, ACoinTouchingTwoOfTheCartsCollidersAtOnceCountsOnce) {
  // Ten coins, so that one counted twice would leave 8 and not 9.
  CartSetup s = Build(false, 0, 10);
  // In the corner between the floor and the left wall.
  engine::Ref<engine::SceneObject> coin = Spawn("Coin1", {-0.88f, -0.28f});
  Seconds(w, 0.2f);
  EXPECT_FALSE(coin);
  EXPECT_EQ(s.cart->currentCoin, 9);
}

// ---------------------------------------------------------------- the boss

TEST_F(InteractTest, TwoStonesOnTheBossWinOnce) {
  auto* card = w.CreateObject("Endcard")->AddComponent<Spanfolk::Gameplay::UI::EndcardManager>();
  DataManager::SetCurrentLevel(8);
  DataManager::SetNextLevelToLoad(LevelMode::MINIGAME);
  engine::SceneObject* obj = Spawn("Boss", {0, 0});
  auto* boss = obj->GetComponent<Boss>();
  ASSERT_NE(boss, nullptr);
  w.Step(kFrame);
  // Same height but different sides, so the second stone arrives close behind the first, while the
  // win is already under way.
  Spawn("Stone1", {-0.3f, 3.5f});
  Spawn("Stone2", {0.4f, 3.5f});
  for (int i = 0; i < 100 && !boss->isWin; ++i) w.Step(kFrame);
  ASSERT_TRUE(boss->isWin);
  EXPECT_TRUE(interact->isWin);
  EXPECT_EQ(boss->currentAnimation, "die");
  // With the collider off, the boss can no longer be hit after the win.
  EXPECT_FALSE(obj->GetComponent<engine::BoxCollider2D>()->enabled());
  EXPECT_EQ(haptics.Count(HapticPattern::Success), 1u);
  // The card comes about 2 s after the win: not yet at 1.8, shown at 2.1.
  Seconds(w, 1.8f);
  EXPECT_FALSE(card->endcardIsShow);
  Seconds(w, 0.3f);
  EXPECT_TRUE(card->endcardIsShow);
  EXPECT_EQ(DataManager::CurrentLevel(), 9);
  EXPECT_EQ(DataManager::NextLevelToLoad(), LevelMode::BRIDGE_BUILDING);
  // Checked again after the wait, when the second stone has had time to land: still one pulse, and
  // the level has gone up by one only.
  EXPECT_EQ(haptics.Count(HapticPattern::Success), 1u);
}

// ---------------------------------------------------------------- network and tutorial

TEST_F(InteractTest, WithoutNetworkPressesAreIgnoredAndTheTutorialKept) {
  engine::SceneObject* netObj = w.CreateObject("Connectivity");
  auto* net = netObj->AddComponent<Spanfolk::Home::GameManager::ConnectivityManager>();
  engine::SceneObject* panel = w.CreateObject("NoConnection", &netObj->transform());
  panel->SetActive(false);
  net->panel_main = panel;

  engine::SceneObject* loaderObj = w.CreateObject("LevelLoader");
  auto* loader = loaderObj->AddComponent<LevelLoader>();
  loader->SetEnabled(false);  // its start would load a template
  engine::SceneObject* mapObj = w.CreateObject("Minigame");
  loader->currentMap = mapObj->AddComponent<LevelMap>();
  auto* tutorial = mapObj->AddComponent<TutorialHandler>();
  tutorial->type = TutorialType::TAPPING_TARGET;
  tutorial->tappingTarget.target = mapObj;
  // Clearing the tutorial destroys the component, which a raw pointer could not show.
  engine::Ref<TutorialHandler> tutorialRef = tutorial;
  engine::Ref<engine::SceneObject> plank = Spawn("WoodPlank", {0, 0});
  interact->mapType = MapType::BREAK_WOOD;
  w.Step(kFrame);

  // Goes off only now, after everything is set up, so the plank and the tutorial are known to be
  // there before the first press.
  network.Set(false);
  Tap({0, 0});
  w.Step(kFrame);
  EXPECT_TRUE(plank);
  EXPECT_TRUE(tutorialRef);
  EXPECT_FALSE(interact->isClearTutorial);
  EXPECT_TRUE(panel->activeSelf());

  // The same rule for the other kind of press: with digging on, an ignored press must leave no
  // hole.
  interact->mapType = MapType::DESTROY_SAND;
  Tap({0, 3});
  EXPECT_EQ(stamp->stampsMade, 0);
  EXPECT_TRUE(tutorialRef);

  // The identical tap now digs and clears the tutorial, so only the network made the difference.
  // Exactly one stamp also shows that the ignored press was not kept and played later.
  network.Set(true);
  Tap({0, 3});
  w.Step(kFrame);
  EXPECT_EQ(stamp->stampsMade, 1);
  EXPECT_TRUE(interact->isClearTutorial);
  EXPECT_FALSE(tutorialRef);
  EXPECT_EQ(w.Find("HandPointing"), nullptr);
}

}  // namespace
