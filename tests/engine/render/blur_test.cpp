// The two-pass blur: the passes alone, a blur material under a sprite (only what is behind its box),
// and a frame effect on the camera (the whole world, not the UI) on the software canvas.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/blur.h"
#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "support/render_fixture.h"
#include "test_support.h"

namespace {

using engine::FrameImage;

FrameImage Stripe(int w, int h, int whiteFrom) {
  FrameImage img;
  img.Resize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.At(x, y);
      p[0] = p[1] = p[2] = x >= whiteFrom ? 255 : 0;
      p[3] = 255;
    }
  return img;
}

TEST(BlurPassTest, AcrossSpreadsAnEdgeOverTheRadiusAndDownLeavesColumnsAlone) {
  const FrameImage src = Stripe(40, 6, 20);
  FrameImage across, down;
  engine::BlurPass(src, across, 0, 4);
  // The box of 9 straddling the edge: 0 well left, 255 well right, a ramp between.
  EXPECT_EQ(across.At(10, 3)[0], 0);
  EXPECT_EQ(across.At(30, 3)[0], 255);
  EXPECT_GT(across.At(18, 3)[0], 0);
  EXPECT_LT(across.At(21, 3)[0], 255);
  EXPECT_LT(across.At(18, 3)[0], across.At(21, 3)[0]);
  EXPECT_EQ(across.At(39, 0)[3], 255);  // alpha of an opaque frame stays opaque at the edge
  // Every row holds the same values, so a pass down changes nothing.
  engine::BlurPass(across, down, 1, 4);
  EXPECT_EQ(down.pixels, across.pixels);
  // Under half a pixel is no blur at all.
  engine::BlurPass(src, across, 0, 0.4f);
  EXPECT_EQ(across.pixels, src.pixels);
}

TEST(BlurMaterialTest, TheRadiusFollowsSizeAndStrengthAndBadValuesAreRefused) {
  std::string error;
  auto m = engine::Material::Parse(nlohmann::json::parse(R"({"shader": "Blur", "floats": {"_Size": 1, "_BumpAmt": 128}})"), error);
  ASSERT_TRUE(m) << error;
  EXPECT_FLOAT_EQ(engine::BlurRadiusPixels(*m, 1280), 8);
  EXPECT_FLOAT_EQ(engine::BlurRadiusPixels(*m, 640), 4);
  m->SetFloat("_BumpAmt", 64);
  EXPECT_FLOAT_EQ(engine::BlurRadiusPixels(*m, 1280), 4);
  m->SetFloat("_Size", std::numeric_limits<float>::infinity());  // refused, the old value stays
  EXPECT_FLOAT_EQ(m->GetFloat("_Size"), 1);
  for (const char* bad : {R"([1, 2])", R"({"shader": 3})", R"({"floats": {"_Size": "big"}})", R"({"floats": [1]})"}) {
    SCOPED_TRACE(bad);
    error.clear();
    EXPECT_FALSE(engine::Material::Parse(nlohmann::json::parse(bad), error));
    EXPECT_FALSE(error.empty());
  }
}

// A camera over a black left half and a white right half of the screen (128 pixels per unit).
class BlurRenderTest : public ::testing::Test {
 protected:
  BlurRenderTest() {
    assets.Write("Resources/Sprites/Black.svg", test_support::FlatSvg(128, 128, "#000000"));
    assets.Write("Resources/Sprites/White.svg", test_support::FlatSvg(128, 128, "#ffffff"));
    assets.Write("Resources/Materials/Blur.json", R"({"shader": "Blur", "floats": {"_Size": 0, "_BumpAmt": 128}})");
    auto* cam = world.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -10});
    camera = cam->AddComponent<engine::Camera>();
    camera->SetOrthographicSize(5);
    Half("Sprites/Black", -1.5f);
    Half("Sprites/White", 1.5f);
  }
  ~BlurRenderTest() override { engine::Material::ClearCache(); }
  void Half(const char* sprite, float x) {
    auto* obj = world.CreateObject(sprite);
    obj->transform().SetPosition({x, 0, 0});
    auto* s = obj->AddComponent<engine::SpriteRenderer>();
    s->sprite = sprite;
    s->drawMode = engine::SpriteDrawMode::Sliced;
    s->size = {3, 12};
  }
  // Grey level on the row through the screen's middle, `dx` pixels right of the black-white edge.
  int Grey(int dx, int row = 640) { return canvas.PixelAt(360 + dx, row).r; }

  test_support::TempAssets assets;
  engine::World world{std::make_unique<engine::ManualClock>()};
  engine::Camera* camera = nullptr;
  engine::SoftwareCanvas canvas{720, 1280};
  engine::Renderer renderer{canvas.renderer()};
};

TEST_F(BlurRenderTest, ABlurMaterialBlursWhatIsBehindItsSpriteAndNothingElse) {
  auto* obj = world.CreateObject("Frost");
  obj->transform().SetPosition({0, 2, 0});  // one unit high, 2.5 units above the middle row
  auto* frost = obj->AddComponent<engine::SpriteRenderer>();
  frost->sprite = "Sprites/White";
  frost->color = {1, 1, 1, 0.01f};
  frost->drawMode = engine::SpriteDrawMode::Sliced;
  frost->size = {2, 1};
  frost->materialPath = "Materials/Blur";
  ASSERT_TRUE(frost->material());
  const int frostRow = 640 - 2 * 128;

  renderer.Draw(world);
  EXPECT_LT(Grey(-3, frostRow), 10) << "no blur while _Size is 0";

  frost->material()->SetFloat("_Size", 1.8f);  // 14 pixels
  renderer.Draw(world);
  EXPECT_GT(Grey(-3, frostRow), 60) << "inside the box the edge is spread";
  EXPECT_LT(Grey(2, frostRow), 200);
  EXPECT_LT(Grey(-3), 10) << "below the box the edge stays sharp";
  EXPECT_GT(Grey(2), 245);
  // The instance is this renderer's own: the file, and a second renderer, still read 0.
  EXPECT_FLOAT_EQ(engine::Material::Instantiate("Materials/Blur")->GetFloat("_Size"), 0);
}

class Tint : public engine::ImageEffect {
 public:
  void OnRenderImage(const FrameImage& source, FrameImage& destination) override {
    ++calls;
    for (size_t i = 0; i < destination.pixels.size(); i += 4) destination.pixels[i + 1] = source.pixels[i] / 2;
  }
  int calls = 0;
};

TEST_F(BlurRenderTest, AFrameEffectOnTheCameraTakesTheWholeWorldFrame) {
  auto* tint = camera->gameObject().AddComponent<Tint>();
  renderer.Draw(world);
  EXPECT_EQ(tint->calls, 1);
  EXPECT_NEAR(canvas.PixelAt(600, 100).g, 127, 1) << "the effect's picture is the one shown";
  EXPECT_EQ(canvas.PixelAt(100, 100).g, 0);
  tint->SetEnabled(false);
  renderer.Draw(world);
  EXPECT_EQ(tint->calls, 1) << "a disabled effect is skipped";
  EXPECT_EQ(canvas.PixelAt(600, 100).g, 255);
}

}  // namespace
