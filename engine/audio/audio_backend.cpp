#include "engine/audio/audio_backend.h"

namespace engine {

void RecordingAudioBackend::Submit(const SoundRecord& record) { records_.push_back(record); }

bool RecordingAudioBackend::IsPlaying(uint64_t source) const {
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->source != source || it->kind == SoundRecord::Kind::OneShot || it->kind == SoundRecord::Kind::Volume) continue;
    return it->kind == SoundRecord::Kind::Play;
  }
  return false;
}

std::vector<SoundRecord> RecordingAudioBackend::Of(SoundRecord::Kind kind, const AudioClip& clip) const {
  std::vector<SoundRecord> out;
  for (auto& r : records_)
    if (r.kind == kind && (clip.empty() || r.clip == clip)) out.push_back(r);
  return out;
}

}  // namespace engine
