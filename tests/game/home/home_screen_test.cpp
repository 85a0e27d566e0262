// The home screen on the real "HomeScene": the first-run jump, the play button's checks and fade,
// the music taking the next clip per visit, the settings switches, the update offer and the developer
// level select.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/assets/scene_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/net/reachability.h"
#include "engine/platform/desktop_ads.h"
#include "engine/platform/device_info.h"
#include "engine/platform/link_opener.h"
#include "engine/prefs/prefs.h"
#include "game/home/character_movement.h"
#include "game/home/connectivity_manager.h"
#include "game/home/data_manager.h"
#include "game/home/development/level_manager.h"
#include "game/home/gameplay_setting_ui.h"
#include "game/home/home_audio_manager.h"
#include "game/home/home_manager.h"
#include "game/home/home_ui_manager.h"
#include "game/home/level_frame_display.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/home/level_mode.h"
#include "game/home/update_manager.h"
#include "game/services/net/remote_config.h"
#include "game/ultils/cheat_setting.h"
#include "test_support.h"

namespace {

using Spanfolk::Home::Development::LevelManager;
using Spanfolk::Home::Development::LevelSlot;
using Spanfolk::Home::GameManager::DataManager;
using Spanfolk::Home::GameManager::LevelMode;
using Spanfolk::Home::HomeUI::AudioManager;
using Spanfolk::Home::HomeUI::GameplaySettingUI;
using Spanfolk::Home::HomeUI::HomeManager;
using Spanfolk::Home::HomeUI::UpdateManager;

// Worlds here are stepped by hand in frames of this length, so the timings below do not depend on
// how fast the machine runs.
constexpr float kFrame = 1.0f / 60;

class HomeScreenTest : public test_support::DataFolderTest {
 protected:
  // These values are static and outlive a world, so what one test leaves behind would change the
  // next: a music count of 1 would start on the second clip, and a finished update check would
  // keep the offer from showing. Forcing the network on keeps the play button independent of the
  // machine's own connection.
  void SetUp() override {
    AudioManager::bgCount = 0;
    UpdateManager::hasCheck = false;
    RemoteConfigManager::Forget();
    engine::LinkOpener::SetRecording(true);
    engine::LinkOpener::ClearRecorded();
    engine::Reachability::Force(true);
  }
  void TearDown() override {
    engine::Reachability::Force(std::nullopt);
    Spanfolk::Ultils::CheatSetting::debugOn = false;
    // The world goes while the version override and the remote config are still in place, so its
    // objects do not see them change under them.
    world.reset();
    engine::DeviceInfo::SetAppVersionOverride(std::nullopt);
    RemoteConfigManager::Forget();
    engine::LinkOpener::ClearRecorded();
  }
  // A returning player (first run over) at `level`.
  static void Returning(int level, const std::string& mode = LevelMode::BRIDGE_BUILDING) {
    // Call this before the scene is loaded, as the home screen builds its label, road and colours
    // from these stored values.
    DataManager::SetFirstTimePlaying(0);
    DataManager::SetCurrentLevel(level);
    DataManager::SetNextLevelToLoad(mode);
  }
  void Open(const std::string& scene = "HomeScene") {
    // The new world is built before the assignment destroys the old one, and pointers into the old
    // one are dead from then on. Static state carries over, which is how tests play several visits
    // of the same run. A failed ASSERT leaves only this helper, not the calling test.
    world = std::make_unique<engine::World>(std::make_unique<engine::ManualClock>());
    ASSERT_TRUE(world->scenes().LoadSceneNow(scene));
    Run(kFrame);
  }
  void Run(float seconds) {
    // The small margin absorbs the rounding that builds up in t, which could otherwise add a
    // frame: 0.4 seconds is 24 steps and one kFrame is a single step.
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world->Step(kFrame);
  }
  std::string Scene() const { return world->scenes().activeScene().name; }
  // Steps until `scene` is active; false when it has not come within `seconds`.
  bool RunUntilScene(const std::string& scene, float seconds) {
    // The scene is checked before each step, so this stops on the very frame the scene becomes
    // active and takes no step at all if it already is.
    for (float t = 0; t < seconds && Scene() != scene; t += kFrame) world->Step(kFrame);
    return Scene() == scene;
  }
  engine::SceneObject* Obj(const char* path) const { return world->Find(path); }
  engine::SceneObject* Inactive(const char* parent, const char* child) const {
    auto* t = world->Find(parent)->transform().Find(child);
    return t ? &t->gameObject() : nullptr;
  }
  // Looked up on each call rather than kept, because the manager goes away with its scene.
  HomeManager* Home() const { return world->FindObjectOfType<HomeManager>(); }

  std::unique_ptr<engine::World> world;
};

TEST_F(HomeScreenTest, FirstRunShowsTheCoverAndJumpsIntoLevelOneAfterHalfASecond) {
  Open();
  EXPECT_TRUE(Home()->img_cover->gameObject().activeSelf());
  // With the frame taken by Open this is still short of the half second. The next 0.2 seconds
  // carry the clock to about 0.62, past the jump.
  Run(0.4f);
  EXPECT_EQ(Scene(), "HomeScene");
  EXPECT_EQ(DataManager::FirstTimePlaying(), 1);
  Run(0.2f);
  // Level 1 opens the first story for a player who has not seen it, and the story hands back to it.
  EXPECT_EQ(Scene(), "Story1");
  EXPECT_EQ(DataManager::CurrentLevel(), 1);
  ASSERT_TRUE(RunUntilScene("GameplayScene", 40));
  // The seen mark and the first-run flag are read only after the gameplay scene has had two frames
  // to run.
  Run(2 * kFrame);
  EXPECT_EQ(engine::Prefs::GetInt("Story1", 0), 1);
  EXPECT_EQ(DataManager::FirstTimePlaying(), 0);
  EXPECT_EQ(DataManager::CurrentLevel(), 1);
}

TEST_F(HomeScreenTest, NoJumpUnlessFirstRunAtLevelOne) {
  // The jump needs both conditions, so each pair breaks just one: first run over at level 1, then
  // a first run that is already at level 2.
  for (auto [first, level] : {std::pair{0, 1}, std::pair{1, 2}}) {
    SCOPED_TRACE(std::to_string(first) + " " + std::to_string(level));
    DataManager::SetFirstTimePlaying(first);
    DataManager::SetCurrentLevel(level);
    Open();
    Run(1.0f);
    EXPECT_EQ(Scene(), "HomeScene");
    EXPECT_FALSE(Home()->img_cover->gameObject().activeSelf());
  }
}

TEST_F(HomeScreenTest, PlayFadesForOneSecondBeforeTheLevelShows) {
  Returning(5);  // the last level still plays
  Open();
  Home()->OnTouchToPlay();
  Home()->OnTouchToPlay();  // a second press while fading changes nothing
  // That is 54 frames, still inside the fade. The 42 that follow bring the total to 1.6 seconds,
  // which leaves room for the level to load after the fade ends.
  Run(0.9f);
  EXPECT_EQ(Scene(), "HomeScene");
  EXPECT_FALSE(Home()->transitionDone);
  Run(0.7f);
  EXPECT_EQ(Scene(), "GameplayScene");
  EXPECT_EQ(DataManager::CurrentLevel(), 5);
}

TEST_F(HomeScreenTest, TapsOnTheScreenReachTheSettingsAndPlay) {
  Returning(2);
  Open();
  // Goes through the pointer instead of calling the handlers, so it also proves that nothing
  // covers the button. Corners 0 and 2 are opposite, which makes their mean the centre. Press and
  // release get a frame each so that the event system sees both.
  auto tap = [&](const char* object) {
    engine::SceneObject* obj = world->Find(object);
    ASSERT_TRUE(obj) << object;
    const auto corners = obj->GetComponent<engine::RectTransform>()->GetWorldCorners();
    const glm::vec2 centre = (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f;
    auto& input = world->GetSystem<engine::InputSystem>();
    input.Press(centre);
    Run(kFrame);
    input.Release(centre);
    Run(kFrame);
  };
  tap("BtnSettings");
  auto* settings = world->FindObjectOfType<GameplaySettingUI>();
  ASSERT_TRUE(settings->settingPanel->activeSelf());
  tap("BtnMusic");
  EXPECT_EQ(DataManager::MusicStatus(), 0);
  // The full path is needed here, because the level select panel has a BtnClose of its own.
  tap("Canvas/SettingPanel/Panel/BtnClose");
  EXPECT_FALSE(settings->settingPanel->activeSelf());
  tap("BtnPlay");
  // Longer than the one-second fade, so the level has had time to load.
  Run(1.6f);
  EXPECT_EQ(Scene(), "GameplayScene");
}

TEST_F(HomeScreenTest, WithoutNetworkPlayLoadsNothing) {
  Returning(2);
  Open();
  // The connection drops only after the scene has opened, so it is the press itself that has to
  // notice.
  engine::Reachability::Force(false);
  engine::LogCapture log;
  Home()->OnTouchToPlay();
  // Twice the length of the fade, so a load started by mistake would have shown by now.
  Run(2.0f);
  EXPECT_EQ(Scene(), "HomeScene");
  EXPECT_FALSE(Home()->transitionDone);
  ASSERT_TRUE(Spanfolk::Home::GameManager::ConnectivityManager::Instance);
  EXPECT_TRUE(Spanfolk::Home::GameManager::ConnectivityManager::Instance->panel_main->activeSelf());
}

TEST_F(HomeScreenTest, RoadLabelColoursAndCoinsOfTheStoredRecord) {
  struct Case {
    int level;
    std::string mode;
    const char* label;
    std::vector<std::string> sprites;  // C current, D done, L locked per slot
    glm::vec4 current, next;
  };
  const glm::vec4 white{1, 1, 1, 1}, pink{0xEA / 255.f, 0x67 / 255.f, 0xD7 / 255.f, 1},
      green{0xB5 / 255.f, 0xDE / 255.f, 0x40 / 255.f, 1}, red{0xF3 / 255.f, 0x67 / 255.f, 0x80 / 255.f, 1};
  // The current background follows the level through a cycle of four and the next one is a step
  // ahead. Level 4 is red, so its next background wraps round to white. A pending mini-game keeps
  // the colour of its level, as level 3 shows with green.
  const Case cases[] = {
      {2, LevelMode::BRIDGE_BUILDING, "LEVEL 2", {"D", "C", "L", "L", "L", "L"}, pink, green},
      {3, LevelMode::MINIGAME, "Minigame 1", {"D", "D", "D", "C", "L", "L"}, green, red},
      {4, LevelMode::BRIDGE_BUILDING, "LEVEL 4", {"D", "D", "D", "D", "C", "L"}, red, white},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Returning(c.level, c.mode);
    // The amount differs for each case, 147, 148 and 149, so a figure left from an earlier round
    // cannot pass.
    DataManager::SetCoin(145 + c.level);
    Open();
    auto* road = world->FindObjectOfType<Spanfolk::Home::HomeUI::LevelFrameDisplay>();
    EXPECT_EQ(road->text_level->text, c.label);
    std::vector<std::string> sprites;
    for (engine::Transform* icon : road->imgGroup_iconLevel->transform().children()) {
      // Sprites are compared with the ones the road component itself holds, so the test does not
      // depend on asset names. Whatever is neither current nor done counts as locked.
      const std::string& sprite = icon->gameObject().GetComponent<engine::Image>()->sprite;
      sprites.push_back(sprite == road->spr_iconCurrent ? "C" : sprite == road->spr_iconDone ? "D" : "L");
    }
    EXPECT_EQ(sprites, c.sprites);
    EXPECT_EQ(road->currentBg->color(), c.current);
    EXPECT_EQ(road->nextBg->color(), c.next);
    EXPECT_EQ(world->FindObjectOfType<Spanfolk::Home::HomeUI::UIManager>()->text_coinValue->text,
              std::to_string(145 + c.level));
  }
}

TEST_F(HomeScreenTest, AColourThatDoesNotParseKeepsTheBackgroundWithOneLine) {
  Returning(2);
  // Open would already run the first frame, and the bad colour has to be in place before it. That
  // is why the world is made and the scene loaded by hand here.
  world = std::make_unique<engine::World>(std::make_unique<engine::ManualClock>());
  ASSERT_TRUE(world->scenes().LoadSceneNow("HomeScene"));
  auto* road = world->FindObjectOfType<Spanfolk::Home::HomeUI::LevelFrameDisplay>();
  // Index 1 is the background of level 2, the level stored above, and 'Z' is not a hex digit.
  road->bgColor[1] = "#EA67Z7";
  const glm::vec4 before = road->currentBg->color();
  engine::LogCapture log;
  Run(kFrame);
  EXPECT_EQ(road->currentBg->color(), before);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "#EA67Z7"));
  // The bad colour must not stop the rest of the display, so the label is still filled in.
  EXPECT_EQ(road->text_level->text, "LEVEL 2");
}

TEST_F(HomeScreenTest, AStoredRecordOfAnUnknownShapePlaysTheDefaults) {
  // A next-play mode no version of this game writes, and a level below the first.
  Returning(0, "mode_story");
  // Capturing starts after the record has been written, so the warnings found below come from the
  // scene and from the play button.
  engine::LogCapture log;
  Open();
  auto* road = world->FindObjectOfType<Spanfolk::Home::HomeUI::LevelFrameDisplay>();
  EXPECT_EQ(road->text_level->text, "LEVEL 1");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "below 1"));
  // The unknown mode is expected to be reported by the time play is pressed, and play then goes on
  // as for a bridge level.
  Home()->OnTouchToPlay();
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "mode_story"));
  Run(1.6f);
  EXPECT_EQ(Scene(), "Story1");  // level 1's story, not yet seen, comes first
  EXPECT_EQ(DataManager::CurrentLevel(), 1);
  EXPECT_TRUE(RunUntilScene("GameplayScene", 40));
}

TEST_F(HomeScreenTest, TheCharacterPacesBothWaysForEver) {
  Returning(2);
  Open();
  auto* pacer = world->FindObjectOfType<Spanfolk::Home::HomeUI::CharacterMovement>();
  ASSERT_TRUE(pacer && pacer->mainRect);
  const float x0 = pacer->startAnchorPosX;
  // Positions are measured from where the pacer started, so the marks hold wherever the scene
  // places the character.
  auto x = [&] { return pacer->mainRect->anchoredPosition().x - x0; };
  auto facing = [&] { return pacer->mainRect->transform().localScale().x; };
  // Times from start, when each walk has ended and each turn has been made.
  struct Mark {
    float at, x, facing;
  } marks[] = {{1.45f, 169, 1},   {1.55f, 175, -1}, {4.05f, 0, -1},   {6.45f, -169, -1}, {6.55f, -175, 1},
               {9.05f, 0, 1},     {11.45f, 169, 1}, {11.55f, 175, -1}, {14.05f, 0, -1},  {16.55f, -175, 1}};
  float now = 0;
  for (const auto& m : marks) {
    // Marks are times from the start, so only the difference is run: from 1.45 to 1.55 is six
    // frames. All the gaps are whole numbers of frames, so no drift builds up.
    Run(m.at - now);
    now = m.at;
    SCOPED_TRACE(m.at);
    EXPECT_NEAR(x(), m.x, 3.0f);  // mid-walk marks land within a frame of their time
    // Facing is the sign of the horizontal scale, where -1 mirrors the character.
    EXPECT_EQ(facing(), m.facing);
  }
}

TEST_F(HomeScreenTest, LevelBeyondTheLastOpensTheMaxLevelPanel) {
  const int beyond = DataManager::LevelCount() + 1;  // one past the last level offered
  Returning(beyond);
  Open();
  // A handle, not a pointer: were the play to load a level, the home screen's UI would be gone.
  engine::Ref<Spanfolk::Home::HomeUI::UIManager> ui = world->FindObjectOfType<Spanfolk::Home::HomeUI::UIManager>();
  ASSERT_TRUE(ui);
  EXPECT_FALSE(ui->maxLevelPanel->activeSelf());
  Home()->OnTouchToPlay();
  Run(2.0f);
  EXPECT_EQ(Scene(), "HomeScene");
  // The handle is tested again because it turns false once its object is gone, which would mean
  // that a level had replaced the home scene.
  ASSERT_TRUE(ui);
  EXPECT_TRUE(ui->maxLevelPanel->activeSelf());
  // The stored level is left as it was, not pulled back to the last one.
  EXPECT_EQ(DataManager::CurrentLevel(), beyond);
}

TEST_F(HomeScreenTest, AMiniGameNextOpensTheMiniGameScene) {
  Returning(3, LevelMode::MINIGAME);
  Open();
  Home()->OnTouchToPlay();
  // Stops as soon as the home scene is left, so the first scene reached has to be the mini-game.
  // The cap of 200 frames, a little over three seconds, ends the loop if play does nothing.
  for (int i = 0; i < 200 && Scene() == "HomeScene"; ++i) world->Step(kFrame);
  EXPECT_EQ(Scene(), "MinigameScene");
}

TEST_F(HomeScreenTest, EachVisitPlaysTheNextMusicClip) {
  DataManager::SetFirstTimePlaying(0);
  DataManager::SetCurrentLevel(2);
  std::vector<std::string> played;
  for (int visit = 0; visit < 4; ++visit) {
    Open();
    // Each visit has a new world with its own audio system, so the recording holds the plays of
    // this visit alone and exactly one is expected.
    auto* recording = world->GetSystem<engine::AudioSystem>().recording();
    ASSERT_TRUE(recording);
    auto plays = recording->Of(engine::SoundRecord::Kind::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(plays[0].loop);
    played.push_back(plays[0].clip);
  }
  const auto& clips = AudioManager::Instance->clip_bgs;
  ASSERT_EQ(clips.size(), 3u);
  // Three clips over four visits: the count kept between worlds wraps, and the fourth visit plays
  // the first clip again.
  EXPECT_EQ(played, (std::vector<std::string>{clips[0], clips[1], clips[2], clips[0]}));
}

TEST_F(HomeScreenTest, MusicFollowsTheMusicSwitch) {
  Returning(2);
  DataManager::SetMusicStatus(0);
  Open();
  auto* recording = world->GetSystem<engine::AudioSystem>().recording();
  // Music that is switched off is still played, at volume 0, so there is a record to read here.
  EXPECT_EQ(recording->Of(engine::SoundRecord::Kind::Play).back().volume, 0);
  world->FindObjectOfType<GameplaySettingUI>()->OnMusicBtnClick();
  EXPECT_EQ(recording->Of(engine::SoundRecord::Kind::Play).back().volume, 1);
  // Counted after the music switch was pressed, so a further play could only come from the sound
  // switch below.
  const size_t plays = recording->Of(engine::SoundRecord::Kind::Play).size();
  world->FindObjectOfType<GameplaySettingUI>()->OnSoundBtnClick();  // not the music: no restart
  EXPECT_EQ(recording->Of(engine::SoundRecord::Kind::Play).size(), plays);
}

TEST_F(HomeScreenTest, SettingsSwitchesFlipAndShowTheirState) {
  Returning(2);
  DataManager::SetVibrationStatus(2);  // any value other than 1 shows off and turns on
  Open();
  auto* settings = world->FindObjectOfType<GameplaySettingUI>();
  // A switch shows its state through two child images, of which exactly one should be active. Both
  // are looked up through the button's transform, which also finds the inactive one.
  auto on = [](engine::SceneObject* button) { return button->transform().Find("Img_on")->gameObject().activeSelf(); };
  auto off = [](engine::SceneObject* button) { return button->transform().Find("Img_off")->gameObject().activeSelf(); };
  EXPECT_TRUE(on(settings->btn_sound.get()) && !off(settings->btn_sound.get()));
  EXPECT_TRUE(on(settings->btn_music.get()) && !off(settings->btn_music.get()));
  EXPECT_TRUE(!on(settings->btn_vibration.get()) && off(settings->btn_vibration.get()));

  settings->TurnOnSettingPanel();
  auto click = [](engine::SceneObject* button) {
    ASSERT_TRUE(button->GetComponent<engine::Button>());
    button->GetComponent<engine::Button>()->Press();
  };
  int raised = 0;
  // The event is static and the lambda refers to a local counter, so it must be unsubscribed
  // before the test ends. Otherwise a later test that flips a switch would write to a dead
  // variable.
  GameplaySettingUI::SoundChange.Subscribe(this, [&] { ++raised; });
  click(settings->btn_music.get());
  EXPECT_EQ(DataManager::MusicStatus(), 0);
  EXPECT_TRUE(off(settings->btn_music.get()));
  click(settings->btn_music.get());
  EXPECT_EQ(DataManager::MusicStatus(), 1);
  EXPECT_EQ(raised, 2);
  click(settings->btn_vibration.get());
  // The stored 2 becomes 1 and not 0: a press turns the switch on unless the value is already 1.
  EXPECT_EQ(DataManager::VibrationStatus(), 1);
  EXPECT_TRUE(on(settings->btn_vibration.get()));
  click(settings->btn_sound.get());
  EXPECT_EQ(DataManager::SoundStatus(), 0);
  // Two presses of the music switch made 2, and the two presses since then have added two more.
  EXPECT_EQ(raised, 4);
  GameplaySettingUI::SoundChange.Unsubscribe(this);
}

TEST_F(HomeScreenTest, UpdateOfferOncePerRunAfterTheFirstRun) {
  engine::DeviceInfo::SetAppVersionOverride("1.2");
  RemoteConfigData config;
  config.data.version_Adr = "1.3";
  RemoteConfigManager::SetConfig(config);

  // First run: no check, and the next visit of the run still checks.
  DataManager::SetFirstTimePlaying(1);
  // Level 2 keeps the first run from jumping into level 1, so the home scene stays up to be
  // examined.
  DataManager::SetCurrentLevel(2);
  Open();
  auto* update = world->FindObjectOfType<UpdateManager>();
  EXPECT_FALSE(UpdateManager::hasCheck);
  EXPECT_FALSE(update->panel_updatePanel->activeSelf());

  DataManager::SetFirstTimePlaying(0);
  Open();
  // Open has replaced the world, so the earlier pointer is dead and the manager has to be found
  // again.
  update = world->FindObjectOfType<UpdateManager>();
  EXPECT_TRUE(UpdateManager::hasCheck);
  ASSERT_TRUE(update->panel_updatePanel->activeSelf());
  EXPECT_EQ(update->text_currentVersion->text, "Version 1.2");
  EXPECT_EQ(update->text_UpdateVersion->text, "UPDATE VERSION 1.3");
  EXPECT_EQ(update->canvasGroup_skipUpdate->alpha, 0);
  // Skipping is held back at first: the group is still invisible after about 1.9 seconds and fully
  // shown by about 3.1.
  Run(1.9f);
  EXPECT_EQ(update->canvasGroup_skipUpdate->alpha, 0);
  Run(1.2f);
  EXPECT_EQ(update->canvasGroup_skipUpdate->alpha, 1);
  update->OnUpdateClick();
  EXPECT_FALSE(update->panel_updatePanel->activeSelf());
  ASSERT_EQ(engine::LinkOpener::Recorded().size(), 1u);
  // Only the store path with the app's id is compared, so the start of the link is free to differ.
  EXPECT_NE(engine::LinkOpener::Recorded()[0].find("/store/apps/details?id=com.spanfolk.bridges"), std::string::npos);

  // Later visits of the same run only log.
  Open();
  EXPECT_FALSE(world->FindObjectOfType<UpdateManager>()->panel_updatePanel->activeSelf());
}

TEST_F(HomeScreenTest, LevelSelectListsLevelsAndMiniGames) {
  Returning(2);
  world = std::make_unique<engine::World>(std::make_unique<engine::ManualClock>());
  ASSERT_TRUE(world->scenes().LoadSceneNow("HomeScene"));
  // Set after the scene is loaded but before its first frame, because the level select takes its
  // own copy of the count when it starts. The check of select->totalLevel below confirms that it
  // did.
  DataManager::Instance->totalLevel = 16;
  Run(kFrame);
  auto* select = world->FindObjectOfType<LevelManager>();
  ASSERT_TRUE(select);
  EXPECT_EQ(select->totalLevel, 16);
  // The flag has to be set before the panel opens, since the toggle is expected to show it
  // straight away.
  Spanfolk::Ultils::CheatSetting::debugOn = true;
  select->OpenLevelPanel();
  EXPECT_TRUE(select->debugToggle->isOn());
  Run(kFrame);
  std::vector<std::string> titles;
  std::vector<engine::Button*> buttons;
  for (engine::Transform* child : select->levelHolder->transform().children()) {
    titles.push_back(child->gameObject().GetComponent<LevelSlot>()->title->text);
    buttons.push_back(child->gameObject().GetComponent<engine::Button>());
  }
  // The first two mini-games are titled without a colon and the later ones with it, so the titles
  // are written out here instead of being built by one rule.
  std::vector<std::string> expected;
  for (int i = 1; i <= 16; ++i) {
    expected.push_back("Level: " + std::to_string(i));
    if (i == 3) expected.push_back("Minigame 1");
    if (i == 8) expected.push_back("Minigame 2");
    if (i == 13) expected.push_back("Minigame: 3");
    if (i == 16) expected.push_back("Minigame: 4");
  }
  // Mini-games 5-9 follow levels beyond 16: shipped, they are offered after the levels.
  for (int n = 5; n <= 9; ++n) expected.push_back("Minigame: " + std::to_string(n));
  for (int n = 1; n <= 4; ++n) expected.push_back("Story " + std::to_string(n));
  EXPECT_EQ(titles, expected);
  ASSERT_EQ(buttons.size(), expected.size());

  // Each slot sets its level and asks for its scene at once; the last press of the frame is the one loaded.
  buttons[2]->Press();
  EXPECT_EQ(DataManager::CurrentLevel(), 3);
  // Index 9 is the second mini-game: levels 1 to 3 take 0 to 2, the first mini-game takes 3, and
  // levels 4 to 8 take 4 to 8. It stores 8, the level it follows.
  buttons[9]->Press();
  EXPECT_EQ(DataManager::CurrentLevel(), 8);
  world->Step(kFrame);
  EXPECT_EQ(Scene(), "MinigameScene");
}

// A shipped mini-game whose level is not shipped yet still gets a slot, after the levels, and opens.
TEST_F(HomeScreenTest, LevelSelectOffersAShippedMiniGameBeyondTheLastLevel) {
  // FirstLevelBefore goes from a mini-game's number to the level it follows, 13 for the third, and
  // MinigameTitle must know that level.
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(LevelManager::MinigameTitle(LevelManager::FirstLevelBefore(n)).empty(), false) << n;
  EXPECT_EQ(LevelManager::FirstLevelBefore(3), 13);
  EXPECT_EQ(LevelManager::FirstLevelBefore(4), 16);
  Returning(2);
  world = std::make_unique<engine::World>(std::make_unique<engine::ManualClock>());
  ASSERT_TRUE(world->scenes().LoadSceneNow("HomeScene"));
  DataManager::Instance->totalLevel = 10;
  Run(kFrame);
  auto* select = world->FindObjectOfType<LevelManager>();
  ASSERT_TRUE(select);
  select->OpenLevelPanel();
  Run(kFrame);
  std::vector<LevelSlot*> slots;
  for (engine::Transform* child : select->levelHolder->transform().children())
    slots.push_back(child->gameObject().GetComponent<LevelSlot>());
  ASSERT_EQ(slots.size(), 23u) << "ten levels, mini-games 1 and 2 in place, mini-games 3 to 9, then the four stories";
  // Ten levels and the two mini-games among them fill slots 0 to 11, so the first one beyond the
  // last level is at 12.
  LevelSlot* minigame3 = slots[12];
  EXPECT_EQ(minigame3->title->text, "Minigame: 3");
  EXPECT_EQ(minigame3->thisLevel, 13);
  EXPECT_TRUE(minigame3->isMinigame);
  EXPECT_EQ(slots[13]->title->text, "Minigame: 4");
  EXPECT_EQ(slots[13]->thisLevel, 16);
  EXPECT_TRUE(slots[13]->isMinigame);
  minigame3->GetComponent<engine::Button>()->Press();
  world->Step(kFrame);
  EXPECT_EQ(Scene(), "MinigameScene");
  // The level stored is the one the mini-game follows, even though only ten levels are offered
  // here.
  EXPECT_EQ(DataManager::CurrentLevel(), 13);
}

// A story slot plays its story whether seen or not, leaves the record alone, and the story returns
// to the player's level.
TEST_F(HomeScreenTest, LevelSelectPlaysAStoryAndReturnsToTheCurrentLevel) {
  Returning(4);
  // Marks the story as already seen, which must not keep the slot from playing it.
  engine::Prefs::SetInt("Story3", 1);
  world = std::make_unique<engine::World>(std::make_unique<engine::ManualClock>());
  ASSERT_TRUE(world->scenes().LoadSceneNow("HomeScene"));
  Run(kFrame);
  auto* select = world->FindObjectOfType<LevelManager>();
  ASSERT_TRUE(select);
  select->OpenLevelPanel();
  Run(kFrame);
  LevelSlot* story = nullptr;
  for (engine::Transform* child : select->levelHolder->transform().children())
    if (auto* slot = child->gameObject().GetComponent<LevelSlot>(); slot->title->text == "Story 3") story = slot;
  ASSERT_TRUE(story);
  EXPECT_EQ(story->story, "Story3");
  story->GetComponent<engine::Button>()->Press();
  world->Step(kFrame);
  EXPECT_EQ(Scene(), "Story3");
  // The story has no level of its own to store, so the player's level 4 must still be there for
  // the return.
  EXPECT_EQ(DataManager::CurrentLevel(), 4);
  // At most 1800 frames, 30 seconds, for the story to finish by itself.
  for (int i = 0; i < 60 * 30 && Scene() == "Story3"; ++i) world->Step(kFrame);
  EXPECT_EQ(Scene(), "GameplayScene");
  EXPECT_EQ(DataManager::CurrentLevel(), 4);
}

// The screen rectangle of a UI object (screen pixels, bottom-left origin).
engine::UiRect OnScreen(const engine::SceneObject& obj) {
  // Corners 0 and 2 are the bottom-left and the top-right. The minimum has to be filled in first,
  // because the size is taken from it.
  const auto corners = obj.GetComponent<engine::RectTransform>()->GetWorldCorners();
  engine::UiRect r;
  r.min = glm::vec2(corners[0]);
  r.size = glm::vec2(corners[2]) - r.min;
  return r;
}
// Overlapping by more than a rounding error.
bool Overlap(const engine::UiRect& a, const engine::UiRect& b) {
  // Rectangles count as overlapping only when they share more than half a pixel on both axes. If
  // one ends at x = 100 and the next starts at 99.6, they are still clear of each other.
  constexpr float e = 0.5f;
  return a.min.x + e < b.max().x && b.min.x + e < a.max().x && a.min.y + e < b.max().y && b.min.y + e < a.max().y;
}
// The same half pixel is allowed here in the inner rectangle's favour, so one that touches the
// border or sticks out by a rounding error still counts as inside.
bool Inside(const engine::UiRect& inner, const engine::UiRect& outer) {
  constexpr float e = 0.5f;
  return inner.min.x >= outer.min.x - e && inner.min.y >= outer.min.y - e && inner.max().x <= outer.max().x + e &&
         inner.max().y <= outer.max().y + e;
}
std::string Describe(const engine::UiRect& r) {
  return "[" + std::to_string(r.min.x) + ", " + std::to_string(r.min.y) + " .. " + std::to_string(r.max().x) + ", " +
         std::to_string(r.max().y) + "]";
}

// GoogleTest finds PrintTo by the argument's type and uses it to show the parameter in its
// messages. Without it a failure would list the raw bytes of the struct.
struct ScreenShape {
  int width = 0, height = 0;
  friend void PrintTo(const ScreenShape& s, std::ostream* os) { *os << s.width << "x" << s.height; }
};

// Forty levels with their nine mini-games and the four stories, on a phone, a small window, a wide
// one (its game view and a wide screen of its own), a tall phone and a tablet.
class LevelSelectLayoutTest : public HomeScreenTest, public ::testing::WithParamInterface<ScreenShape> {
 protected:
  // The order matters: the screen size is set before the world exists, and the level count between
  // loading the scene and its first frame. The slots are gathered only after a frame with the
  // panel open. A failed ASSERT in here makes GoogleTest skip the test body, so the tests can use
  // the pointers without checking them again.
  void SetUp() override {
    HomeScreenTest::SetUp();
    engine::Screen::SetSize(GetParam().width, GetParam().height);
    Returning(2);
    world = std::make_unique<engine::World>(std::make_unique<engine::ManualClock>());
    ASSERT_TRUE(world->scenes().LoadSceneNow("HomeScene"));
    DataManager::Instance->totalLevel = 40;
    Run(kFrame);
    select = world->FindObjectOfType<LevelManager>();
    ASSERT_TRUE(select);
    select->OpenLevelPanel();
    Run(kFrame);
    for (engine::Transform* child : select->levelHolder->transform().children())
      slots.push_back(child->gameObject().GetComponent<LevelSlot>());
    // The holder's parent is the window the list scrolls behind. It stays put while the holder
    // moves, so its rectangle serves as the fixed frame to measure against.
    view = &select->levelHolder->transform().parent()->gameObject();
    scroll = world->FindObjectOfType<engine::ScrollRect>();
    ASSERT_TRUE(scroll);
  }
  void TearDown() override {
    // The base class destroys the world first, so the change of size that follows is not laid out
    // by a panel that is going away.
    HomeScreenTest::TearDown();
    engine::Screen::SetSize(720, 1280);
  }
  std::string Size() const { return std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height); }
  glm::vec2 ScreenSize() const { return {GetParam().width, GetParam().height}; }
  engine::EventSystem& Events() const { return world->GetSystem<engine::EventSystem>(); }
  // Drags the list up by `dy` screen pixels from the view's centre and holds still before letting go,
  // so the list stops where the finger left it.
  void DragUp(float dy) {
    auto& input = world->GetSystem<engine::InputSystem>();
    glm::vec2 p = OnScreen(*view).center();
    input.Press(p);
    world->Step(kFrame);
    // The way is split over twelve frames so that it reads as a drag: 360 pixels are 30 a frame. A
    // negative dy drags the list down. The screen's y axis points up, so a positive one brings
    // later entries into view.
    for (int i = 0; i < 12; ++i) {
      p.y += dy / 12;
      input.MoveTo(p);
      world->Step(kFrame);
    }
    Run(0.5f);
    input.Release(p);
    Run(1.0f);
  }
  void Tap(glm::vec2 p) {
    auto& input = world->GetSystem<engine::InputSystem>();
    input.Press(p);
    world->Step(kFrame);
    input.Release(p);
    world->Step(kFrame);
  }

  // Entries inside the list and clear of each other, each title inside its button; the list, its bar,
  // the title, the close button and the switches clear of each other, on the screen and the panel.
  void ExpectCleanLayout(glm::vec2 screenSize) {
  // The size is a parameter because one test changes the screen after SetUp, when GetParam no
  // longer describes it.
  const engine::UiRect screen{{0, 0}, screenSize};
  const engine::UiRect viewRect = OnScreen(*view);
  // A list of fifty-odd entries in one or two columns would be a long way down.
  std::vector<float> rowStarts;
  // Rows go downwards and y grows upwards, so an entry whose lower edge is no more than a pixel
  // below that of the first one belongs to the first row.
  for (LevelSlot* slot : slots)
    if (OnScreen(slot->gameObject()).min.y > OnScreen(slots[0]->gameObject()).min.y - 1) rowStarts.push_back(OnScreen(slot->gameObject()).min.x);
  EXPECT_GE(rowStarts.size(), 3u) << "entries in the first row";
  // The grid spans the list's width: one gap from its right edge.
  const float pixelsPerUnit = viewRect.size.x / view->GetComponent<engine::RectTransform>()->size().x;
  float right = 0;
  for (LevelSlot* slot : slots) right = std::max(right, OnScreen(slot->gameObject()).max().x);
  // Checked from both sides: columns that are too narrow leave a wide strip on the right, and
  // columns that are too wide run into the edge.
  EXPECT_NEAR(right, viewRect.max().x - LevelManager::kSlotGap * pixelsPerUnit, 1.0f);
  for (size_t i = 0; i < slots.size(); ++i) {
    const engine::UiRect r = OnScreen(slots[i]->gameObject());
    // Only the left and right edges are held to the view. A long list runs past it at the bottom,
    // and scrolling is there for that.
    EXPECT_GE(r.min.x, viewRect.min.x - 0.5f) << slots[i]->title->text;
    EXPECT_LE(r.max().x, viewRect.max().x + 0.5f) << slots[i]->title->text;
    // The title as drawn on this screen, in screen pixels, inside its button.
    EXPECT_LE(slots[i]->title->preferredSize().x * pixelsPerUnit, r.size.x) << slots[i]->title->text;
    // Starting at i + 1 compares each pair once and never an entry with itself.
    for (size_t j = i + 1; j < slots.size(); ++j)
      EXPECT_FALSE(Overlap(r, OnScreen(slots[j]->gameObject())))
          << slots[i]->title->text << " " << Describe(r) << " and " << slots[j]->title->text << " " << Describe(OnScreen(slots[j]->gameObject()));
  }

  // The fixed parts of the panel: the list, its scroll bar, the title, the close button, each switch and its label.
  std::vector<std::pair<std::string, engine::SceneObject*>> fixed = {
      {"list", view},
      {"scroll bar", &scroll->verticalScrollbar->gameObject()},
      {"title", world->Find("Canvas/LevelPanel/Panel/Title")},
      {"close", world->Find("Canvas/LevelPanel/Panel/BtnClose")}};
  // A label has its own rectangle that can reach beyond its switch, so the two are listed as
  // separate parts.
  for (engine::Toggle* toggle : {select->interToggle.get(), select->rewardToggle.get(), select->debugToggle.get()}) {
    fixed.emplace_back(toggle->gameObject().name(), &toggle->gameObject());
    fixed.emplace_back(toggle->gameObject().name() + " label", &toggle->transform().Find("Label")->gameObject());
  }
  const engine::UiRect panel = OnScreen(*world->Find("Canvas/LevelPanel/Panel"));
  EXPECT_TRUE(Inside(panel, screen)) << Describe(panel);
  for (size_t i = 0; i < fixed.size(); ++i) {
    // The title and the close button come from lookups by path, so a missing one ends the check
    // here, before it is dereferenced.
    ASSERT_TRUE(fixed[i].second) << fixed[i].first;
    const engine::UiRect r = OnScreen(*fixed[i].second);
    EXPECT_TRUE(Inside(r, screen)) << fixed[i].first << " " << Describe(r);
    // The close button sits on the panel's corner.
    if (fixed[i].first != "close") {
      EXPECT_TRUE(Inside(r, panel)) << fixed[i].first << " " << Describe(r);
    }
    for (size_t j = i + 1; j < fixed.size(); ++j)
      EXPECT_FALSE(Overlap(r, OnScreen(*fixed[j].second)))
          << fixed[i].first << " " << Describe(r) << " and " << fixed[j].first << " " << Describe(OnScreen(*fixed[j].second));
  }
  }

  LevelManager* select = nullptr;
  // These point into the home scene of the current world and are dead once another scene has been
  // loaded.
  std::vector<LevelSlot*> slots;
  engine::SceneObject* view = nullptr;
  engine::ScrollRect* scroll = nullptr;
};

TEST_P(LevelSelectLayoutTest, NoTwoEntriesOrSwitchesOverlapAndEveryTitleFitsItsButton) {
  std::vector<std::string> expected;
  for (int i = 1; i <= 40; ++i) {
    expected.push_back("Level: " + std::to_string(i));
    // All nine mini-games follow a level up to 40, so each stands right behind its level and none
    // is left for the end of the list.
    if (const std::string minigame = LevelManager::MinigameTitle(i); !minigame.empty()) expected.push_back(minigame);
  }
  for (int n = 1; n <= 4; ++n) expected.push_back("Story " + std::to_string(n));
  ASSERT_EQ(expected.size(), 53u) << "forty levels, nine mini-games, four stories";
  // Must hold before the loop below, which indexes both lists with the same i.
  ASSERT_EQ(slots.size(), expected.size());
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i]->title->text, expected[i]) << i;

  ExpectCleanLayout(ScreenSize());

  engine::SoftwareCanvas picture(GetParam().width, GetParam().height);
  ASSERT_TRUE(picture.ok());
  engine::Renderer renderer(picture.renderer());
  renderer.Draw(*world);
  std::string why;
  // The picture is there to be looked at, one file per screen size. The test itself only requires
  // that it can be written.
  EXPECT_TRUE(picture.SavePng(test_support::OutputFile("level_select_" + Size() + ".png").string(), &why)) << why;
}

// The screen changing shape with the panel open (a phone's split screen, a tablet): the grid is laid
// out again for the new width.
TEST_P(LevelSelectLayoutTest, TheGridFollowsTheScreenWhenItChangesShape) {
  // The new shape has to differ from the one under test, so the tablet turns into a phone and all
  // the others turn into the tablet.
  const glm::ivec2 next = GetParam().width == 768 ? glm::ivec2{720, 1280} : glm::ivec2{768, 1024};
  engine::Screen::SetSize(next.x, next.y);
  // One frame is all the panel gets to lay itself out again. The slots gathered in SetUp are
  // measured once more, so they have to be moved rather than replaced.
  Run(kFrame);
  ExpectCleanLayout(glm::vec2(next));
}

// A bottom banner shown under the panel: the panel gives up the banner's height and stays laid out.
TEST_P(LevelSelectLayoutTest, ThePanelLeavesABannerItsRoom) {
  auto& ads = engine::DesktopAds::Of(*world);
  // Set before the banner is asked for, so that the request is filled and takes no time of its
  // own.
  ads.fillRate = 1;
  ads.loadSeconds = 0;
  ads.Init("5f3c9a1e2");
  ads.LoadBanner(engine::BannerPosition::Bottom);
  Run(1.2f);  // a load the scene asked for may be under way
  ASSERT_TRUE(ads.bannerShown());
  // The share is a fraction of the screen's height: 0.05 of 1280 would be 64 pixels, and the
  // panel's lower edge has to stay at or above that line.
  const float banner = ads.BannerShareBottom() * static_cast<float>(GetParam().height);
  ASSERT_GT(banner, 0);
  EXPECT_GE(OnScreen(*world->Find("Canvas/LevelPanel/Panel")).min.y, banner - 0.5f);
  ExpectCleanLayout(ScreenSize());
}

// Scrolling the list by the pointer brings every entry into the view, where a tap reaches that entry
// and nothing else; a slot outside the view cannot be tapped through the panel.
TEST_P(LevelSelectLayoutTest, EveryEntryCanBeScrolledIntoViewAndTapped) {
  ASSERT_EQ(slots.size(), 53u);
  std::vector<bool> reached(slots.size(), false);
  const engine::UiRect viewRect = OnScreen(*view);
  // The limit of 60 only ends the loop if the list never gets to its end. Normally the position
  // check below breaks out, after the entries at that position have been examined.
  for (int drag = 0; drag < 60; ++drag) {
    for (size_t i = 0; i < slots.size(); ++i) {
      const engine::UiRect r = OnScreen(slots[i]->gameObject());
      engine::SceneObject* hit = Events().RaycastTop(r.center());
      // An entry wholly in view must be what a tap at its centre hits, and one whose centre is
      // outside must not be. An entry cut by the edge with its centre still inside is not judged,
      // and gets its turn after a later drag.
      if (Inside(r, viewRect)) {
        EXPECT_EQ(hit, &slots[i]->gameObject()) << slots[i]->title->text << " after " << drag << " drags";
        reached[i] = true;
      } else if (!viewRect.Contains(r.center())) {
        EXPECT_NE(hit, &slots[i]->gameObject()) << slots[i]->title->text << " is tappable outside the list";
      }
    }
    // The normalized position runs from 1 at the top to 0 at the end of the list.
    if (scroll->verticalNormalizedPosition() <= 0.001f) break;
    // Less than a full view, so that the stops overlap and an entry cut by the edge at one of them
    // is whole at the next.
    DragUp(viewRect.size.y * 0.6f);
  }
  EXPECT_LE(scroll->verticalNormalizedPosition(), 0.001f) << "the list reaches its end";
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_TRUE(reached[i]) << slots[i]->title->text << " never came into view";

  // Back up to level 30 and tap it: its level plays.
  LevelSlot* level30 = nullptr;
  for (LevelSlot* slot : slots)
    if (slot->title->text == "Level: 30") level30 = slot;
  ASSERT_TRUE(level30);
  // Drags towards the entry: if it lies above the middle, the list is pulled down by a negative
  // distance. Steps of 0.3 of the view are small enough not to jump over it.
  for (int drag = 0; drag < 20 && !Inside(OnScreen(level30->gameObject()), viewRect); ++drag)
    DragUp(OnScreen(level30->gameObject()).center().y > viewRect.center().y ? -viewRect.size.y * 0.3f : viewRect.size.y * 0.3f);
  ASSERT_TRUE(Inside(OnScreen(level30->gameObject()), viewRect));
  Tap(OnScreen(level30->gameObject()).center());
  // The tap only asks for the level. This extra frame gives the scene time to change, after which
  // level30 must not be used.
  world->Step(kFrame);
  EXPECT_EQ(DataManager::CurrentLevel(), 30);
  EXPECT_EQ(Scene(), "GameplayScene");
}

// GoogleTest needs names that are unique and made of letters, digits and underscores, so width and
// height are joined by an "x". A failing screen can then be told from the test's name.
INSTANTIATE_TEST_SUITE_P(Screens, LevelSelectLayoutTest,
                         ::testing::Values(ScreenShape{720, 1280}, ScreenShape{360, 640}, ScreenShape{405, 720},
                                           ScreenShape{1280, 720}, ScreenShape{1080, 2340}, ScreenShape{768, 1024}),
                         [](const ::testing::TestParamInfo<ScreenShape>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
