/*
 * Stands in for a sound device by keeping a bounded log of submitted records and a separate set of
 * playing sources, so trimming the log leaves IsPlaying unaffected.
 */
#include "engine/audio/audio_backend.h"

namespace engine {

void RecordingAudioBackend::Submit(const SoundRecord& record) {
  if (record.kind == SoundRecord::Kind::Play) playing_.insert(record.source);
  else if (record.kind == SoundRecord::Kind::Stop) playing_.erase(record.source);
  // At 65536 records the oldest 32768 go at once.
  if (records_.size() >= kMaxRecords) records_.erase(records_.begin(), records_.begin() + kMaxRecords / 2);
  records_.push_back(record);
}

bool RecordingAudioBackend::IsPlaying(uint64_t source) const { return playing_.count(source) > 0; }

std::vector<SoundRecord> RecordingAudioBackend::Of(SoundRecord::Kind kind, const AudioClip& clip) const {
  std::vector<SoundRecord> out;
  for (auto& r : records_)
    if (r.kind == kind && (clip.empty() || r.clip == clip)) out.push_back(r);
  return out;
}

}  // namespace engine
