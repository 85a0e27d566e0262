#pragma once
// Shows the current remote values on a scene object during development.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"
#include "game/services/net/remote_config.h"

class RemoteVaribleView : public engine::Behaviour {
 public:
  DataRemote data;

  static void Reflect(engine::Fields<RemoteVaribleView>& f) { f.Field("data", &RemoteVaribleView::data); }

  void Start() override;
};
