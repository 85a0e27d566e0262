#pragma once
// The treasure cart: counts the coins of its mini-game (the pour and the placed ones), consumes each
// coin that reaches it, raises its heap of gold, and wins the level once at least 70 % are in.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "game/minigame/level_map.h"

namespace Spanfolk::MiniGame {

class Cart : public engine::Behaviour {
 public:
  static constexpr float kPileRise = 0.8f;
  static constexpr float kCountdownWait = 2;

  engine::Ref<LevelMap> levelMap;
  engine::Ref<engine::SceneObject> goldPile;
  int totalCoin = 0;
  int currentCoin = 0;
  bool isWin = false;

  void Start() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  // Coins still missing when the level is won: the whole part of 30 % of the total.
  static int Threshold(int totalCoin);
  // Share of the counted coins that are in, 0..1 (1 for a cart that counts none).
  static float Fraction(int totalCoin, int currentCoin);
  int coinsIn() const { return totalCoin - currentCoin; }

  static void Reflect(engine::Fields<Cart>&) {}

 private:
  void OnCoin();
  void Win();
};

}  // namespace Spanfolk::MiniGame
