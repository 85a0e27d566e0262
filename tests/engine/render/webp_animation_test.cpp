// Animated WebP recording: frames encoded on the workers come back from the decoder with their size,
// count and pictures, only the part that changed encoded; bad sizes, rates, paths and frames are
// refused before anything is recorded.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/render/webp_animation.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::WebPAnimationWriter;

// Pixels are packed RGBA, four bytes each with alpha at 255 and no padding, so callers pass w * 4
// as the row stride. Widening w first makes the whole product size_t.
std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
  return px;
}

TEST(WebPAnimation, FramesComeBackFromTheDecoderInOrderAtTheirSizeAndRate) {
  test_support::TempDir dir("webp");
  const fs::path out = dir.path() / "run.webp";
  WebPAnimationWriter rec;
  std::string why;
  ASSERT_TRUE(rec.Open(out.string(), {64, 48, 10}, &why)) << why;
  // Any two of these colours differ by well over the tolerance of 24 in some channel, so swapped
  // or repeated frames cannot pass.
  const uint8_t colours[][3] = {{230, 40, 30}, {30, 200, 60}, {40, 60, 220}, {240, 230, 40}};
  for (const auto& c : colours) {
    const auto px = Solid(64, 48, c[0], c[1], c[2]);
    rec.AddFrame(px.data(), 64 * 4);
  }
  ASSERT_TRUE(rec.Finish(&why)) << why;
  EXPECT_FALSE(rec.isOpen());

  auto anim = engine::DecodeWebPAnimation(out.string(), &why);
  ASSERT_TRUE(anim) << why;
  EXPECT_EQ(anim->width, 64);
  EXPECT_EQ(anim->height, 48);
  ASSERT_EQ(anim->frames.size(), 4u);
  // A timestamp marks the end of a frame's showing, so the fourth frame of 100 ms each reads 400,
  // not 300.
  EXPECT_EQ(anim->timestamps.back(), 400) << "a frame every 100 ms at 10 a second";
  for (size_t i = 0; i < 4; ++i) {
    // Byte offset of pixel (32, 24): (24 * 64 + 32) * 4 = 6272. The middle of a flat picture is
    // compared with a tolerance because lossy coding may shift colours.
    const uint8_t* centre = anim->frames[i].data() + (24 * 64 + 32) * 4;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], colours[i][k], 24) << "frame " << i << " channel " << k;
  }
}

TEST(WebPAnimation, OnlyWhatChangedIsKeptAndStillFramesLengthenTheOneBefore) {
  // A small box steps across a still background, rests for two frames, steps on; lossless, so every
  // decoded picture must be exactly what was given.
  test_support::TempDir dir("webp");
  const fs::path out = dir.path() / "box.webp";
  WebPAnimationWriter::Options o{40, 30, 10};
  o.lossless = true;
  WebPAnimationWriter rec;
  std::string why;
  ASSERT_TRUE(rec.Open(out.string(), o, &why)) << why;
  // The box is five wide, so going from 3 to 7 it still overlaps its old place in column 7: the
  // changed part has to restore background as well as draw the box.
  const int xs[] = {3, 7, 7, 7, 21, 30};
  std::vector<std::vector<uint8_t>> given;
  for (int x : xs) {
    auto px = Solid(40, 30, 20, 90, 160);
    for (int y = 9; y < 14; ++y)
      for (int i = x; i < x + 5; ++i) {
        // Only colour is written; alpha keeps the 255 that Solid gave it, which matters because
        // whole pictures are compared byte for byte.
        uint8_t* p = px.data() + (y * 40 + i) * 4;
        p[0] = 250, p[1] = 200, p[2] = 10;
      }
    rec.AddFrame(px.data(), 40 * 4);
    given.push_back(px);
  }
  ASSERT_TRUE(rec.Finish(&why)) << why;
  EXPECT_EQ(rec.framesAdded(), 6);
  EXPECT_EQ(rec.framesEncoded(), 4) << "the two frames at rest repeat the one before";
  auto anim = engine::DecodeWebPAnimation(out.string(), &why);
  ASSERT_TRUE(anim) << why;
  ASSERT_EQ(anim->frames.size(), 4u);
  EXPECT_EQ(anim->timestamps, (std::vector<int>{100, 400, 500, 600})) << "the resting frame shows three steps";
  // Index in given of the first input behind each decoded frame. Inputs 2 and 3 equal input 1, so
  // the next new picture is input 4.
  const size_t shown[] = {0, 1, 4, 5};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(anim->frames[k], given[shown[k]]) << "decoded frame " << k;
}

TEST(WebPAnimation, AFrameOfAnotherSizeIsRefusedWithOneLine) {
  test_support::TempDir dir("webp");
  const fs::path out = dir.path() / "x.webp";
  WebPAnimationWriter rec;
  std::string why;
  ASSERT_TRUE(rec.Open(out.string(), {32, 32, 15}, &why)) << why;
  engine::DrawList list;
  // Only the width disagrees with the 32 by 32 recording; one wrong side is enough for the frame
  // to count as dropped and not as added.
  list.width = 64;
  list.height = 32;
  rec.AddFrame(std::move(list));
  EXPECT_EQ(rec.framesDropped(), 1);
  EXPECT_EQ(rec.framesAdded(), 0);
  EXPECT_FALSE(rec.Finish(&why));
  EXPECT_FALSE(fs::exists(out)) << "nothing recorded, nothing left";
}

TEST(WebPAnimation, BadSizesRatesAndPathsAreRefusedBeforeRecording) {
  test_support::TempDir dir("webp");
  struct Case {
    WebPAnimationWriter::Options o;
    fs::path path;
    // Text that must appear somewhere in the error, so the rest of the wording can change freely.
    const char* reason;
  };
  const fs::path ok = dir.path() / "x.webp";
  // The last two rows keep valid options and break only the path: one names a missing folder, the
  // other is itself a folder.
  const Case cases[] = {
      {{0, 640, 15}, ok, "size"},
      {{360, 4097, 15}, ok, "size"},
      {{360, 640, 0}, ok, "frame rate"},
      {{360, 640, 61}, ok, "frame rate"},
      {{360, 640, 15, 70, false, 13}, ok, "thread count"},
      {{360, 640, 15}, dir.path() / "no-such-folder" / "x.webp", "cannot write"},
      {{360, 640, 15}, dir.path(), "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // A new writer for each row keeps one refusal from influencing the next.
    WebPAnimationWriter rec;
    std::string why;
    EXPECT_FALSE(rec.Open(c.path.string(), c.o, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_FALSE(rec.isOpen());
  }
  EXPECT_FALSE(fs::exists(ok)) << "nothing is created for refused options";
}

TEST(WebPAnimation, ARecordingWithNoFrameFailsAndLeavesNoFile) {
  test_support::TempDir dir("webp");
  const fs::path out = dir.path() / "empty.webp";
  WebPAnimationWriter rec;
  std::string why;
  ASSERT_TRUE(rec.Open(out.string(), {32, 32, 15}, &why)) << why;
  EXPECT_FALSE(rec.Finish(&why));
  EXPECT_FALSE(fs::exists(out));
  // Decoding a path with no file gives an empty result, not an exception.
  EXPECT_FALSE(engine::DecodeWebPAnimation(out.string(), &why));
}

}  // namespace
