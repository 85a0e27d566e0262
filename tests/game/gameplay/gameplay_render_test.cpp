// The gameplay scene as a player sees it, drawn by the software renderer: level 1 at load shows its
// banks, grid and hero; the background takes the level's tint and fills the view. The real scene and
// level files are used with flat single-colour sprites, so the checks do not depend on the art.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/asset_store.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/html_color.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/render/sprite_renderer.h"
#include "game/gameplay/back_ground.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/grid_drawer.h"
#include "game/home/data_manager.h"
#include "support/render_fixture.h"
#include "test_support.h"

namespace fs = std::filesystem;
using test_support::Coverage;
using test_support::Describe;
using test_support::Near;

namespace {

const glm::u8vec4 kSky{64, 128, 255, 255}, kBank{0, 192, 0, 255}, kEarth{128, 64, 0, 255}, kBed{96, 96, 96, 255};
const glm::u8vec4 kWater{0, 0, 160, 255}, kDeep{0, 0, 96, 255};
const glm::u8vec4 kHero{255, 0, 0, 255}, kLine{255, 255, 255, 255};

// The shipped assets with every sprite replaced by a flat colour.
class FlatArt {
 public:
  FlatArt() : dir_("flat-art") {
    const fs::path real = SPANFOLK_ASSET_DIR;
    for (const auto& e : fs::directory_iterator(real))
      if (e.path().filename() != "Resources") fs::create_directory_symlink(e.path(), dir_.path() / e.path().filename());
    fs::create_directories(dir_.path() / "Resources");
    for (const auto& e : fs::directory_iterator(real / "Resources")) {
      const auto name = e.path().filename();
      if (name == "Sprites") continue;
      if (name == "Image") {
        fs::create_directories(dir_.path() / "Resources/Image");
        for (const auto& f : fs::directory_iterator(e.path()))
          if (f.path().extension() == ".json")
            fs::create_symlink(f.path(), dir_.path() / "Resources/Image" / f.path().filename());
        continue;
      }
      if (e.is_directory()) fs::create_directory_symlink(e.path(), dir_.path() / "Resources" / name);
      else fs::create_symlink(e.path(), dir_.path() / "Resources" / name);
    }
    using test_support::FlatSvg;
    Svg("Sprites/Background", FlatSvg(128, 228, "#4080ff"));
    // The wash and the clouds over the sky: nothing, so the sky shows its one colour.
    for (const char* clear : {"Sprites/SkyTint", "Sprites/SkyClouds"})
      Svg(clear, "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 128 228\"></svg>");
    Svg("Sprites/Bank", FlatSvg(128, 128, "#00c000"));
    Svg("Sprites/BankFill", FlatSvg(128, 128, "#804000"));
    Svg("Sprites/BankSide", FlatSvg(20, 128, "#804000"));
    Svg("Sprites/BankSideTop", FlatSvg(20, 128, "#00c000"));
    Svg("Sprites/Ground", FlatSvg(128, 128, "#606060"));
    Svg("Sprites/Water", FlatSvg(128, 128, "#0000a0"));
    Svg("Sprites/WaterDeep", FlatSvg(128, 128, "#000060"));
    for (const char* part : {"Head", "Body", "Arm", "Leg"}) Svg(std::string("Sprites/Hero/") + part, FlatSvg(64, 64, "#ff0000"));
    Svg("Sprites/DotLineHorizontal", FlatSvg(128, 8, "#ffffff"));
    Svg("Sprites/DotLineVertical", FlatSvg(8, 128, "#ffffff"));
    Svg("Sprites/Anchor", FlatSvg(48, 48, "#202020"));
    Svg("Sprites/Transition", FlatSvg(128, 128, "#000000"));
    engine::AssetStore::SetRoot(dir_.path());
  }
  ~FlatArt() { engine::AssetStore::SetRoot({}); }
  void Svg(const std::string& path, const std::string& text) { dir_.Write("Resources/" + path + ".svg", text); }

 private:
  test_support::TempDir dir_;
};

class GameplayRender : public ::testing::Test {
 protected:
  // Loads `level` as the headless player does and runs `seconds` of game time.
  void Load(int level, float seconds) {
    std::string error;
    ASSERT_TRUE(player.Begin(level, error)) << error;
    while (world.time().time < seconds) player.Frame();
  }
  glm::u8vec4 At(glm::vec2 p) {
    const glm::vec3 s = engine::Camera::main()->WorldToScreenPoint({p, 0});
    return canvas.PixelAt(static_cast<int>(s.x), canvas.height() - 1 - static_cast<int>(s.y));
  }
  glm::ivec2 Pixel(glm::vec2 p) {
    const glm::vec3 s = engine::Camera::main()->WorldToScreenPoint({p, 0});
    return {static_cast<int>(s.x), canvas.height() - 1 - static_cast<int>(s.y)};
  }

  test_support::TempDataFolder data;
  FlatArt art;
  engine::World world{std::make_unique<engine::ManualClock>()};
  Spanfolk::Gameplay::Development::HeadlessPlayer player{world};
  engine::SoftwareCanvas canvas{720, 1280};
  engine::Renderer renderer{canvas.renderer()};
};

TEST_F(GameplayRender, LevelOneAtLoadShowsBanksGridHeroAndSky) {
  Load(1, 1.0f);  // the opening fade is over
  // The world's art only: the gameplay canvases draw over the bottom of the view.
  for (auto* c : world.FindObjectsOfType<engine::Canvas>()) c->gameObject().SetActive(false);
  renderer.Draw(world);
  auto* stage = Spanfolk::Gameplay::GameplayController::Instance->currentBridgeController();
  ASSERT_TRUE(stage && stage->grid);
  const glm::vec2 grid = stage->grid->startPos;  // bottom-left of the 2 × 1 grid; the road runs along its bottom edge

  // Banks either side of the gap with their grass row level with the road, earth under them; water
  // in the gap with its bed below; sky above.
  const struct {
    glm::vec2 at;
    glm::u8vec4 want;
  } regions[] = {{{grid.x - 1.5f, grid.y - 0.5f}, kBank}, {{grid.x + 3.5f, grid.y - 0.5f}, kBank},
                 {{grid.x - 1.5f, grid.y - 4}, kEarth},   {{grid.x + 3.5f, grid.y - 9}, kEarth},
                 {{grid.x + 1, grid.y - 2.1f}, kWater},   {{grid.x + 1, grid.y - 4}, kDeep},
                 {{grid.x + 1, grid.y - 8}, kBed},        {{grid.x + 1, grid.y + 5}, kSky},
                 {{grid.x - 1.5f, grid.y + 0.5f}, kSky}};
  for (const auto& r : regions)
    EXPECT_TRUE(Near(At(r.at), r.want)) << r.at.x - grid.x << ", " << r.at.y - grid.y << ": " << Describe(At(r.at));

  // The grid's dotted lines: its top edge and its middle upright are drawn, the cell beside them is sky.
  const glm::ivec2 l = Pixel({grid.x + 0.2f, grid.y + 1}), r = Pixel({grid.x + 1.8f, grid.y + 1});
  EXPECT_GT(Coverage(canvas, {l.x, l.y - 2}, {r.x, l.y + 3}, kLine), 0.3f);
  const glm::ivec2 t = Pixel({grid.x + 2, grid.y + 0.9f}), b = Pixel({grid.x + 2, grid.y + 0.2f});
  EXPECT_GT(Coverage(canvas, {t.x - 2, t.y}, {t.x + 3, b.y}, kLine), 0.3f);
  EXPECT_TRUE(Near(At({grid.x + 1, grid.y + 0.5f}), kSky));

  // The hero stands on the left bank: his parts fill a box about 0.5 wide and 1.5 high above his feet.
  auto* hero = Spanfolk::Gameplay::Character::CharacterController::Instance.get();
  ASSERT_TRUE(hero);
  const glm::vec2 feet(hero->transform().position());
  EXPECT_LT(feet.x, grid.x);
  const glm::ivec2 top = Pixel(feet + glm::vec2(-0.25f, 1.6f)), bottom = Pixel(feet + glm::vec2(0.25f, 0.1f));
  EXPECT_GT(Coverage(canvas, top, bottom, kHero), 0.4f);
  EXPECT_TRUE(Near(At(feet + glm::vec2(0, 2.5f)), kSky));
}

TEST_F(GameplayRender, TheBackgroundTakesTheLevelsTintAndFillsTheView) {
  const struct {
    int level;
    glm::vec4 tint;
  } cases[] = {{1, {1, 1, 1, 1}}, {2, {0xEA / 255.0f, 0x67 / 255.0f, 0xD7 / 255.0f, 1}},
               {3, {0xB5 / 255.0f, 0xDE / 255.0f, 0x40 / 255.0f, 1}}, {4, {0xF3 / 255.0f, 0x67 / 255.0f, 0x80 / 255.0f, 1}},
               {5, {1, 1, 1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    engine::World w(std::make_unique<engine::ManualClock>());
    Spanfolk::Gameplay::Development::HeadlessPlayer p(w);
    std::string error;
    ASSERT_TRUE(p.Begin(c.level, error)) << error;
    for (int i = 0; i < 5; ++i) p.Frame();
    auto* bg = w.FindObjectOfType<Spanfolk::Gameplay::BackGround>();
    ASSERT_TRUE(bg && bg->spriteRenderer);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(bg->spriteRenderer->color[i], c.tint[i], 1e-3f);
    const glm::vec2 view = engine::Camera::main()->viewSize();
    EXPECT_EQ(bg->spriteRenderer->size, view);
    w.Quit();
  }
}

TEST(HtmlColor, ParsesHexForms) {
  const struct {
    const char* text;
    bool ok;
    glm::vec4 want;
  } cases[] = {
      {"#FFFFFF", true, {1, 1, 1, 1}},   {"#ea67d7", true, {0xEA / 255.0f, 0x67 / 255.0f, 0xD7 / 255.0f, 1}},
      {"#F00", true, {1, 0, 0, 1}},      {"#00FF0080", true, {0, 1, 0, 128 / 255.0f}},
      {"red", true, {1, 0, 0, 1}},       {"#GGGGGG", false, {}},
      {"#12345", false, {}},             {"FFFFFF", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    glm::vec4 got{-1};
    ASSERT_EQ(engine::ParseHtmlColor(c.text, got), c.ok);
    if (c.ok) {
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-3f);
    }
  }
}

TEST(BackGroundTint, AColourThatDoesNotParseLeavesTheSpriteClear) {
  test_support::TempDataFolder data;
  engine::World w(std::make_unique<engine::ManualClock>());
  Spanfolk::Home::GameManager::DataManager::SetCurrentLevel(2);
  auto* obj = w.CreateObject("Background");
  auto* sprite = obj->AddComponent<engine::SpriteRenderer>();
  auto* bg = obj->AddComponent<Spanfolk::Gameplay::BackGround>();
  bg->bgColor = {"#FFFFFF", "not a colour", "#B5DE40", "#F36780"};
  bg->IniColor();
  EXPECT_EQ(sprite->color, glm::vec4(0));
}

}  // namespace
