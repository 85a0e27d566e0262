#pragma once
// Fits a scaled canvas to the screen's shape: at creation picks the width-or-height match for the
// camera's aspect (width / height) from the table below and sets it on the canvas scaler.
//   (0, 0.49] → 199    (0.49, 0.50] → 189    (0.50, 0.56] → 169
//   (0.56, 0.63] → 1610   (0.63, 0.67] → 32   (0.67, 0.75] → 43     anything else: unchanged
// (a 9:16 portrait screen, 0.5625, falls in the 1610 row).
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/camera.h"

namespace Spanfolk::Ultils {

class FixResolutionCanvas : public engine::Behaviour {
 public:
  static inline engine::Ref<FixResolutionCanvas> current;

  engine::Ref<engine::Camera> MainCam;
  std::string screenRatio;
  int indexScreen = 0;
  // Taller screens match the width (nothing cut at the sides), wider ones the height.
  float WitdhOrHeightFactor43 = 1;
  float WitdhOrHeightFactor32 = 1;
  float WitdhOrHeightFactor1610 = 1;
  float WitdhOrHeightFactor169 = 0;
  float WitdhOrHeightFactor189 = 0;
  float WitdhOrHeightFactor199 = 0;

  void Awake() override;

  struct Row {
    int indexScreen;
    float factor;
  };
  // The table's row for an aspect; indexScreen 0 when the aspect is in no row.
  Row RowFor(float aspect) const;
  // "F2" then the first 4 characters: 0.5625 → "0.56".
  static std::string FormatRatio(float aspect);

  static void Reflect(engine::Fields<FixResolutionCanvas>& f) {
    f.Field("MainCam", &FixResolutionCanvas::MainCam)
        .Field("WitdhOrHeightFactor43", &FixResolutionCanvas::WitdhOrHeightFactor43)
        .Field("WitdhOrHeightFactor32", &FixResolutionCanvas::WitdhOrHeightFactor32)
        .Field("WitdhOrHeightFactor1610", &FixResolutionCanvas::WitdhOrHeightFactor1610)
        .Field("WitdhOrHeightFactor169", &FixResolutionCanvas::WitdhOrHeightFactor169)
        .Field("WitdhOrHeightFactor189", &FixResolutionCanvas::WitdhOrHeightFactor189)
        .Field("WitdhOrHeightFactor199", &FixResolutionCanvas::WitdhOrHeightFactor199);
  }
};

}  // namespace Spanfolk::Ultils
