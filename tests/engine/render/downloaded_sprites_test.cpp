// Pictures from the web as sprites: what a server may send is checked before it is decoded, each link
// is asked once per run, and a picture that arrived is a sprite the texture caches draw.
#include "engine/render/downloaded_sprites.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/render/texture_cache.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"

using engine::DownloadedSprites;
using test_support::LoopbackServer;
using test_support::StepUntil;

namespace {

// A w × h PNG file's bytes, solid red.
std::string PngBytes(int w, int h) {
  // SDL_image saves to a path here, so the picture takes a detour through a file. The folder
  // object stays in scope until the bytes have been read back.
  test_support::TempDir dir("png");
  const auto file = dir.path() / "p.png";
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
  IMG_SavePNG(s, file.string().c_str());
  SDL_FreeSurface(s);
  std::ifstream in(file, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// A PNG whose header claims w × h (the pixel data is a small image's).
std::string PngClaiming(uint32_t w, uint32_t h) {
  std::string b = PngBytes(4, 4);
  // A PNG starts with an 8-byte signature, then a 4-byte length and the 4-byte IHDR tag, so the
  // width sits at offset 16 and the height at 20, both big-endian. For example, 100000 is
  // 0x000186A0 and is written as 00 01 86 A0. The header's checksum is not recomputed, so the size
  // must be refused before a decoder gets to check it.
  for (int i = 0; i < 4; ++i) {
    b[16 + i] = static_cast<char>((w >> (24 - 8 * i)) & 0xff);
    b[20 + i] = static_cast<char>((h >> (24 - 8 * i)) & 0xff);
  }
  return b;
}

// Counts every entry that is not a plain Log, so warnings and errors weigh the same; each
// comparison adds 0 or 1.
size_t Complaints(const engine::LogCapture& log) {
  size_t n = 0;
  for (auto& e : log.entries()) n += e.type != engine::LogType::Log;
  return n;
}

// It has a view box but no width or height, so its size comes from the 64 to 32 ratio: the long
// side becomes kSvgSide and the other half of that.
const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 32"><rect width="64" height="32" fill="#00f"/></svg>)";

TEST(DownloadedSpriteDecode, TakesSmallPngAndSvgAndRefusesTheRest) {
  struct Case {
    const char* what;
    std::string bytes;
    int w, h;           // 0: refused
    const char* why;    // part of the reason
  };
  // The cut-short case keeps 20 bytes, which end right after the width field, so the height is
  // missing. The wide and oversized cases go one past their limits.
  const Case cases[] = {
      {"png", PngBytes(40, 20), 40, 20, ""},
      {"svg fitted to the side", kSvg, DownloadedSprites::kSvgSide, DownloadedSprites::kSvgSide / 2, ""},
      {"png too wide", PngClaiming(DownloadedSprites::kMaxSide + 1, 10), 0, 0, "at most"},
      {"png bomb", PngClaiming(100000, 100000), 0, 0, "at most"},
      {"png of zero pixels", PngClaiming(0, 5), 0, 0, "at most"},
      {"png cut short", PngBytes(8, 8).substr(0, 20), 0, 0, "header"},
      {"html page", "<html><body>Page not found</body></html>", 0, 0, "not a PNG or SVG"},
      {"svg without a size", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect/></svg>)", 0, 0, "view box"},
      {"empty", "", 0, 0, "empty"},
      {"too many bytes", std::string(DownloadedSprites::kMaxBytes + 1, 'x'), 0, 0, "larger"},
  };
  for (const Case& c : cases) {
    std::string why;
    SDL_Surface* s = DownloadedSprites::Decode(c.bytes, &why);
    if (c.w == 0) {
      EXPECT_EQ(s, nullptr) << c.what;
      EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    } else {
      // ASSERT leaves the test on null, which keeps the reads of the surface below from
      // dereferencing it.
      ASSERT_NE(s, nullptr) << c.what << ": " << why;
      EXPECT_EQ(s->w, c.w) << c.what;
      EXPECT_EQ(s->h, c.h) << c.what;
      EXPECT_EQ(s->format->format, SDL_PIXELFORMAT_ARGB8888) << c.what;
    }
    // The caller owns the surface. This also frees one that was returned where a refusal was
    // expected.
    if (s) SDL_FreeSurface(s);
  }
}

class DownloadedSpritesTest : public ::testing::Test {
 protected:
  // Starts the load and waits until it is done. A wait that runs out is recorded as a failure, but
  // the unfinished download is still returned.
  std::shared_ptr<engine::DownloadedSprite> FetchToEnd(const std::string& path) {
    auto d = world.GetSystem<DownloadedSprites>().Load(server.Url(path));
    EXPECT_TRUE(StepUntil(world, [&] { return d->isDone(); })) << path;
    return d;
  }
  // Declared before the world, so it is destroyed after it and outlives the world's downloads.
  LoopbackServer server{std::chrono::milliseconds(3000)};
  engine::World world;
};

TEST_F(DownloadedSpritesTest, APictureThatArrivedIsASpriteOfItsOwnSizeAndIsFetchedOnce) {
  server.SetReply("/icon.png", LoopbackServer::Reply::Ok, PngBytes(64, 128));
  auto d = FetchToEnd("/icon.png");
  ASSERT_TRUE(d->ok()) << d->error();
  EXPECT_TRUE(DownloadedSprites::IsDownloadedName(d->sprite()));
  engine::TextureCache cache(nullptr);
  auto size = cache.NaturalSize(d->sprite());
  ASSERT_TRUE(size.has_value());
  // The sides differ, so swapped axes would fail here.
  EXPECT_FLOAT_EQ(size->x, 64 / engine::TextureCache::kPixelsPerUnit);
  EXPECT_FLOAT_EQ(size->y, 128 / engine::TextureCache::kPixelsPerUnit);

  // The same link again: the same picture, no second request.
  auto again = world.GetSystem<DownloadedSprites>().Load(server.Url("/icon.png"));
  // Compares pointers: both loads must share one object.
  EXPECT_EQ(again, d);
  EXPECT_EQ(server.RequestsTo("/icon.png").size(), 1u);

  // A name that was never given out is no picture.
  engine::LogCapture log;
  EXPECT_FALSE(cache.NaturalSize("downloaded:999999").has_value());
}

TEST_F(DownloadedSpritesTest, EveryBadAnswerFailsWithOneLineAndIsNotAskedAgain) {
  server.SetReply("/page", LoopbackServer::Reply::Ok, "<html>not a picture</html>");
  server.SetReply("/error", LoopbackServer::Reply::ServerError, "");
  server.SetReply("/huge", LoopbackServer::Reply::Huge);
  server.SetReply("/hang", LoopbackServer::Reply::Hang);
  // Set before the first load, so the hanging link fails soon.
  world.GetSystem<DownloadedSprites>().timeoutSeconds = 0.5f;
  for (const char* path : {"/page", "/error", "/huge", "/hang"}) {
    // A new capture for each path starts the count at zero and spans both loads, so the final 1
    // covers them together.
    engine::LogCapture log;
    auto d = FetchToEnd(path);
    EXPECT_FALSE(d->ok()) << path;
    EXPECT_EQ(d->sprite(), "") << path;
    EXPECT_EQ(Complaints(log), 1u) << path;
    // Asked again (an icon drawn again): no new request, no new line.
    auto again = world.GetSystem<DownloadedSprites>().Load(server.Url(path));
    // Gives a wrongly repeated request a step in which to show up before the counts are checked.
    world.Step(1.0f / 60);
    EXPECT_TRUE(again->isDone());
    EXPECT_EQ(server.RequestsTo(path).size(), 1u) << path;
    EXPECT_EQ(Complaints(log), 1u) << path;
  }
}

// With no world to step, the download must already be finished and failed when Fetch returns.
TEST(DownloadedSpritesNoWorld, FailsAtOnce) {
  auto d = DownloadedSprites::Fetch("http://127.0.0.1:1/x.png");
  EXPECT_TRUE(d->isDone());
  EXPECT_FALSE(d->ok());
}

}  // namespace
