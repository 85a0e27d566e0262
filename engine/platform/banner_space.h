#pragma once
// Keeps a UI rectangle clear of the ad banner: one anchored to the bottom edge moves up by the bottom
// banner's height, one anchored to the top moves down by the top banner's, one stretched over the
// whole height gives up both. Other rectangles are left alone. Only changes are applied, as offsets
// on what the rectangle holds, so layout code that moves it along the other axis is not fought.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {

class RectTransform;

class BannerSpace : public Behaviour {
 public:
  void LateUpdate() override;
  // Canvas units given up at each edge now.
  float bottom() const { return bottom_; }
  float top() const { return top_; }

  static void Reflect(Fields<BannerSpace>& f) {}

 private:
  float bottom_ = 0, top_ = 0;
};

}  // namespace engine
