#pragma once
// The more-games button: shows the icon of a sibling app, changing every few seconds, and opens that
// app's store page when pressed. It fades in a second after its scene starts.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

class PushMoreGame : public engine::Behaviour {
 public:
  engine::Ref<engine::Button> btn;
  engine::Ref<engine::Image> img_btnPushGameIcon;
  engine::Ref<engine::CanvasGroup> canvasGroup;

  static void Reflect(engine::Fields<PushMoreGame>& f) { f.Field("img_btnPushGameIcon", &PushMoreGame::img_btnPushGameIcon); }

  void Start() override;
  void OpenPushMoreGame();
};
