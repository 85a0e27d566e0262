// Plays clips through the sound device, one after another, to audition recipes as the game plays them.
//   play_sound CLIP [CLIP...]        e.g. play_sound Sounds/WoodIn1 Music/Happy
// A looping clip plays once round. Exit status 1 when there is no device.
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer_audio_backend.h"
#include "engine/core/world.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CLIP [CLIP...]\n", argv[0]);
    return 2;
  }
  engine::World world;
  if (!engine::OpenAudioDevice(world)) return 1;
  auto& mixer = dynamic_cast<engine::MixerAudioBackend&>(world.GetSystem<engine::AudioSystem>().backend());
  std::printf("%zu clips synthesised in %.0f ms\n", mixer.loadedClips(), mixer.loadSeconds() * 1000);
  auto* source = world.CreateObject("Audition")->AddComponent<engine::AudioSource>();
  for (int i = 1; i < argc; ++i) {
    const engine::SynthClip& clip = mixer.bank().Get(argv[i]);
    std::printf("%s  %.2f s\n", argv[i], clip.seconds());
    source->clip = argv[i];
    source->loop = false;
    source->Play();
    while (source->isPlaying()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}
