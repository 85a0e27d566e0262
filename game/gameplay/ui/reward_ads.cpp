/*
 * Lets the player pass a bridge in exchange for a rewarded video. SkipBridge either hands the
 * video request and a callback to the services facade or, with the cheat switches set, goes
 * straight to the reward. Both ways end in OnSuccessWatch.
 */
#include "game/gameplay/ui/reward_ads.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/ui_action.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/character/character_controller.h"
#include "game/home/data_manager.h"
#include "game/services/cc_interface.h"
#include "game/services/net/log_manager.h"
#include "game/ultils/cheat_setting.h"

namespace Spanfolk::Gameplay {

void RewardAds::SkipBridge() {
  // Needs cheats on and rewarded ads off; with cheats on alone the video is still requested.
  if (Ultils::CheatSetting::cheatOn && !Ultils::CheatSetting::rewardAdsOn) {
    OnSuccessWatch();
    return;
  }
  CC_Interface* services = CC_Interface::current.get();
  if (!services) {
    engine::Log("No service facade: rewarded video \"on skipping bridge\" not shown");
    return;
  }
  // The video may close after this button is gone: the reward then goes nowhere.
  services->ShowRewardAds([self = engine::Ref<RewardAds>(this)] { if (self) self->OnSuccessWatch(); },
                          "on skipping bridge", 0);
}

void RewardAds::OnSuccessWatch() {
  if (auto* hero = Character::CharacterController::Instance.get()) hero->FlyOver();
  if (AudioManager* audio = AudioManager::Instance.get()) audio->PlaySound(SoundID::GET_REWARD, 1);
  // Logged on the cheat path as well, and even when no hero was there to fly.
  LogManager::LogAds(AdsType::RewardedVideo, "on skipping bridge in gameplay",
                     Home::GameManager::DataManager::CurrentLevel());
}

SPANFOLK_REGISTER_COMPONENT(RewardAds);
SPANFOLK_UI_ACTION(RewardAds, SkipBridge);

}  // namespace Spanfolk::Gameplay
