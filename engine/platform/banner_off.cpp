/*
 * Hides the banner on enabling, hides it again in any frame whose shares show it back, and
 * displays it on disabling.
 */
#include "engine/platform/banner_off.h"

#include "engine/platform/ad_mediation.h"

namespace engine {

void BannerOff::OnEnable() { AdMediation::Agent().HideBanner(); }

void BannerOff::Update() {
  AdMediation& ads = AdMediation::Agent();
  if (ads.BannerShareTop() > 0 || ads.BannerShareBottom() > 0) ads.HideBanner();
}

void BannerOff::OnDisable() { AdMediation::Agent().DisplayBanner(); }

SPANFOLK_REGISTER_COMPONENT(BannerOff);

}  // namespace engine
