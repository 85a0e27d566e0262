/*
 * Counts coins down from the level's total and decides when enough are in. Start adds the expected
 * pour to the items already placed; each collision with an unconsumed coin then lowers
 * currentCoin, lifts the pile and tests the threshold. Win either shows just a test card or
 * advances the level, starts the celebration and brings up the end card, directly or after a
 * countdown.
 */
#include "game/minigame/cart.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_types.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/home/data_manager.h"
#include "game/home/level_mode.h"
#include "game/minigame/character_main.h"
#include "game/minigame/coin.h"
#include "game/minigame/interact_manager.h"
#include "game/minigame/ui_manager.h"

namespace Spanfolk::MiniGame {

using Home::GameManager::DataManager;
using Home::GameManager::LevelMode;

// With 25 coins, 75 / 10 gives 7, so the win comes with 7 missing and 18 in. The 64-bit product
// cannot overflow.
int Cart::Threshold(int totalCoin) {
  // In whole numbers: a product in floating point may land just below a whole value.
  return totalCoin <= 0 ? 0 : static_cast<int>(static_cast<int64_t>(totalCoin) * 3 / 10);
}

// 10 counted and 4 missing gives 0.6. More coins than were counted make currentCoin negative, and
// the clamp then holds the share at 1.
float Cart::Fraction(int totalCoin, int currentCoin) {
  if (totalCoin <= 0) return 1;
  return std::clamp(static_cast<float>(totalCoin - currentCoin) / static_cast<float>(totalCoin), 0.0f, 1.0f);
}

void Cart::Start() {
  levelMap = gameObject().GetComponentInParent<LevelMap>();
  if (levelMap) {
    if (levelMap->isSpawnItem) totalCoin += levelMap->PourCount();
    if (levelMap->itemHolder) totalCoin += static_cast<int>(levelMap->itemHolder->transform().childCount());
  } else {
    engine::LogError("Mini-game cart \"" + gameObject().name() + "\" is not inside a mini-game template; it counts no coins");
  }
  currentCoin = totalCoin;
  if (engine::Transform* pile = transform().Find("GoldBlock")) goldPile = &pile->gameObject();
}

void Cart::OnCollisionEnter2D(const engine::Collision2D& collision) {
  Coin* coin = collision.gameObject().GetComponent<Coin>();
  if (!coin && collision.collider()) coin = collision.collider()->gameObject().GetComponent<Coin>();
  // A coin touching two of the cart's colliders in one step counts once.
  if (!coin || coin->consumed()) return;
  coin->Consume();
  OnCoin();
}

void Cart::OnCoin() {
  --currentCoin;
  if (goldPile) {
    engine::Transform& t = goldPile->transform();
    t.SetLocalPosition({t.localPosition().x, kPileRise * Fraction(totalCoin, currentCoin), 0});
  }
  // Coins that arrive after the win still raise the pile but do not win again.
  if (isWin || currentCoin > Threshold(totalCoin)) return;
  Win();
}

void Cart::Win() {
  isWin = true;
  Gameplay::UI::EndcardManager* card = Gameplay::UI::EndcardManager::Instance.get();
  if (!DataManager::Instance) {
    // Opened without the player record (a designer's test): the card, nothing stored.
    if (card) card->TestShow();
    return;
  }
  DataManager::SetCurrentLevel(DataManager::CurrentLevel() + 1);
  DataManager::SetNextLevelToLoad(LevelMode::BRIDGE_BUILDING);
  if (CharacterMain* character = CharacterMain::Instance.get()) character->PlayHappy();
  if (UIManager* ui = UIManager::Instance.get()) {
    // The callback captures nothing and looks the end card up when it runs, so it relies on
    // neither this cart nor the pointer fetched above.
    ui->StartSequence(ui->OnDoFinalCountdown(
        [] {
          if (Gameplay::UI::EndcardManager* c = Gameplay::UI::EndcardManager::Instance.get()) c->ShowEndcard();
        },
        kCountdownWait));
  } else if (card) {
    card->ShowEndcard();
  }
  if (InteractManager* interact = InteractManager::Instance.get()) interact->isWin = true;
}

SPANFOLK_REGISTER_COMPONENT(Cart);

}  // namespace Spanfolk::MiniGame
