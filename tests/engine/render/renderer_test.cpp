// Drawing through the software renderer: sorting layers and orders, the world-to-pixel mapping,
// sprite sizes from the SVG view box, flips, tiling, placeholders, the raster cache and skeleton parts.
#include <gtest/gtest.h>

#include <limits>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_layer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture_cache.h"
#include "support/render_fixture.h"
#include "test_support.h"

using engine::SpriteRenderer;
using test_support::Coverage;
using test_support::Describe;
using test_support::Near;

namespace {

const glm::u8vec4 kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};
const glm::u8vec4 kMagenta{255, 0, 255, 255};

// A 720 × 1280 canvas looking at the origin with half a view height of 5 units: 128 pixels per unit,
// so a 128-pixel SVG is one unit and one unit is 128 pixels on screen.
class RenderTest : public ::testing::Test {
 protected:
  RenderTest() {
    assets.Write("Resources/Sprites/Red.svg", test_support::FlatSvg(128, 128, "#ff0000"));
    assets.Write("Resources/Sprites/Blue.svg", test_support::FlatSvg(128, 128, "#0000ff"));
    assets.Write("Resources/Sprites/Wide.svg", test_support::FlatSvg(256, 64, "#00ff00"));
    assets.Write("Resources/Sprites/Split.svg", test_support::SplitSvg(128, 128, "#ff0000", "#0000ff"));
    auto* cam = world.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -10});
    camera = cam->AddComponent<engine::Camera>();
    camera->SetOrthographicSize(5);
  }

  SpriteRenderer* Sprite(const std::string& sprite, glm::vec2 at, const std::string& layer = "Default", int order = 0) {
    auto* obj = world.CreateObject(sprite);
    obj->transform().SetPosition({at, 0});
    auto* s = obj->AddComponent<SpriteRenderer>();
    s->sprite = sprite;
    s->sortingLayerName = layer;
    s->sortingOrder = order;
    return s;
  }

  glm::u8vec4 At(glm::vec2 worldPoint) {
    const glm::vec3 s = camera->WorldToScreenPoint({worldPoint, 0});
    return canvas.PixelAt(static_cast<int>(s.x), canvas.height() - 1 - static_cast<int>(s.y));
  }

  void Draw() { renderer.Draw(world); }

  test_support::TempAssets assets;
  engine::World world{std::make_unique<engine::ManualClock>()};
  engine::Camera* camera = nullptr;
  engine::SoftwareCanvas canvas{720, 1280};
  engine::Renderer renderer{canvas.renderer()};
};

TEST_F(RenderTest, LayersDrawInTheirFixedOrderThenByOrderInLayerThenByCreation) {
  struct Case {
    const char* firstLayer;
    int firstOrder;
    const char* secondLayer;
    int secondOrder;
    bool firstOnTop;
  };
  const Case cases[] = {
      {"BuildObject", 0, "Bant", 50, true},   // a layer above beats any order below it
      {"Bant", 50, "BuildObject", -5, false},
      {"HighLine", 0, "Character", 99, true},
      {"Character", 0, "BuildObject", 99, true},
      {"Default", 3, "Default", 2, true},     // same layer: the higher order
      {"Default", 2, "Default", 2, false},    // same slot: the later one
      {"Nowhere", 0, "Default", 1, false},    // an unknown layer draws as "Default"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.firstLayer) + "/" + std::to_string(c.firstOrder) + " vs " + c.secondLayer + "/" +
                 std::to_string(c.secondOrder));
    auto* a = Sprite("Sprites/Red", {0, 0}, c.firstLayer, c.firstOrder);
    auto* b = Sprite("Sprites/Blue", {0, 0}, c.secondLayer, c.secondOrder);
    Draw();
    const glm::u8vec4 got = At({0, 0});
    EXPECT_TRUE(Near(got, c.firstOnTop ? kRed : kBlue)) << Describe(got);
    world.DestroyImmediate(&a->gameObject());
    world.DestroyImmediate(&b->gameObject());
  }
  const auto names = engine::SortingLayer::Names();
  auto index = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_LT(index("Default"), index("Bant"));
  EXPECT_LT(index("Bant"), index("BuildObject"));
  EXPECT_LT(index("BuildObject"), index("Character"));
  EXPECT_LT(index("Character"), index("HighLine"));
}

TEST_F(RenderTest, ASpriteLandsWhereTheCameraMapsItsWorldPosition) {
  camera->transform().SetPosition({2.5f, -1, -10});
  camera->SetOrthographicSize(4);  // 160 pixels per unit
  Sprite("Sprites/Red", {4, 1});
  Draw();
  // The unit square around (4, 1): inside red, half a unit beyond it background.
  for (glm::vec2 inside : {glm::vec2(4, 1), glm::vec2(3.6f, 0.6f), glm::vec2(4.45f, 1.45f)})
    EXPECT_TRUE(Near(At(inside), kRed)) << inside.x << ", " << inside.y << " " << Describe(At(inside));
  for (glm::vec2 outside : {glm::vec2(3.4f, 1), glm::vec2(4.6f, 1), glm::vec2(4, 1.6f), glm::vec2(4, 0.4f)})
    EXPECT_FALSE(Near(At(outside), kRed)) << outside.x << ", " << outside.y;

  // And every pixel of the screen maps to a world point that maps back to it.
  for (glm::vec3 s : {glm::vec3(0, 0, 10), glm::vec3(719, 1279, 10), glm::vec3(123.5f, 987.25f, 10)}) {
    const glm::vec3 back = camera->WorldToScreenPoint(camera->ScreenToWorldPoint(s));
    EXPECT_NEAR(back.x, s.x, 1e-3f);
    EXPECT_NEAR(back.y, s.y, 1e-3f);
    const glm::vec2 pixel = engine::ScreenMapping::Of(*camera, {720, 1280}).ToPixels(glm::vec2(camera->ScreenToWorldPoint(s)));
    EXPECT_NEAR(pixel.x, s.x, 1e-3f);
    EXPECT_NEAR(pixel.y, 1280 - s.y, 1e-3f);  // the canvas counts from the top
  }
}

TEST_F(RenderTest, SizesComeFromTheViewBoxOrTheDrawnSizeAndFlipsMirror) {
  // 256 × 64 at 128 per unit: two units wide, half a unit high.
  auto* wide = Sprite("Sprites/Wide", {0, 2});
  wide->transform().SetLocalScale({1, 2, 1});
  auto* sliced = Sprite("Sprites/Blue", {0, -2});
  sliced->drawMode = engine::SpriteDrawMode::Sliced;
  sliced->size = {2.5f, 0.5f};
  auto* split = Sprite("Sprites/Split", {0, 0});
  split->flipX = true;
  Draw();
  EXPECT_TRUE(Near(At({0.95f, 2.45f}), kGreen));
  EXPECT_FALSE(Near(At({1.05f, 2}), kGreen));
  EXPECT_FALSE(Near(At({0, 2.55f}), kGreen));  // scale 2 on y: one unit high
  EXPECT_TRUE(Near(At({1.2f, -2}), kBlue));
  EXPECT_FALSE(Near(At({1.3f, -2}), kBlue));
  EXPECT_FALSE(Near(At({0, -2.3f}), kBlue));
  EXPECT_TRUE(Near(At({-0.25f, 0}), kBlue)) << Describe(At({-0.25f, 0}));  // flipped: blue on the left
  EXPECT_TRUE(Near(At({0.25f, 0}), kRed));
}

TEST_F(RenderTest, QuarterTurnsAndMirrorsShowEachSideWhereItsLocalAxisPoints) {
  // Split: red on local -x, blue on local +x. Top: green on local +y, clear below. Each case: the
  // turn, a mirror by scale or flip, and the world directions local +x and +y then point to.
  assets.Write("Resources/Sprites/Top.svg",
               R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128"><rect width="128" height="64" fill="#00ff00"/></svg>)");
  const struct {
    float degrees;
    glm::vec3 scale;
    bool flipX;
    glm::vec2 plusX, plusY;
  } cases[] = {{90, {1, 1, 1}, false, {0, 1}, {-1, 0}},  {-90, {1, 1, 1}, false, {0, -1}, {1, 0}},
               {270, {1, 1, 1}, false, {0, -1}, {1, 0}}, {180, {1, 1, 1}, false, {-1, 0}, {0, -1}},
               {90, {-1, 1, 1}, false, {0, -1}, {-1, 0}}, {90, {1, 1, 1}, true, {0, -1}, {-1, 0}},
               {90, {1, 2, 1}, false, {0, 1}, {-1, 0}},  {0, {1, 1, 1}, false, {1, 0}, {0, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.degrees) + (c.flipX ? " flipped" : "") + " scale.x " + std::to_string(c.scale.x));
    auto* split = Sprite("Sprites/Split", {-1.5f, 0});
    auto* top = Sprite("Sprites/Top", {1.5f, 0});
    for (SpriteRenderer* s : {split, top}) {
      s->flipX = c.flipX;
      s->transform().SetLocalEulerAngles({0, 0, c.degrees});
      s->transform().SetLocalScale(c.scale);
    }
    Draw();
    const glm::vec2 a(-1.5f, 0), b(1.5f, 0);
    EXPECT_TRUE(Near(At(a + c.plusX * 0.25f), kBlue)) << Describe(At(a + c.plusX * 0.25f));
    EXPECT_TRUE(Near(At(a - c.plusX * 0.25f), kRed)) << Describe(At(a - c.plusX * 0.25f));
    EXPECT_TRUE(Near(At(b + c.plusY * 0.25f), kGreen)) << Describe(At(b + c.plusY * 0.25f));
    EXPECT_FALSE(Near(At(b - c.plusY * 0.25f), kGreen));
    world.DestroyImmediate(&split->gameObject());
    world.DestroyImmediate(&top->gameObject());
  }
}

TEST_F(RenderTest, TintAndAlphaApplyToOpaqueArtToo) {
  Sprite("Sprites/Red", {0, 0});
  auto* fade = Sprite("Sprites/Blue", {0, 0}, "UI");
  fade->color = {1, 1, 1, 0.5f};  // a fading cover over the scene
  auto* tinted = Sprite("Sprites/Split", {2, 0});
  tinted->color = {0, 1, 1, 1};  // red half goes black, blue half stays blue
  Draw();
  EXPECT_TRUE(Near(At({0, 0}), {128, 0, 127, 255}, 6)) << Describe(At({0, 0}));
  EXPECT_TRUE(Near(At({1.75f, 0}), {0, 0, 0, 255})) << Describe(At({1.75f, 0}));
  EXPECT_TRUE(Near(At({2.25f, 0}), kBlue));
  fade->color.a = 1;
  Draw();
  EXPECT_TRUE(Near(At({0, 0}), kBlue));
}

// A large sprite under a tint that holds (a level's sky) gets the tint baked into a texture of its own
// from its second frame: the picture stays what the modulated copy drew, with or without a fade. A tint
// that changes every frame makes no texture per frame.
TEST_F(RenderTest, AHeldTintOnALargeSpriteIsBakedOnceAndLooksTheSame) {
  Sprite("Sprites/Red", {0, 0}, "Default", -1)->gameObject().transform().SetLocalScale({8, 8, 1});
  auto* sky = Sprite("Sprites/Split", {0, 0});
  sky->gameObject().transform().SetLocalScale({4, 4, 1});  // 512 x 512 pixels
  const struct {
    glm::vec4 tint;
  } cases[] = {{{0.5f, 1, 0.25f, 1}}, {{0.71f, 0.87f, 0.25f, 0.6f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tint.r << " " << c.tint.g << " " << c.tint.b << " " << c.tint.a);
    sky->color = c.tint;
    Draw();
    const glm::u8vec4 left = At({-1, 0.5f}), right = At({1, -0.5f});
    const size_t before = renderer.textures().textureCount();
    for (int frame = 0; frame < 3; ++frame) {
      Draw();
      EXPECT_TRUE(Near(At({-1, 0.5f}), left, 3)) << Describe(At({-1, 0.5f})) << " was " << Describe(left);
      EXPECT_TRUE(Near(At({1, -0.5f}), right, 3)) << Describe(At({1, -0.5f})) << " was " << Describe(right);
    }
    EXPECT_EQ(renderer.textures().textureCount(), before + 1);
  }
  const size_t held = renderer.textures().textureCount();
  for (int frame = 0; frame < 8; ++frame) {
    sky->color = {0.3f + 0.05f * static_cast<float>(frame), 0.6f, 0.9f, 1};
    Draw();
  }
  EXPECT_EQ(renderer.textures().textureCount(), held);
}

// A baked texture is never handed out as the nearest size of the plain sprite (over the raster budget).
TEST_F(RenderTest, ABakedTintIsNoStandInForThePlainSprite) {
  engine::TextureCache& cache = renderer.textures();
  const SDL_Color tint{128, 255, 64, 255};
  cache.NextFrame();
  EXPECT_EQ(cache.GetTinted("Sprites/Split", {512, 512}, tint), nullptr);  // first asked for: not yet
  cache.NextFrame();
  SDL_Texture* baked = cache.GetTinted("Sprites/Split", {512, 512}, tint);
  ASSERT_NE(baked, nullptr);
  EXPECT_EQ(cache.GetTinted("Sprites/Split", {512, 512}, tint), baked);
  cache.NextFrame();
  cache.rasterBudget = 0;
  SDL_Texture* plain = cache.Get("Sprites/Split", {500, 500});
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain, baked);
}

TEST_F(RenderTest, TiledRepeatsTheSpriteAtItsOwnSizeAndCutsTheLastTile) {
  auto* tiled = Sprite("Sprites/Split", {0, 0});
  tiled->drawMode = engine::SpriteDrawMode::Tiled;
  tiled->size = {2.5f, 1};  // x from -1.25: tiles at -1.25, -0.25 and a half tile at 0.75
  Draw();
  const struct {
    float x;
    glm::u8vec4 want;
  } cases[] = {{-1.0f, kRed}, {-0.5f, kBlue}, {0.0f, kRed}, {0.5f, kBlue}, {1.0f, kRed}};
  for (const auto& c : cases) EXPECT_TRUE(Near(At({c.x, 0}), c.want)) << c.x << " " << Describe(At({c.x, 0}));
  EXPECT_FALSE(Near(At({1.3f, 0}), kRed));
  EXPECT_FALSE(Near(At({1.3f, 0}), kBlue));
}

TEST_F(RenderTest, AMissingSpriteLogsItsPathOnceAndDrawsAMagentaBox) {
  engine::LogCapture log;
  Sprite("Sprites/Nowhere", {1, 1});
  Draw();
  Draw();
  EXPECT_EQ(log.Count("Sprites/Nowhere"), 1u) << log.Joined();
  EXPECT_TRUE(Near(At({1, 1}), kMagenta)) << Describe(At({1, 1}));
  EXPECT_EQ(renderer.stats().placeholders, 1);

  // A file that is not SVG is refused the same way.
  assets.Write("Resources/Sprites/Broken.svg", "this is not <svg");
  Sprite("Sprites/Broken", {-1, -1});
  Draw();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Sprites/Broken")) << log.Joined();
  EXPECT_TRUE(Near(At({-1, -1}), kMagenta));
}

TEST_F(RenderTest, OutlandishSizesFromDataDrawOrAreSkippedWithoutHarm) {
  const glm::vec2 sizes[] = {{1e9f, 1e9f}, {-3, 2}, {NAN, 1}, {INFINITY, 1}, {0, 0}, {1e-9f, 1e-9f}};
  for (glm::vec2 size : sizes) {
    for (auto mode : {engine::SpriteDrawMode::Sliced, engine::SpriteDrawMode::Tiled}) {
      auto* s = Sprite("Sprites/Red", {0, 0});
      s->drawMode = mode;
      s->size = size;
      Draw();
      world.DestroyImmediate(&s->gameObject());
    }
  }
  auto* huge = Sprite("Sprites/Red", {0, 0});
  huge->transform().SetLocalScale({1e8f, 1e8f, 1});
  Draw();
  EXPECT_TRUE(Near(At({1, 1}), kRed));  // a sprite larger than the screen covers it
}

TEST_F(RenderTest, EachSpriteIsRasterisedOncePerOnScreenSize) {
  Sprite("Sprites/Split", {-1, 0});
  Sprite("Sprites/Split", {1, 0});
  Draw();
  const size_t first = renderer.textures().rasterisations();
  EXPECT_EQ(first, 1u);
  for (int i = 0; i < 5; ++i) Draw();
  EXPECT_EQ(renderer.textures().rasterisations(), first);
  camera->SetOrthographicSize(2.5f);  // twice the size on screen
  Draw();
  EXPECT_EQ(renderer.textures().rasterisations(), first + 1);
}

TEST_F(RenderTest, AZoomRasterisesAFewSpritesAFrameAndScalesTheRestMeanwhile) {
  const int n = engine::TextureCache::kRasterBudget * 3;
  for (int i = 0; i < n; ++i) {
    assets.Write("Resources/Sprites/S" + std::to_string(i) + ".svg", test_support::SplitSvg(128, 128, "#ff0000", "#f00000"));
    Sprite("Sprites/S" + std::to_string(i), {-2.5f + 0.25f * static_cast<float>(i % 20), 0});
  }
  Draw();  // nothing to stand in yet: every sprite is rasterised
  const size_t before = renderer.textures().rasterisations();
  EXPECT_EQ(before, static_cast<size_t>(n));
  camera->SetOrthographicSize(4.5f);
  Draw();
  EXPECT_EQ(renderer.textures().rasterisations(), before + engine::TextureCache::kRasterBudget);
  EXPECT_TRUE(Near(At({-2.5f, 0}), kRed));
  EXPECT_TRUE(Near(At({-2.5f + 0.25f * (n - 1), 0}), kRed));  // drawn from the older, scaled raster
  EXPECT_EQ(renderer.stats().placeholders, 0);
  Draw();
  Draw();
  EXPECT_EQ(renderer.textures().rasterisations(), before + n);  // caught up
  Draw();
  EXPECT_EQ(renderer.textures().rasterisations(), before + n);
}

TEST_F(RenderTest, OverTheBudgetASpriteStandsInWithARasterThatCoversItsSize) {
  // A copy shrunk to a speck (a slot shrinking away) and a large one: later, over the budget, a small
  // size between them is drawn from the large raster scaled down, not from the speck scaled up.
  auto* speck = Sprite("Sprites/Split", {-1, 0});
  speck->transform().SetLocalScale({3.0f / 128, 3.0f / 128, 1});  // 3 pixels: red, a blend, blue
  auto* large = Sprite("Sprites/Split", {1, 0});
  large->transform().SetLocalScale({3, 3, 1});
  Draw();
  for (int i = 0; i < engine::TextureCache::kRasterBudget; ++i) {
    assets.Write("Resources/Sprites/Filler" + std::to_string(i) + ".svg", test_support::SplitSvg(128, 128, "#00ff00", "#00f000"));
    Sprite("Sprites/Filler" + std::to_string(i), {-2.5f + 0.3f * static_cast<float>(i), 3});
  }
  auto* small = Sprite("Sprites/Split", {0, -3});
  const float scale = 24.0f / 128;  // 24 pixels: nearer the speck by area than the large one
  small->transform().SetLocalScale({scale, scale, 1});
  const size_t before = renderer.textures().rasterisations();
  Draw();
  ASSERT_EQ(renderer.textures().rasterisations(), before + engine::TextureCache::kRasterBudget);
  const float off = 0.15f * scale;  // inside each half, where a blown-up speck shows its blend
  EXPECT_TRUE(Near(At({-off, -3}), kRed)) << Describe(At({-off, -3}));
  EXPECT_TRUE(Near(At({off, -3}), kBlue)) << Describe(At({off, -3}));
}

TEST_F(RenderTest, AOneShotCaptureLiftsTheBudgetAndRastersEverySpriteAtItsSize) {
  const int n = engine::TextureCache::kRasterBudget * 2;
  for (int i = 0; i < n; ++i) {
    assets.Write("Resources/Sprites/S" + std::to_string(i) + ".svg", test_support::SplitSvg(128, 128, "#ff0000", "#0000ff"));
    Sprite("Sprites/S" + std::to_string(i), {-2.5f + 0.25f * static_cast<float>(i), 0});
  }
  Draw();
  camera->SetOrthographicSize(4.5f);
  renderer.textures().rasterBudget = std::numeric_limits<int>::max();
  const size_t before = renderer.textures().rasterisations();
  Draw();
  EXPECT_EQ(renderer.textures().rasterisations(), before + n);
}

TEST_F(RenderTest, SkeletonPartsFollowTheirBonesPose) {
  assets.Write("Resources/Character/Stick.json", R"({
    "bones": [ { "name": "root" },
               { "name": "arm", "parent": "root", "position": [0, 0], "part": { "sprite": "Sprites/Red", "size": [0.2, 2] } } ],
    "animations": { "point": { "duration": 1, "bones": { "arm": [ { "time": 0, "rotation": -90 } ] } } } })");
  auto* obj = world.CreateObject("Stick");
  auto* skel = obj->AddComponent<engine::SkeletonAnimation>();
  skel->skeletonDataAsset = "Character/Stick";
  skel->Awake();
  ASSERT_TRUE(skel->skeletonData());
  Draw();
  // The set-up pose: the part stands on its bone's origin and reaches up two units.
  EXPECT_TRUE(Near(At({0, 1.5f}), kRed));
  EXPECT_FALSE(Near(At({0, -0.5f}), kRed));
  skel->state().SetAnimation(0, "point", true);
  Draw();
  // Turned by -90 degrees: it now reaches along +x.
  EXPECT_TRUE(Near(At({1.5f, 0}), kRed));
  EXPECT_FALSE(Near(At({0, 1.5f}), kRed));
  skel->SetColor({1, 1, 1, 0});
  Draw();
  EXPECT_FALSE(Near(At({1.5f, 0}), kRed));
}

TEST_F(RenderTest, ParticlesAndLinesDrawInWorldSpace) {
  auto* obj = world.CreateObject("Fx");
  obj->transform().SetPosition({-1, 1, 0});
  auto* fx = obj->AddComponent<engine::ParticleSystem>();
  fx->burstCount = 1;
  fx->startSpeed = {0, 0};
  fx->spinRange = {0, 0};
  fx->startColors = {{0, 0, 1, 1}};
  fx->endColor = {1, 1, 1, 1};
  fx->startSize = fx->endSize = 0.5f;
  fx->lifetime = {10, 10};
  fx->Play();
  auto* line = world.CreateObject("Rope")->AddComponent<engine::LineRenderer>();
  line->color = {0, 1, 0, 1};
  line->startWidth = line->endWidth = 0.2f;
  line->SetPositionCount(2);
  line->SetPosition(0, {0, -2, 0});
  line->SetPosition(1, {2, -2, 0});
  Draw();
  EXPECT_TRUE(Near(At({-1, 1}), kBlue)) << Describe(At({-1, 1}));
  EXPECT_TRUE(Near(At({1, -2}), kGreen)) << Describe(At({1, -2}));
  EXPECT_FALSE(Near(At({1, -2.2f}), kGreen));
  // A half-transparent line over a sprite lets it show through.
  Sprite("Sprites/Red", {1, -2});
  line->color = {0, 1, 0, 0.5f};
  line->sortingOrder = 1;
  Draw();
  EXPECT_TRUE(Near(At({1, -2}), {128, 128, 0, 255}, 8)) << Describe(At({1, -2}));
}

TEST(SvgSize, ReadsTheViewBoxElseWidthAndHeight) {
  struct Case {
    const char* text;
    bool ok;
    glm::vec2 size;
  };
  const Case cases[] = {
      {R"(<svg viewBox="0 0 256 26"/>)", true, {256, 26}},
      {R"(<svg viewBox="10,10,64,32" width="999" height="1"/>)", true, {64, 32}},
      {R"(<svg width="40px" height="20"/>)", true, {40, 20}},
      {R"(<svg viewBox="0 0 0 10"/>)", false, {}},
      {R"(<svg width="10mm" height="5mm"/>)", false, {}},
      {R"(<svg/>)", false, {}},
      {"not xml at all", false, {}},
      {R"(<html viewBox="0 0 1 1"/>)", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = engine::SvgSize(c.text);
    ASSERT_EQ(got.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*got, c.size);
    }
  }
}

}  // namespace

namespace {

TEST_F(RenderTest, OverlayTextUsesTheFontFontconfigFinds) {
  ASSERT_FALSE(engine::FindFontFile("DejaVu Sans", "Bold").empty()) << "fonts-dejavu-core is a listed package";
  EXPECT_TRUE(engine::FindFontFile("No Such Family Anywhere", "Bold").empty());
  renderer.clearColor = {0, 0, 0, 1};
  renderer.overlay.push_back({"Level 12", {360, 600}, 48, {1, 1, 1, 1}, true});
  Draw();
  // White glyphs with a dark outline, centred on x 360, from y 600 down.
  EXPECT_GT(Coverage(canvas, {260, 600}, {460, 660}, {255, 255, 255, 255}, 40), 0.05f);
  EXPECT_LT(Coverage(canvas, {0, 600}, {200, 660}, {255, 255, 255, 255}, 40), 0.001f);
}

TEST(FontCache, AMissingFontLogsOnceAndDrawsNothing) {
  engine::LogCapture log;
  engine::SoftwareCanvas canvas(64, 64);
  engine::FontCache fonts(canvas.renderer(), "No Such Family Anywhere", "Bold");
  int w = 0, h = 0;
  EXPECT_EQ(fonts.Text("hello", 20, &w, &h), nullptr);
  EXPECT_EQ(fonts.Text("again", 20, &w, &h), nullptr);
  EXPECT_EQ(log.Count("No Such Family Anywhere"), 1u) << log.Joined();
}

}  // namespace

namespace {

// The quad path UI images take: a large upright textured quad on a large software canvas.
TEST(LargeQuad, AnUprightTexturedQuadKeepsItsPictureWholeAtAnySize) {
  test_support::TempAssets assets;
  // Four quadrants, so a part of the picture drawn out of place shows as the wrong colour.
  assets.Write("Resources/Sprites/Quads.svg",
               "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 128 128\">"
               "<rect width=\"64\" height=\"64\" fill=\"#ff0000\"/><rect x=\"64\" width=\"64\" height=\"64\" fill=\"#0000ff\"/>"
               "<rect y=\"64\" width=\"64\" height=\"64\" fill=\"#00ff00\"/><rect x=\"64\" y=\"64\" width=\"64\" height=\"64\" "
               "fill=\"#ffff00\"/></svg>");
  const struct {
    glm::ivec2 canvas;
    glm::vec2 lo, hi;
  } cases[] = {{{720, 1280}, {60, 300}, {660, 900}}, {{1080, 2400}, {90, 800}, {990, 1700}},
               {{1440, 3200}, {40, 200}, {1400, 3000}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.canvas.x) + "x" + std::to_string(c.canvas.y));
    engine::SoftwareCanvas canvas(c.canvas.x, c.canvas.y);
    engine::Renderer renderer(canvas.renderer());
    SDL_SetRenderDrawColor(canvas.renderer(), 0, 0, 0, 255);
    SDL_RenderClear(canvas.renderer());
    const glm::vec2 size = c.hi - c.lo;
    SDL_Texture* tex = renderer.textures().Get("Sprites/Quads", size);
    ASSERT_NE(tex, nullptr);
    // Bottom-left, bottom-right, top-right, top-left in target pixels (y down).
    const glm::vec2 corners[4] = {{c.lo.x, c.hi.y}, {c.hi.x, c.hi.y}, {c.hi.x, c.lo.y}, {c.lo.x, c.lo.y}};
    renderer.DrawQuad(tex, corners, {0, 0}, {1, 1}, {1, 1, 1, 1});
    const glm::u8vec4 want[2][2] = {{{255, 0, 0, 255}, {0, 0, 255, 255}}, {{0, 255, 0, 255}, {255, 255, 0, 255}}};
    int wrong = 0;
    // Every pixel more than two pixels from a quadrant edge, on a coarse lattice.
    for (float y = c.lo.y + 3; y < c.hi.y - 3; y += 7)
      for (float x = c.lo.x + 3; x < c.hi.x - 3; x += 7) {
        const glm::vec2 f = (glm::vec2(x, y) - c.lo) / size;
        if (std::abs(f.x - 0.5f) * size.x < 3 || std::abs(f.y - 0.5f) * size.y < 3) continue;
        if (!Near(canvas.PixelAt(static_cast<int>(x), static_cast<int>(y)), want[f.y > 0.5f][f.x > 0.5f], 40)) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A scaled copy reaching past the target is scaled by the renderer only where it shows; every pixel
// must come out as SDL's own copy of the same texture draws it (through its whole-size temporary).
TEST(ScaledCopy, PastTheTargetDrawsExactlyWhatSdlDraws) {
  struct Case {
    glm::ivec2 texture;
    SDL_Rect dst;
    glm::vec2 uv0, uv1;
    glm::vec4 color;
  };
  const Case cases[] = {
      {{64, 48}, {-70, -40, 160, 120}, {0, 0}, {1, 1}, {1, 1, 1, 1}},                    // up, off top-left
      {{300, 200}, {120, 220, 130, 97}, {0, 0}, {1, 1}, {1, 1, 1, 1}},                  // down, off bottom-right
      {{50, 70}, {-33, -51, 271, 407}, {0, 0}, {1, 1}, {200 / 255.0f, 0.4f, 0.2f, 0.5f}},  // off every side, tinted
      {{64, 64}, {-10, 250, 77, 91}, {0.25f, 0.25f}, {0.75f, 0.75f}, {1, 1, 1, 0.8f}},  // part of the texture
      {{40, 30}, {150, -5, 90, 31}, {0, 0}, {1, 1}, {1, 1, 1, 1}},                      // one axis 1:1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.texture.x << "x" << c.texture.y << " to " << c.dst.w << "x" << c.dst.h
                                    << " at " << c.dst.x << "," << c.dst.y);
    // Pixels with every kind of alpha, so blending shows any sample taken from the wrong texel.
    std::vector<uint32_t> pixels(static_cast<size_t>(c.texture.x) * c.texture.y);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u) ^ static_cast<uint32_t>(i << 7);
    engine::SoftwareCanvas ours(200, 300), sdls(200, 300);
    ASSERT_TRUE(ours.ok() && sdls.ok());
    auto texture = [&](SDL_Renderer* r) {
      SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, c.texture.x, c.texture.y);
      SDL_UpdateTexture(t, nullptr, pixels.data(), c.texture.x * 4);
      SDL_SetRenderDrawColor(r, 30, 60, 90, 255);
      SDL_RenderClear(r);
      return t;
    };
    SDL_Texture* mine = texture(ours.renderer());
    SDL_Texture* theirs = texture(sdls.renderer());
    ASSERT_TRUE(mine && theirs);
    engine::Renderer renderer(ours.renderer());
    const float x0 = static_cast<float>(c.dst.x), y0 = static_cast<float>(c.dst.y);
    const float x1 = x0 + static_cast<float>(c.dst.w), y1 = y0 + static_cast<float>(c.dst.h);
    const glm::vec2 corners[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    renderer.DrawQuad(mine, corners, c.uv0, c.uv1, c.color);
    const SDL_Rect src{static_cast<int>(c.uv0.x * c.texture.x), static_cast<int>(c.uv0.y * c.texture.y),
                       static_cast<int>((c.uv1.x - c.uv0.x) * c.texture.x), static_cast<int>((c.uv1.y - c.uv0.y) * c.texture.y)};
    SDL_SetTextureBlendMode(theirs, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(theirs, static_cast<Uint8>(std::lround(c.color.r * 255)), static_cast<Uint8>(std::lround(c.color.g * 255)),
                           static_cast<Uint8>(std::lround(c.color.b * 255)));
    SDL_SetTextureAlphaMod(theirs, static_cast<Uint8>(std::lround(c.color.a * 255)));
    SDL_RenderCopy(sdls.renderer(), theirs, &src, &c.dst);
    SDL_RenderPresent(ours.renderer());
    SDL_RenderPresent(sdls.renderer());
    int wrong = 0, drawn = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 200; ++x) {
        wrong += ours.PixelAt(x, y) != sdls.PixelAt(x, y);
        drawn += sdls.PixelAt(x, y) != glm::u8vec4(30, 60, 90, 255);
      }
    EXPECT_GT(drawn, 1000);  // the copy shows at all
    EXPECT_EQ(wrong, 0);
    SDL_DestroyTexture(mine);
    SDL_DestroyTexture(theirs);
  }
}

}  // namespace
