// The camera's blur: pass 0 across and pass 1 down over the world as drawn, ramped through its
// material; the UI drawn over it stays sharp.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/cutscene/postprocessing_blur.h"
#include "support/render_fixture.h"
#include "test_support.h"

namespace {

using Spanfolk::Cutscene::PostprocessingBlur;

TEST(PostprocessingBlurTest, BlursTheWorldBothWaysAndLeavesTheUiSharp) {
  test_support::TempAssets assets;
  assets.Write("Resources/Sprites/White.svg", test_support::FlatSvg(128, 128, "#ffffff"));
  assets.Write("Resources/Materials/Blur.json", R"({"shader": "Blur", "floats": {"_Size": 0, "_BumpAmt": 0}})");
  engine::World world{std::make_unique<engine::ManualClock>()};
  auto* cam = world.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0, 0, -10});
  cam->AddComponent<engine::Camera>()->SetOrthographicSize(5);
  auto* blur = cam->AddComponent<PostprocessingBlur>();
  blur->postprocessMaterial = "Materials/Blur";
  // A white square of 2 units (256 pixels) in the middle of a sky-blue clear colour.
  auto* square = world.CreateObject("Square")->AddComponent<engine::SpriteRenderer>();
  square->sprite = "Sprites/White";
  square->drawMode = engine::SpriteDrawMode::Sliced;
  square->size = {2, 2};
  // A black bar of UI along the bottom 100 pixels.
  auto* canvasObj = world.CreateObject("Canvas");
  canvasObj->AddComponent<engine::RectTransform>();
  canvasObj->AddComponent<engine::Canvas>();
  auto* barObj = world.CreateObject("Bar", &canvasObj->transform());
  auto* bar = barObj->AddComponent<engine::RectTransform>();
  bar->SetAnchors({0, 0}, {1, 0});
  bar->SetPivot({0.5f, 0});
  bar->SetAnchoredPosition({0, 0});
  bar->SetSizeDelta({0, 100});
  barObj->AddComponent<engine::Image>()->SetColor({0, 0, 0, 1});

  engine::SoftwareCanvas canvas(720, 1280);
  engine::Renderer renderer(canvas.renderer());
  world.Step(0.02f);
  renderer.Draw(world);
  const glm::u8vec4 sky = canvas.PixelAt(50, 50);
  EXPECT_EQ(canvas.PixelAt(362, 640).r, 255) << "sharp while the material is at 0";
  EXPECT_EQ(canvas.PixelAt(360, 508).r, sky.r);

  ASSERT_TRUE(blur->material());
  blur->material()->SetFloat("_BumpAmt", 128);
  blur->material()->SetFloat("_Size", 1.8f);  // 14 pixels each way
  renderer.Draw(world);
  // Just inside the square's left and top edges, the sky bleeds in; far inside, white stays white.
  EXPECT_LT(canvas.PixelAt(236, 640).r, 250);
  EXPECT_LT(canvas.PixelAt(360, 514).r, 250) << "pass 1 spreads it down as pass 0 across";
  EXPECT_GT(canvas.PixelAt(360, 506).r, sky.r);
  EXPECT_EQ(canvas.PixelAt(360, 640).r, 255);
  // The UI is drawn after the blur: its edge stays hard.
  EXPECT_EQ(canvas.PixelAt(360, 1182).r, 0);
  EXPECT_EQ(canvas.PixelAt(360, 1176).r, sky.r);
  world.Quit();
}

}  // namespace
