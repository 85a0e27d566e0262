#pragma once
// The no-connection panel: survives scene loads, opened by whoever needs the network and finds none.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Home::GameManager {

class ConnectivityManager : public engine::Behaviour {
 public:
  static inline engine::Ref<ConnectivityManager> Instance;

  engine::Ref<engine::SceneObject> panel_main;

  void Awake() override;

  // True when the device reports a route to the network; otherwise the panel opens and false.
  bool HasInternet();
  void TurnOnPanel();
  void TurnOffPanel();

  static void Reflect(engine::Fields<ConnectivityManager>& f) {
    f.Field("panel_main", &ConnectivityManager::panel_main);
  }
};

}  // namespace Spanfolk::Home::GameManager
