/*
 * Runs UI code in a World on a manual clock, with the screen fixed at 720 by 1280. A test makes a
 * canvas, hangs rectangles or buttons below it, and then taps. Time moves only when a test steps a
 * frame.
 */
#pragma once
// UI trees built in code for tests: a screen-space canvas with a scaler, rectangles, images, buttons,
// and pointer presses fed through the input system.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "test_support.h"

namespace test_support {

class UiTest : public ::testing::Test {
 public:
  UiTest() { engine::Screen::SetSize(720, 1280); }
  // The screen size is shared outside the fixture, so it is put back for the next test.
  ~UiTest() override { engine::Screen::ResetSize(); }

  // The default reference equals the screen size, so the scale is 720/720 = 1280/1280 = 1 and one
  // canvas unit is one pixel.
  engine::Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0, glm::vec2 reference = {720, 1280},
                             float match = 0) {
    auto* obj = world.CreateObject(name);
    obj->AddComponent<engine::RectTransform>();
    auto* c = obj->AddComponent<engine::Canvas>();
    c->sortingOrder = sortingOrder;
    auto* s = obj->AddComponent<engine::CanvasScaler>();
    s->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = reference;
    s->matchWidthOrHeight = match;
    return c;
  }

  // Both anchors sit at one point, so the rectangle does not stretch with its parent and the size
  // delta is its full size.
  engine::RectTransform* MakeRect(const std::string& name, engine::SceneObject& parent, glm::vec2 anchor, glm::vec2 pivot,
                                  glm::vec2 pos, glm::vec2 size) {
    auto* obj = world.CreateObject(name, &parent.transform());
    auto* rt = obj->AddComponent<engine::RectTransform>();
    rt->SetAnchors(anchor, anchor);
    rt->SetPivot(pivot);
    rt->SetAnchoredPosition(pos);
    rt->SetSizeDelta(size);
    return rt;
  }

  // A button with a flat image, centred at `centre` (canvas units from the bottom-left) — clicks counted.
  engine::Button* MakeButton(const std::string& name, engine::SceneObject& parent, glm::vec2 centre, glm::vec2 size,
                             int* clicks) {
    // With a middle pivot the position is the centre: {100, 50} with size {40, 20} covers x 80 to
    // 120.
    auto* rt = MakeRect(name, parent, {0, 0}, {0.5f, 0.5f}, centre, size);
    rt->gameObject().AddComponent<engine::Image>();
    auto* b = rt->gameObject().AddComponent<engine::Button>();
    // The counter is written through this pointer on each click, so it must outlive the button's
    // use.
    if (clicks) b->onClick.Subscribe(clicks, [clicks] { ++*clicks; });
    return b;
  }

  engine::InputSystem& input() { return world.GetSystem<engine::InputSystem>(); }
  void Frame() { world.Step(0.02f); }
  // Press and release each get their own frame, so one tap advances the world by 0.04.
  void Tap(glm::vec2 screen) {
    input().Press(screen);
    Frame();
    input().Release(screen);
    Frame();
  }

  engine::World world{std::make_unique<engine::ManualClock>()};
};

}  // namespace test_support
