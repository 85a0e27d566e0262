#pragma once
// What plays sound. The World's audio system hands every source's play and stop to one backend; the
// headless backend (the default) plays nothing and records each call, so tests can read what was
// played, on which source, how loud and how. A device backend replaces it once there is a window.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

// A sound clip by resource path ("Sounds/WoodIn"); empty means none.
using AudioClip = std::string;

struct SoundRecord {
  enum class Kind {
    Play,     // the source's own clip, replacing what the source was playing
    OneShot,  // a clip overlapping whatever the source plays
    Stop,     // the source falls silent
    Volume,   // the source's own clip goes on at a new volume (one-shots keep theirs)
  };
  Kind kind = Kind::Play;
  AudioClip clip;      // empty for Stop and Volume
  uint64_t source = 0; // the source's instance id
  std::string sourceName;  // the source's object name, for messages
  float volume = 0;    // effective volume, 0..1
  bool loop = false;
  double time = 0;     // game time of the call
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // `record` describes the call; a device backend plays it.
  virtual void Submit(const SoundRecord& record) = 0;
  // Whether the source still sounds. A backend without clip lengths reports a played source as
  // sounding until it is stopped.
  virtual bool IsPlaying(uint64_t source) const = 0;
  // While the app is in the background every sound holds where it is, and sounds started meanwhile
  // wait too. A silent backend has nothing to hold.
  virtual void SetPaused(bool paused) {}
};

class RecordingAudioBackend : public AudioBackend {
 public:
  // The game also runs on this backend when there is no sound device: it keeps the newest records
  // only, so hours of silent play do not pile them up.
  static constexpr size_t kMaxRecords = 1 << 16;

  void Submit(const SoundRecord& record) override;
  bool IsPlaying(uint64_t source) const override;

  const std::vector<SoundRecord>& records() const { return records_; }
  void Clear() { records_.clear(); }
  // Records of one kind, optionally only those of one clip.
  std::vector<SoundRecord> Of(SoundRecord::Kind kind, const AudioClip& clip = {}) const;

 private:
  std::vector<SoundRecord> records_;
  std::unordered_set<uint64_t> playing_;  // sources whose own clip was played and not stopped
};

}  // namespace engine
