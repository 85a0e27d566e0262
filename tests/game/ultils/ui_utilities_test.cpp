// The shared UI utilities: canvas fit by aspect, the cheat panel at the third click, the button
// pulse, the click sound, the on-screen log drawn through the GUI layer.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/imgui_layer.h"
#include "game/home/data_manager.h"
#include "game/ultils/btn_click_effect.h"
#include "engine/assets/scene_manager.h"
#include "game/ultils/cheat_setting.h"
#include "game/ultils/click_for_next_scene.h"
#include "game/ultils/console.h"
#include "game/ultils/fix_resolution_canvas.h"
#include "game/ultils/scale_up_down_anim.h"
#include "support/render_fixture.h"
#include "support/ui_fixture.h"
#include "test_support.h"

namespace {

using Spanfolk::Ultils::CheatSetting;
using Spanfolk::Ultils::FixResolutionCanvas;

// The utilities are driven by simulated frames and pointer input in one world, then judged by
// component state, the log, the audio record or pixels drawn in software. Some of them keep static
// state that outlives their objects: the cheat flags, the current canvas fit and the single scene
// cycler. The tests therefore also check what carries over between scenes and what is let go when
// an object is hidden or destroyed.
class UiUtilitiesTest : public test_support::UiTest {
 public:
  // The cheat flags are static, so a test that opened the panel would otherwise leave it open for
  // the next one. The destructor also runs when an assertion ends a test early.
  ~UiUtilitiesTest() override {
    CheatSetting::cheatOn = false;
    CheatSetting::interAdsOn = CheatSetting::rewardAdsOn = true;
    CheatSetting::debugOn = false;
  }
  test_support::TempDataFolder data;
};

TEST_F(UiUtilitiesTest, CanvasFitPicksTheMatchForTheScreensAspect) {
  struct Case {
    glm::ivec2 screen;
    int index;
    float match;  // 0.37 = left as it was
    const char* ratio;
  };
  // Factors set apart so each row is told from the others.
  const Case cases[] = {
      {{1080, 2400}, 9, 0.9f, "0.45"},   // 9 : 20
      {{1000, 2000}, 5, 0.5f, "0.50"},   // 9 : 18 exactly on the row's top edge
      {{1080, 2340}, 9, 0.9f, "0.46"},   // 9 : 19.5
      {{1080, 2000}, 4, 0.4f, "0.54"},
      {{720, 1280}, 3, 0.3f, "0.56"},    // 9 : 16 portrait: 0.5625 is above 0.56
      {{1200, 1920}, 3, 0.3f, "0.62"},   // 10 : 16
      {{1280, 1920}, 2, 0.2f, "0.67"},   // 2 : 3
      {{1536, 2048}, 1, 0.1f, "0.75"},   // 3 : 4
      {{1080, 1080}, 0, 0.37f, "1.00"},  // square: no row
  };
  for (const Case& c : cases) {
    engine::Screen::SetSize(c.screen.x, c.screen.y);
    // A fresh capture for each row, so that the ratio line has to come from this row's canvas.
    engine::LogCapture log;
    auto* obj = world.CreateObject("Canvas");
    // Kept inactive while it is put together: the fit happens on activation and must find the
    // scaler and all six factors already set.
    obj->SetActive(false);
    obj->AddComponent<engine::RectTransform>();
    obj->AddComponent<engine::Canvas>();
    obj->AddComponent<engine::CanvasScaler>()->matchWidthOrHeight = 0.37f;
    auto* fit = obj->AddComponent<FixResolutionCanvas>();
    fit->WitdhOrHeightFactor43 = 0.1f;
    fit->WitdhOrHeightFactor32 = 0.2f;
    fit->WitdhOrHeightFactor1610 = 0.3f;
    fit->WitdhOrHeightFactor169 = 0.4f;
    fit->WitdhOrHeightFactor189 = 0.5f;
    fit->WitdhOrHeightFactor199 = 0.9f;
    obj->SetActive(true);
    EXPECT_EQ(fit->indexScreen, c.index) << c.screen.x << "x" << c.screen.y;
    EXPECT_FLOAT_EQ(obj->GetComponent<engine::CanvasScaler>()->matchWidthOrHeight, c.match) << c.screen.x;
    // The text is width over height rounded to two places: 1280 / 1920 = 0.667 gives "0.67", while
    // 1200 / 1920 is exactly 0.625, a tie that goes to the even digit, "0.62".
    EXPECT_EQ(fit->screenRatio, c.ratio);
    EXPECT_TRUE(log.Contains(std::string("Screen") + c.ratio));
    EXPECT_EQ(FixResolutionCanvas::current.get(), fit);
    world.DestroyImmediate(obj);
  }
}

TEST_F(UiUtilitiesTest, TheCheatPanelOpensAtTheThirdClickAndStaysOpenInLaterScenes) {
  // Builds the same scene twice, with the panel closed each time, so a panel found open after the
  // second build was opened by the static flag and not by the scene.
  auto build = [&] {
    auto& root = MakeCanvas()->gameObject();
    engine::Button* hidden = MakeButton("Cheat", root, {40, 1240}, {80, 80}, nullptr);
    auto* panel = MakeRect("LevelPanel", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    panel->gameObject().SetActive(false);
    auto* cheat = hidden->gameObject().AddComponent<CheatSetting>();
    cheat->levelPanel = &panel->gameObject();
    auto* console = world.CreateObject("DebugConsole")->AddComponent<Spanfolk::Ultils::Console>();
    Frame();
    return std::make_tuple(&root, &panel->gameObject(), cheat, console);
  };
  auto [root, panel, cheat, console] = build();
  EXPECT_FALSE(console->gameObject().activeSelf()) << "the console starts hidden";
  // Two taps must change nothing; the one after them brings the count to 3 and opens the panel.
  Tap({40, 1240});
  Tap({40, 1240});
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(CheatSetting::cheatOn);
  Tap({40, 1240});
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(CheatSetting::cheatOn);
  EXPECT_EQ(cheat->totalClick, 3);

  cheat->ToggleDebug(true);
  EXPECT_TRUE(console->gameObject().activeSelf());
  cheat->ToggleInterAds(false);
  EXPECT_FALSE(CheatSetting::interAdsOn);

  // A later scene of the same run: the new panel is open from the start.
  world.DestroyImmediate(root);
  // The console is an object of its own outside the canvas, so destroying the canvas root does not
  // take it along.
  world.DestroyImmediate(&console->gameObject());
  auto [root2, panel2, cheat2, console2] = build();
  EXPECT_TRUE(panel2->activeSelf());
  EXPECT_TRUE(console2->gameObject().activeSelf()) << "an open panel leaves the console alone";
}

TEST_F(UiUtilitiesTest, WithoutAPanelTheSwitchesOpenInTheDeveloperGui) {
  auto& root = MakeCanvas()->gameObject();
  engine::Button* hidden = MakeButton("Cheat", root, {40, 1240}, {80, 80}, nullptr);
  // No panel is assigned, so the third tap registers a callback with the GUI layer instead of
  // activating an object.
  hidden->gameObject().AddComponent<CheatSetting>();
  Frame();
  auto& gui = world.GetSystem<engine::ImGuiLayer>();
  for (int i = 0; i < 3; ++i) Tap({40, 1240});
  EXPECT_EQ(gui.callbackCount(), 1u);
  engine::SoftwareCanvas canvas(720, 1280);
  engine::Renderer renderer(canvas.renderer());
  renderer.clearColor = {0, 0, 0, 1};
  renderer.Draw(world);  // a new auto-sized window shows from its second frame
  renderer.Draw(world);
  std::string why;
  EXPECT_TRUE(canvas.SavePng(test_support::OutputFile("ui_developer_gui.png").string(), &why)) << why;
  // The frame is cleared to black, so an area less than half black has been drawn over.
  EXPECT_LT(test_support::Coverage(canvas, {12, 162}, {60, 180}, {0, 0, 0, 255}, 4), 0.5f) << "the window is drawn";
  // A tap on the debug switch, with the pointer fed to the GUI as to the canvases.
  const glm::vec2 debugBox{30, 1280 - 267};
  // Pointer y counts up from the bottom while picture rows count down from the top: y = 1280 - 267
  // = 1013 is the spot 267 pixels below the top edge. The move, the press and the release each get
  // a frame and a draw of their own, because the GUI works out hover and clicks from one drawn
  // frame to the next.
  input().MoveTo(debugBox);
  Frame();
  renderer.Draw(world);
  input().Press(debugBox);
  Frame();
  renderer.Draw(world);
  EXPECT_TRUE(world.GetSystem<engine::EventSystem>().IsPointerOverGameObject()) << "the GUI holds the pointer";
  input().Release(debugBox);
  Frame();
  renderer.Draw(world);
  EXPECT_TRUE(CheatSetting::debugOn);
  // The callback comes and goes with the object, and showing it again restores the switches
  // without another three taps.
  hidden->gameObject().SetActive(false);
  EXPECT_EQ(gui.callbackCount(), 0u);
  hidden->gameObject().SetActive(true);
  EXPECT_EQ(gui.callbackCount(), 1u);
}

TEST_F(UiUtilitiesTest, ThePulseSwingsBetweenOneAndScaleUpAndStopsAtItsOwnScale) {
  auto& root = MakeCanvas()->gameObject();
  auto* rt = MakeRect("Start", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
  rt->transform().SetLocalScale({0.8f, 0.8f, 1});
  auto* pulse = rt->gameObject().AddComponent<Spanfolk::Ultils::ScaleUpDownAnim>();
  // Turns seconds into frames of 0.02 s. Adding 0.5 rounds to the nearest count, so a quotient
  // just under a whole number does not lose a frame: 0.5 s gives 25 frames, 0.25 s gives 13.
  auto run = [&](float s) {
    for (int i = 0; i < static_cast<int>(s / 0.02f + 0.5f); ++i) Frame();
  };
  run(0.5f);
  EXPECT_NEAR(rt->transform().localScale().x, 1.0f, 0.02f);
  run(0.8f);
  // The swing uses absolute scales: from a starting scale of 0.8 it still peaks at 1.2, not at 0.8
  // * 1.2 = 0.96.
  EXPECT_NEAR(rt->transform().localScale().x, 1.2f, 0.02f);
  run(0.25f);
  // About 1.56 s in, the scale is on its way back down from the peak, so switching off here
  // interrupts a running tween.
  const float mid = rt->transform().localScale().x;
  EXPECT_LT(mid, 1.19f);
  EXPECT_GT(mid, 1.0f);
  pulse->SetEnabled(false);
  // No frame runs between the switch-off and this check, so the scale has to be restored by the
  // disabling itself. The 25 frames that follow would expose a tween still writing to it.
  EXPECT_FLOAT_EQ(rt->transform().localScale().x, 0.8f) << "back at once, mid-tween";
  run(0.5f);
  EXPECT_FLOAT_EQ(rt->transform().localScale().y, 0.8f) << "no tween left running";
}

TEST_F(UiUtilitiesTest, AClickReplaysTheClickSoundAtTheSoundSetting) {
  auto& root = MakeCanvas()->gameObject();
  engine::Button* b = MakeButton("Home", root, {360, 640}, {100, 100}, nullptr);
  auto* effect = b->gameObject().AddComponent<Spanfolk::Ultils::BtnClickEffect>();
  effect->clickSound = "Sounds/Click";
  Frame();
  auto& rec = *world.GetSystem<engine::AudioSystem>().recording();
  for (int sound : {1, 0}) {
    Spanfolk::Home::GameManager::DataManager::SetSoundStatus(sound);
    rec.Clear();
    Tap({360, 640});
    const auto plays = rec.Of(engine::SoundRecord::Kind::Play, "Sounds/Click");
    ASSERT_EQ(plays.size(), 1u);
    // The play comes from a source named "ButtonAudio", not from the button's own object, which is
    // called "Home".
    EXPECT_EQ(plays[0].sourceName, "ButtonAudio");
    EXPECT_FLOAT_EQ(plays[0].volume, static_cast<float>(sound));
  }
}

TEST_F(UiUtilitiesTest, TheConsoleKeepsTheLatestLineAndDrawsItOnTheSoftwareCanvas) {
  auto* console = world.CreateObject("Console")->AddComponent<Spanfolk::Ultils::Console>();
  engine::LogWarning("bridge held");
  EXPECT_EQ(console->myLog, "\n [Warning] : bridge held");
  console->Add("one");
  console->Add("two");
  // Lines passed to Add gather in logText, each with its own line end, and stay apart from myLog,
  // which still holds the warning at the end of the test.
  EXPECT_EQ(console->logText, "one\ntwo\n");

  engine::SoftwareCanvas canvas(720, 1280);
  engine::Renderer renderer(canvas.renderer());
  renderer.clearColor = {0, 0, 0, 1};
  Frame();
  renderer.Draw(world);
  std::string why;
  EXPECT_TRUE(canvas.SavePng(test_support::OutputFile("ui_console.png").string(), &why)) << why;
  // The GUI's panel covers the top 150 pixels and nothing below.
  EXPECT_LT(test_support::Coverage(canvas, {20, 20}, {700, 130}, {0, 0, 0, 255}, 4), 0.9f);
  // Checked from row 170 down, which leaves a 20 pixel margin under the panel's edge.
  EXPECT_GT(test_support::Coverage(canvas, {0, 170}, {720, 1280}, {0, 0, 0, 255}, 4), 0.99f);
  // Hiding the console must undo both of its registrations: the GUI callback and the log listener.
  // Otherwise the message logged next would replace the warning in myLog.
  console->gameObject().SetActive(false);
  EXPECT_EQ(world.GetSystem<engine::ImGuiLayer>().callbackCount(), 0u);
  engine::Log("after");
  EXPECT_EQ(console->myLog, "\n [Warning] : bridge held") << "no longer listening";
}

TEST_F(UiUtilitiesTest, TheSceneCyclerMovesOnWhileHeldAfterASecondAndStaysSingle) {
  test_support::TempAssets assets;
  assets.Write("Scenes/build.json", R"({ "scenes": ["A", "B", "C"] })");
  // Every scene carries its own cycler, so loading B brings a second one up against the survivor
  // from A.
  for (const char* name : {"A", "B", "C"})
    assets.Write(std::string("Scenes/") + name + ".json",
                 R"({ "objects": [ { "name": "Cycler", "components": [ { "type": "Spanfolk.Ultils.ClickForNextScene" } ] } ] })");
  ASSERT_TRUE(world.scenes().LoadSceneNow("A"));
  Frame();
  auto* cycler = Spanfolk::Ultils::ClickForNextScene::instance.get();
  ASSERT_NE(cycler, nullptr);
  input().Press({10, 10});
  for (int i = 0; i < 40; ++i) Frame();  // 0.8 s held: too early
  EXPECT_EQ(world.scenes().activeScene().name, "A");
  // 12 more frames make 52 in all, or 1.04 s held, just past the one-second mark.
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_EQ(world.scenes().activeScene().name, "B");
  // The level is the position in the build list, counted from 0, so B is 1.
  EXPECT_EQ(cycler->lvl, 1);
  // The copy in the new scene removed itself; the first one lives on.
  EXPECT_EQ(world.FindObjectsOfType<Spanfolk::Ultils::ClickForNextScene>().size(), 1u);
  EXPECT_EQ(Spanfolk::Ultils::ClickForNextScene::instance.get(), cycler);
  input().Release();
  Frame();
  world.Quit();
  // The static handle must be empty once the world has quit, or a later world would find a cycler
  // that no longer exists.
  EXPECT_FALSE(Spanfolk::Ultils::ClickForNextScene::instance);
}

}  // namespace
