// The orthographic camera's screen, viewport and world conversions, and which camera is the main one.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"

using engine::Camera;
using engine::Screen;

namespace {
struct ScreenSize {
  ScreenSize(int w, int h) { Screen::SetSize(w, h); }
  ~ScreenSize() { Screen::ResetSize(); }
};
}  // namespace

TEST(Camera, ConvertsScreenPixelsToTheWorldAroundItsPosition) {
  engine::World w;
  auto* obj = w.CreateObject("Cam");
  obj->transform().SetPosition({3, -2, -10});
  Camera* cam = obj->AddComponent<Camera>();
  cam->SetOrthographicSize(4);

  struct Case {
    int width, height;
    glm::vec3 screen;
    glm::vec3 world;
  };
  // Portrait 720 x 1280: the view is 4.5 wide and 8 high; landscape 1280 x 720: 14.2 by 8.
  const Case cases[] = {
      {720, 1280, {360, 640, 10}, {3, -2, 0}},
      {720, 1280, {0, 0, 10}, {3 - 2.25f, -6, 0}},
      {720, 1280, {720, 1280, 0}, {3 + 2.25f, 2, -10}},
      {720, 1280, {180, 960, 10}, {3 - 1.125f, 0, 0}},
      {1280, 720, {1280, 0, 10}, {3 + 4 * 1280.0f / 720, -6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ScreenSize size(c.width, c.height);
    const glm::vec3 world = cam->ScreenToWorldPoint(c.screen);
    EXPECT_NEAR(glm::distance(world, c.world), 0, 1e-4);
    EXPECT_NEAR(glm::distance(cam->WorldToScreenPoint(world), c.screen), 0, 1e-2);
    const glm::vec3 vp = cam->ScreenToViewportPoint(c.screen);
    EXPECT_NEAR(vp.x, c.screen.x / c.width, 1e-6);
    EXPECT_NEAR(vp.y, c.screen.y / c.height, 1e-6);
  }
  EXPECT_NEAR(cam->viewSize().x, 4.5f, 1e-5);  // back at the default portrait screen
}

TEST(Camera, MainIsTheTaggedActiveCameraElseTheFirstAndBadSizesAreRefused) {
  engine::World w;
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = w.CreateObject("First")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), first);
  auto* taggedObj = w.CreateObject("Tagged");
  taggedObj->SetTag("MainCamera");
  Camera* tagged = taggedObj->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), tagged);
  taggedObj->SetActive(false);
  EXPECT_EQ(Camera::main(), first);

  engine::LogCapture log;
  for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) first->SetOrthographicSize(bad);
  EXPECT_EQ(first->orthographicSize(), Camera::kDefaultOrthographicSize);
  Screen::SetSize(0, 1280);
  Screen::SetSize(720, 1 << 20);
  EXPECT_EQ(Screen::width(), Screen::kDefaultWidth);
  EXPECT_EQ(Screen::height(), Screen::kDefaultHeight);
  EXPECT_EQ(log.entries().size(), 6u);
}

namespace {
// Asks for the main camera as its object is switched off or destroyed.
struct MainCameraProbe : engine::Behaviour {
  static inline Camera* seen = nullptr;
  void OnDisable() override { seen = Camera::main(); }
};
SPANFOLK_REGISTER_COMPONENT(MainCameraProbe);
}  // namespace

TEST(Camera, MainIsNoCameraThatIsOffOrBeingDestroyed) {
  engine::World w;
  auto* obj = w.CreateObject("Cam");
  Camera* cam = obj->AddComponent<Camera>();
  w.CreateObject("Probe", &obj->transform())->AddComponent<MainCameraProbe>();
  EXPECT_EQ(Camera::main(), cam);
  cam->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  cam->SetEnabled(true);
  EXPECT_EQ(Camera::main(), cam);
  // Switched off with its object: the probe below sees it already off.
  MainCameraProbe::seen = cam;
  obj->SetActive(false);
  EXPECT_EQ(MainCameraProbe::seen, nullptr);
  obj->SetActive(true);
  EXPECT_EQ(Camera::main(), cam);
  // Destroyed with its object: from the moment the destroy starts, no query finds it.
  MainCameraProbe::seen = cam;
  engine::Destroy(obj);
  w.Step(0.02f);
  EXPECT_EQ(MainCameraProbe::seen, nullptr);
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* next = w.CreateObject("Next")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), next);
}
