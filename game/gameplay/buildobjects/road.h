#pragma once
// Road planks: the pieces the hero walks on. A road plank's broken hinge loses the stage.
#include "game/gameplay/buildobjects/build_object.h"

namespace Spanfolk::Gameplay::BuildObjects {

class Road : public BuildObject {
 public:
  void Start() override;
  // Replaces the general handler: the first broken road hinge breaks the bridge.
  void OnJointBreak2D(engine::Joint2D& joint) override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  static void Reflect(engine::Fields<Road>& f) { ReflectBuildObject(f); }
};

class HorizontalRoad : public Road {
 public:
  void Start() override;
  static void Reflect(engine::Fields<HorizontalRoad>& f) { ReflectBuildObject(f); }
};

class DiagonalUpRoad : public Road {
 public:
  void Start() override;
  static void Reflect(engine::Fields<DiagonalUpRoad>& f) { ReflectBuildObject(f); }
};

class DiagonalDownRoad : public Road {
 public:
  void Start() override;
  static void Reflect(engine::Fields<DiagonalDownRoad>& f) { ReflectBuildObject(f); }
};

}  // namespace Spanfolk::Gameplay::BuildObjects
