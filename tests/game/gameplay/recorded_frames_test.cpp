// A recorded run shows what the game drew: frames kept as draw lists, drawn on the recording's worker
// threads and encoded only where they changed, decode (losslessly encoded) to exactly the pictures the
// renderer draws at once, over a whole play of level 5: building, the walk, the camera's moves and the
// end card.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/world.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/webp_animation.h"
#include "game/gameplay/development/headless_player.h"
#include "support/temp_dir.h"

namespace {

TEST(RecordedFrames, ALosslessRecordingOfALevelDecodesToWhatTheRendererDrawsAtOnce) {
  engine::Settings::Set("adFillRate", 0);
  const std::string solution = (engine::AssetStore::Root() / "Solutions" / "Level5.json").string();
  test_support::TempDir dir("recorded-frames");
  const std::string out = (dir.path() / "run.webp").string();
  engine::WebPAnimationWriter::Options o;
  o.width = 180;
  o.height = 320;
  o.fps = 5;
  o.lossless = true;
  o.threads = 3;
  o.waitWhenBehind = true;
  engine::WebPAnimationWriter writer;
  std::string why;
  ASSERT_TRUE(writer.Open(out, o, &why)) << why;
  engine::Screen::SetSize(o.width, o.height);
  engine::SoftwareCanvas direct(o.width, o.height), kept(o.width, o.height);
  ASSERT_TRUE(direct.ok() && kept.ok());
  engine::Renderer drawing(direct.renderer()), recording(kept.renderer());
  drawing.textures().rasterBudget = recording.textures().rasterBudget = std::numeric_limits<int>::max();
  std::vector<std::vector<uint8_t>> drawn;  // RGB of each frame drawn at once
  double next = 0, endAt = -1;
  std::ostringstream line;
  auto capture = [&](engine::World& world) {
    if (endAt >= 0 && world.time().time > endAt) return false;
    if (world.time().time + 1e-6 < next) return true;
    next += 1.0 / o.fps;
    drawing.Draw(world);
    SDL_RenderPresent(direct.renderer());
    const SDL_Surface* s = direct.surface();
    std::vector<uint8_t> rgb;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        const glm::u8vec4 p = direct.PixelAt(x, y);
        rgb.insert(rgb.end(), {p.r, p.g, p.b});
      }
    drawn.push_back(std::move(rgb));
    writer.AddFrame(recording.Record(world));
    return true;
  };
  // The end card comes up in the seconds after the crossing.
  Spanfolk::Gameplay::Development::RunHeadless(5, solution, false, line, capture,
                                               [&](engine::World& world) { endAt = world.time().time + 2.5; });
  engine::Screen::ResetSize();
  ASSERT_TRUE(writer.Finish(&why)) << why;
  ASSERT_GT(drawn.size(), 60u) << "the whole play, building to end card";

  auto anim = engine::DecodeWebPAnimation(out, &why);
  ASSERT_TRUE(anim) << why;
  const int stepMs = 1000 / o.fps;
  ASSERT_EQ(anim->timestamps.back(), static_cast<int>(drawn.size()) * stepMs);
  int start = 0;
  for (size_t k = 0; k < anim->frames.size(); ++k) {
    const size_t first = static_cast<size_t>(start / stepMs), end = static_cast<size_t>(anim->timestamps[k] / stepMs);
    ASSERT_LE(end, drawn.size());
    // Every frame this one stands for, itself and the still ones after it.
    for (size_t i = first; i < end; ++i) {
      const uint8_t* got = anim->frames[k].data();
      size_t wrong = 0, at = 0;
      for (size_t p = 0; p < drawn[i].size() / 3; ++p)
        if (std::memcmp(got + p * 4, drawn[i].data() + p * 3, 3) != 0 && wrong++ == 0) at = p;
      ASSERT_EQ(wrong, 0u) << "frame " << i << " (shown by decoded frame " << k << "): first wrong pixel at "
                           << at % o.width << "," << at / o.width;
    }
    start = anim->timestamps[k];
  }
}

}  // namespace
