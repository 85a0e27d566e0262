#pragma once
// The gameplay controller drives a bridge level. Only the part the bridge model talks to is here: the
// published instance, the current stage and the broken-bridge switch.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay {

class BridgeController;

class GameplayController : public engine::Behaviour {
 public:
  static inline engine::Ref<GameplayController> Instance;

  // A second controller removes itself; the published one stays in charge.
  void Awake() override;

  BridgeController* currentBridgeController() const { return _currentBridgeController.get(); }
  void SetCurrentBridgeController(BridgeController* stage);

  bool bridgeBreak() const { return _bridgeBreak; }
  // Writing true loses the stage (BridgeBreak).
  void SetBridgeBreak(bool v);

  // The stage is lost.
  virtual void BridgeBreak() {}

  static void Reflect(engine::Fields<GameplayController>& f) {}

 private:
  engine::Ref<BridgeController> _currentBridgeController;
  bool _bridgeBreak = false;
};

}  // namespace Spanfolk::Gameplay
