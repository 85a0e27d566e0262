// The gameplay scene's own art as a player sees it, through the software renderer: ground and water
// reach the bottom of any screen shape, the hero, pieces, balloon, ribbon and alligator stand apart
// from every level's sky, and a balloon's string runs under the balloon; and, as loaded, no stage's
// bank covers a grid and no water hides an alligator's bite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/asset_store.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "game/gameplay/back_ground.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/balloon.h"
#include "game/gameplay/character/alligator.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/gameplay_controller.h"
#include "support/render_fixture.h"
#include "test_support.h"

namespace {

using Spanfolk::Gameplay::Development::HeadlessPlayer;
using test_support::Describe;

// A screen of `size` for one test; the default one afterwards.
struct ScreenOf {
  explicit ScreenOf(glm::ivec2 size) { engine::Screen::SetSize(size.x, size.y); }
  ~ScreenOf() { engine::Screen::ResetSize(); }
};

// Loads `level` in `world` as the headless player does and runs a second, so the opening glide is over.
void Load(engine::World& world, HeadlessPlayer& player, int level) {
  std::string error;
  ASSERT_TRUE(player.Begin(level, error)) << error;
  while (world.time().time < 1.0) player.Frame();
}

void HideCanvases(engine::World& world) {
  for (auto* c : world.FindObjectsOfType<engine::Canvas>()) c->gameObject().SetActive(false);
}

TEST(GameplayArt, GroundAndWaterReachTheBottomOfEveryScreenShape) {
  test_support::TempDataFolder data;
  const glm::ivec2 sizes[] = {{720, 1280}, {720, 1600}, {1080, 2400}, {600, 1500}, {1280, 720}};
  for (int level : {1, 6, 7, 10}) {
    for (glm::ivec2 size : sizes) {
      SCOPED_TRACE("level " + std::to_string(level) + " at " + std::to_string(size.x) + "x" + std::to_string(size.y));
      ScreenOf screen(size);
      engine::World world(std::make_unique<engine::ManualClock>());
      HeadlessPlayer player(world);
      Load(world, player, level);
      HideCanvases(world);
      // No sky either: what the ground and water art leave uncovered shows the clear colour.
      if (auto* bg = world.FindObjectOfType<Spanfolk::Gameplay::BackGround>()) bg->gameObject().SetActive(false);
      engine::SoftwareCanvas canvas(size.x, size.y);
      engine::Renderer renderer(canvas.renderer());
      renderer.clearColor = {1, 0, 1, 1};
      renderer.Draw(world);
      int holes = 0;
      for (int y = size.y - 4; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
          if (test_support::Near(canvas.PixelAt(x, y), {255, 0, 255, 255}, 2)) ++holes;
      EXPECT_EQ(holes, 0);
      world.Quit();
    }
  }
}

// ---- colour distance ----

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

glm::dvec3 LinearRgb(glm::u8vec4 c) { return {Linear(c.r / 255.0), Linear(c.g / 255.0), Linear(c.b / 255.0)}; }

// Relative luminance and the contrast ratio of two colours (1 to 21).
double Luminance(glm::u8vec4 c) {
  const glm::dvec3 l = LinearRgb(c);
  return 0.2126 * l.r + 0.7152 * l.g + 0.0722 * l.b;
}
double Contrast(glm::u8vec4 a, glm::u8vec4 b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// CIE L*a*b* (D65) and the distance of two colours in it.
glm::dvec3 Lab(glm::u8vec4 c) {
  const glm::dvec3 l = LinearRgb(c);
  const double x = (0.4124 * l.r + 0.3576 * l.g + 0.1805 * l.b) / 0.95047;
  const double y = 0.2126 * l.r + 0.7152 * l.g + 0.0722 * l.b;
  const double z = (0.0193 * l.r + 0.1192 * l.g + 0.9505 * l.b) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}
double DeltaE(glm::u8vec4 a, glm::u8vec4 b) { return glm::distance(Lab(a), Lab(b)); }

glm::u8vec4 Hex(const std::string& h) {
  auto byte = [&](int i) { return static_cast<uint8_t>(std::stoi(h.substr(1 + 2 * i, 2), nullptr, 16)); };
  return {byte(0), byte(1), byte(2), 255};
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

TEST(GameplayArt, TheHeroPiecesBalloonRibbonAndAlligatorStandApartFromEverySky) {
  test_support::TempDataFolder data;
  // Each thing's main fill and its outline tone, as its art draws them. An outline needs a luminance
  // contrast of 3 (it draws the shape); a fill that should not melt into the sky needs a colour distance
  // of 30 (CIE L*a*b*). Steel struts are a pale grey by design and read by their outline.
  const struct {
    const char* what;
    const char* sprite;
    const char* fill;
    const char* outline;
    bool fillMustDiffer;
  } things[] = {
      {"hero's shirt", "Sprites/Hero/Body", "#3C8DDE", "#1C4472", true},
      {"road plank", "Sprites/RoadHorizontal", "#D9944F", "#6B3F1F", true},
      {"strut", "Sprites/Strut", "#B4C1CD", "#4E5B68", false},
      {"balloon", "Sprites/BalloonHead", "#E8342C", "#7E1411", true},
      {"ribbon", "Sprites/UI/Banner1", "#E85050", "#6E1F1F", true},
      {"alligator", "Sprites/Alligator/Body", "#5E9E45", "#2F5A22", true},
  };
  for (const auto& t : things) {
    std::ifstream in(engine::AssetStore::Root() / "Resources" / (std::string(t.sprite) + ".svg"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string svg = Upper(text.str());
    EXPECT_NE(svg.find(t.fill), std::string::npos) << t.sprite << " no longer draws " << t.fill;
    EXPECT_NE(svg.find(t.outline), std::string::npos) << t.sprite << " no longer draws " << t.outline;
  }
  // Levels 1 to 4 take the four tints over the pale sky, levels 31 to 34 over the fourth arc's.
  for (int level : {1, 2, 3, 4, 31, 32, 33, 34}) {
    SCOPED_TRACE("level " + std::to_string(level));
    engine::World world(std::make_unique<engine::ManualClock>());
    HeadlessPlayer player(world);
    Load(world, player, level);
    HideCanvases(world);
    // The sky alone: everything but the camera and its background.
    auto* bg = world.FindObjectOfType<Spanfolk::Gameplay::BackGround>();
    ASSERT_TRUE(bg);
    engine::Transform* camera = bg->transform().parent();
    ASSERT_TRUE(camera);
    for (auto* root : world.RootObjects())
      if (&root->transform() != camera) root->SetActive(false);
    for (auto* child : camera->children())
      if (child != &bg->transform()) child->gameObject().SetActive(false);
    engine::SoftwareCanvas canvas(720, 1280);
    engine::Renderer renderer(canvas.renderer());
    renderer.Draw(world);
    // Over the upper two thirds, where the sky shows above the banks; clouds included.
    double worstOutline[std::size(things)], worstFill[std::size(things)];
    std::fill(std::begin(worstOutline), std::end(worstOutline), 100.0);
    std::fill(std::begin(worstFill), std::end(worstFill), 1000.0);
    glm::u8vec4 worstSky[std::size(things)]{};
    for (int y = 8; y < 850; y += 16)
      for (int x = 8; x < 720; x += 16) {
        const glm::u8vec4 sky = canvas.PixelAt(x, y);
        for (size_t i = 0; i < std::size(things); ++i) {
          worstOutline[i] = std::min(worstOutline[i], Contrast(Hex(things[i].outline), sky));
          const double d = DeltaE(Hex(things[i].fill), sky);
          if (d < worstFill[i]) worstFill[i] = d, worstSky[i] = sky;
        }
      }
    for (size_t i = 0; i < std::size(things); ++i) {
      EXPECT_GE(worstOutline[i], 3.0) << things[i].what;
      if (things[i].fillMustDiffer) EXPECT_GE(worstFill[i], 30.0) << things[i].what << " on " << Describe(worstSky[i]);
    }
    world.Quit();
  }
}

TEST(GameplayArt, ABalloonsStringRunsUnderTheBalloon) {
  test_support::TempDataFolder data;
  engine::World world(std::make_unique<engine::ManualClock>());
  HeadlessPlayer player(world);
  Load(world, player, 4);
  std::string why;
  auto solution = Spanfolk::Gameplay::Development::ParseSolution(
      R"({"stages":[{"pieces":[{"kind":"ROAD_HORIZONTAL","start":[0,1]},{"kind":"ROAD_HORIZONTAL","start":[2,1]},
        {"kind":"BALLOON","start":[2,1]}]}]})",
      &why);
  ASSERT_TRUE(solution) << why;
  Spanfolk::Gameplay::Development::StageResult result;
  ASSERT_TRUE(player.PlaceStage(0, solution->stages[0], result, why)) << why;
  for (int i = 0; i < 30; ++i) player.Frame();  // the rope settles
  HideCanvases(world);
  engine::SoftwareCanvas canvas(720, 1280);
  engine::Renderer renderer(canvas.renderer());
  renderer.Draw(world);

  auto* balloon = world.FindObjectOfType<Spanfolk::Gameplay::BuildObjects::Balloon>();
  ASSERT_TRUE(balloon);
  engine::Transform* head = balloon->transform().Find("Body/BalloonHead");
  auto* rope = balloon->gameObject().GetComponentInChildren<engine::LineRenderer>();
  ASSERT_TRUE(head && rope && rope->positionCount() > 2);
  // Where the string passes behind the balloon's lower half, the balloon shows.
  const glm::vec2 centre(head->position());
  int behind = 0, covered = 0;
  const auto& pts = rope->positions();
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    for (int k = 0; k < 20; ++k) {
      const glm::vec2 p = glm::mix(glm::vec2(pts[i]), glm::vec2(pts[i + 1]), k / 20.0f);
      const glm::vec2 d = p - centre;
      if (d.y > -0.05f || d.y < -0.3f || std::abs(d.x) > 0.15f) continue;
      ++behind;
      const glm::vec3 s = engine::Camera::main()->WorldToScreenPoint({p, 0});
      const glm::u8vec4 px = canvas.PixelAt(static_cast<int>(s.x), canvas.height() - 1 - static_cast<int>(s.y));
      if (!test_support::Near(px, Hex("#E8342C"), 40)) ++covered;
    }
  EXPECT_GE(behind, 10);
  EXPECT_EQ(covered, 0);
  world.Quit();
}

}  // namespace

// Where a stage's art sits against the other stages of its level, as loaded: a bank drawn past its own
// ground hides the next grid, and water above an alligator's bite hides the bite.
namespace {

struct Box {
  float x0, x1, y0, y1;
  bool Overlaps(const Box& o, float slack) const {
    return std::min(x1, o.x1) - std::max(x0, o.x0) > slack && std::min(y1, o.y1) - std::max(y0, o.y0) > slack;
  }
};

Box BoxOf(const engine::SpriteRenderer& r) {
  const glm::vec3 p = r.transform().position();
  const glm::vec3 s = glm::abs(r.transform().lossyScale());
  return {p.x - 0.5f * r.size.x * s.x, p.x + 0.5f * r.size.x * s.x, p.y - 0.5f * r.size.y * s.y,
          p.y + 0.5f * r.size.y * s.y};
}

bool IsBankGround(const engine::SpriteRenderer& r) {
  const std::string& name = r.gameObject().name();
  const engine::Transform* bank = r.transform().parent();
  return (name == "Top" || name == "Fill") && bank && bank->gameObject().name().rfind("Bank", 0) == 0;
}

}  // namespace

TEST(GameplayArt, NoStagesBankCoversAGridAndEveryAlligatorBitesAboveItsWater) {
  test_support::TempDataFolder data;
  int levels = 0;
  for (int level = 1; std::filesystem::exists(engine::AssetStore::Root() / "Resources" / "Level" /
                                              ("Level" + std::to_string(level) + ".json"));
       ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ++levels;
    engine::World world(std::make_unique<engine::ManualClock>());
    HeadlessPlayer player(world);
    Load(world, player, level);
    auto* gc = Spanfolk::Gameplay::GameplayController::Instance.get();
    ASSERT_TRUE(gc);
    std::vector<Box> grids;
    for (const auto& stage : gc->BridgeStages) {
      ASSERT_TRUE(stage && stage->grid);
      const glm::vec3 o = stage->grid->transform().position();
      grids.push_back({o.x, o.x + static_cast<float>(stage->grid->width), o.y,
                       o.y + static_cast<float>(stage->grid->height)});
    }
    ASSERT_GE(grids.size(), 1u);
    for (size_t i = 0; i < gc->BridgeStages.size(); ++i) {
      const auto& stage = gc->BridgeStages[i];
      for (auto* r : stage->gameObject().GetComponentsInChildren<engine::SpriteRenderer>(true)) {
        if (!IsBankGround(*r)) continue;
        const Box art = BoxOf(*r);
        for (size_t g = 0; g < grids.size(); ++g)
          EXPECT_FALSE(art.Overlaps(grids[g], 0.05f))
              << "stage " << i << "'s " << r->transform().parent()->gameObject().name() << "/" << r->gameObject().name()
              << " spans x " << art.x0 << ".." << art.x1 << " over stage " << g << "'s grid x " << grids[g].x0 << ".."
              << grids[g].x1;
      }
      if (auto* alligator = stage->GetAlligator()) {
        const float mouth = alligator->transform().position().y + Spanfolk::Gameplay::Character::BiteTiming::kMouthHeight;
        bool sawWater = false;
        for (auto* r : stage->gameObject().GetComponentsInChildren<engine::SpriteRenderer>(true)) {
          if (r->gameObject().name() != "Water") continue;
          sawWater = true;
          EXPECT_LT(BoxOf(*r).y1, mouth) << "stage " << i << ": the water's top hides the alligator's bite";
        }
        EXPECT_TRUE(sawWater) << "stage " << i << " has an alligator but no water";
      }
    }
    world.Quit();
  }
  EXPECT_GE(levels, 40);
}
