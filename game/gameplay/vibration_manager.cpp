/*
 * Passes each cue through one gate that reads the stored vibration setting at the moment of the
 * call, so a changed switch takes effect with the next cue.
 */
#include "game/gameplay/vibration_manager.h"

#include "engine/platform/haptics.h"
#include "game/home/data_manager.h"

namespace {
void PlayIfOn(engine::HapticPattern pattern) {
  if (Spanfolk::Home::GameManager::DataManager::VibrationStatus() == 1) engine::Haptics::Play(pattern);
}
}  // namespace

void VibrationManager::PlaySnapInGrid() { PlayIfOn(engine::HapticPattern::MediumImpact); }
void VibrationManager::PlaySuccessPassBridge() { PlayIfOn(engine::HapticPattern::Success); }
void VibrationManager::PlayBridgeBreak() { PlayIfOn(engine::HapticPattern::Failure); }
