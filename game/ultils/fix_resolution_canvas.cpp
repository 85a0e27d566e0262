/*
 * Awake publishes the instance, takes the aspect from the camera or else from the screen, and lets
 * RowFor choose the scaler's match factor. The formatted ratio is only for display and the log.
 */
#include "game/ultils/fix_resolution_canvas.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas_scaler.h"

namespace Spanfolk::Ultils {

std::string FixResolutionCanvas::FormatRatio(float aspect) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(aspect));
  // Cuts longer numbers too: 10.5 prints as "10.50" and becomes "10.5".
  return std::string(buf).substr(0, 4);
}

FixResolutionCanvas::Row FixResolutionCanvas::RowFor(float a) const {
  // Written as a negation so that NaN is also turned away, along with zero and negatives.
  if (!(a > 0)) return {0, 0};
  // Limits rise, so the first match wins: 1080 x 2400 gives 0.45 and index 9, 768 x 1024 gives
  // 0.75 and index 1.
  if (a <= 0.49f) return {9, WitdhOrHeightFactor199};
  if (a <= 0.50f) return {5, WitdhOrHeightFactor189};
  if (a <= 0.56f) return {4, WitdhOrHeightFactor169};
  if (a <= 0.63f) return {3, WitdhOrHeightFactor1610};
  if (a <= 0.67f) return {2, WitdhOrHeightFactor32};
  if (a <= 0.75f) return {1, WitdhOrHeightFactor43};
  return {0, 0};
}

void FixResolutionCanvas::Awake() {
  current = this;
  const engine::Camera* cam = MainCam ? MainCam.get() : engine::Camera::main();
  const float a = cam ? cam->aspect()
                      : static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
  screenRatio = FormatRatio(a);
  // Uses the unrounded aspect: 0.5625 reads "0.56" in the log yet lies above the 0.56 limit.
  const Row row = RowFor(a);
  if (row.indexScreen != 0) {
    if (auto* scaler = GetComponent<engine::CanvasScaler>()) scaler->matchWidthOrHeight = row.factor;
    indexScreen = row.indexScreen;
  }
  engine::Log("Screen" + screenRatio);
}

SPANFOLK_REGISTER_COMPONENT(FixResolutionCanvas);

}  // namespace Spanfolk::Ultils
