/*
 * Plays footstep clips in turn from a sequence that StartPlayFootStep launches and
 * StopPlayFootStep ends.
 */
#include "game/gameplay/character/play_foot_step.h"

#include "game/home/data_manager.h"

void PlayFootStep::Start() {
  // A configured source keeps its own volume.
  if (audioSource) return;
  audioSource = gameObject().AddComponent<engine::AudioSource>();
  if (audioSource) audioSource->volume = static_cast<float>(Spanfolk::Home::GameManager::DataManager::SoundStatus());
}

void PlayFootStep::StartPlayFootStep() {
  canPlay = true;
  // Ends a loop still running, so two never overlap.
  StopAllSequences();
  StartSequence(Steps());
}

void PlayFootStep::StopPlayFootStep() {
  canPlay = false;
  if (audioSource) audioSource->Stop();
  StopAllSequences();
}

engine::Sequence PlayFootStep::Steps() {
  while (canPlay) {
    // With 3 clips, count 4 plays index 1.
    if (audioSource && !clipsFootStep.empty())
      audioSource->PlayOneShot(clipsFootStep[static_cast<size_t>(count) % clipsFootStep.size()]);
    ++count;
    co_await engine::Wait(kStepSeconds);
  }
}

SPANFOLK_REGISTER_COMPONENT(PlayFootStep);
