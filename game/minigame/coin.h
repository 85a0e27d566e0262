#pragma once
// A treasure item: falls into the cart, which consumes it.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::MiniGame {

class Coin : public engine::Behaviour {
 public:
  // Plays the treasure sound and removes the coin; a coin is consumed once.
  void Consume();
  bool consumed() const { return consumed_; }

  static void Reflect(engine::Fields<Coin>&) {}

 private:
  bool consumed_ = false;
};

}  // namespace Spanfolk::MiniGame
