#pragma once
// Balloons and weights hang from one point. Each carries a stack: one child "Body" per unit.
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/buildobjects/rope_bridge.h"

namespace Spanfolk::Gameplay::BuildObjects {

class Balloon : public BuildObject {
 public:
  engine::Ref<RopeBridge> ropeBridge;
  int fixedTotalBody = 0;
  bool hasBeenFixed = false;
  engine::Sprite originalBody;
  engine::Sprite orignalBallonHead;
  engine::Sprite fixedBody;
  engine::Sprite fixedBalloonHead;

  int totalBody() const { return _totalBody; }
  // A stack that was fixed at some size is fixed again whenever it is back to that size or smaller.
  void SetTotalBody(int n);
  void CheckFixedLeft();

  void Start() override;
  void FixedChange() override;

  static void Reflect(engine::Fields<Balloon>& f);

 private:
  int _totalBody = 0;
};

class Weight : public BuildObject {
 public:
  int fixedTotalBody = 0;
  bool hasBeenFixed = false;
  engine::Sprite originalBody;
  engine::Sprite fixedBody;
  engine::Sprite fixedWeight;

  int totalBody() const { return _totalBody; }
  void SetTotalBody(int n);
  void CheckFixedLeft();

  void Start() override;
  void FixedChange() override;

  static void Reflect(engine::Fields<Weight>& f);

 private:
  int _totalBody = 0;
};

}  // namespace Spanfolk::Gameplay::BuildObjects
