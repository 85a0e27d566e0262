#pragma once
// A frames-per-second read-out for development, rewritten once a second.
#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/text.h"

namespace Spanfolk::Gameplay::Development {

class ShowFps : public engine::Behaviour {
 public:
  engine::Ref<engine::Text> fpsText;

  void Start() override;
  void Update() override;

  static void Reflect(engine::Fields<ShowFps>& f) { f.Field("fpsText", &ShowFps::fpsText); }

 private:
  engine::Sequence Refresh();
  float smoothed_ = 0;  // the engine offers no smoothed frame time: an average of our own
};

}  // namespace Spanfolk::Gameplay::Development
