#pragma once
// The first scene of the app: a loading bar that fills 0.03 every 0.03 s while "HomeScene" loads in the
// background; the home screen may show once the bar has passed 0.95. The bar is not tied to the real
// load, so a fast machine still shows it for about a second.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "engine/ui/image.h"

class SplashSceneManager : public engine::Behaviour {
 public:
  static constexpr float kStep = 0.03f;
  static constexpr float kDoneAt = 0.95f;

  engine::Ref<engine::Image> img_loadFill;

  void Start() override;

  static void Reflect(engine::Fields<SplashSceneManager>& f) {
    f.Field("img_loadFill", &SplashSceneManager::img_loadFill);
  }

 private:
  engine::Sequence LoadHome();
};
