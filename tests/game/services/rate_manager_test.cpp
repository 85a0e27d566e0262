// The rating prompt: opening freezes the game and restarts the counter, the skip text keeps to real
// time while the game stands, and each answer (five stars, fewer, later) does its own thing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/device_info.h"
#include "engine/platform/link_opener.h"
#include "engine/time/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/home/data_manager.h"
#include "game/services/cc_interface.h"
#include "game/services/rate_manager.h"
#include "test_support.h"

namespace {

using Spanfolk::Home::GameManager::DataManager;

// Builds the prompt by hand: a root with RateManager, and below it a panel that holds the skip
// label and the thanks image. Panel and thanks start inactive, so a test that finds them active
// knows that the prompt opened them.
class RatePrompt : public ::testing::Test {
 protected:
  RatePrompt() {
    // With recording on, the tests can read the requested links back through Recorded().
    engine::LinkOpener::SetRecording(true);
    engine::LinkOpener::ClearRecorded();
    world.CreateObject("Services")->AddComponent<CC_Interface>();
    engine::SceneObject* root = world.CreateObject("Rate");
    root->AddComponent<engine::RectTransform>();
    prompt = root->AddComponent<RateManager>();
    panel = world.CreateObject("RatePanel", &root->transform());
    panel->AddComponent<engine::RectTransform>();
    engine::SceneObject* label = world.CreateObject("Label", &panel->transform());
    label->AddComponent<engine::RectTransform>();
    skip = label->AddComponent<engine::Text>();
    thanks = world.CreateObject("Thanks", &panel->transform());
    thanks->SetActive(false);
    panel->SetActive(false);
    prompt->ratePanel = panel;
    prompt->text_skipButton = skip;
    prompt->thanksImg = thanks;
    // The first frame runs only after the three references are set, so the component starts with
    // its panel, text and image connected.
    Frame();
  }
  ~RatePrompt() override {
    // The time scale is static and a test may end with the prompt open, so it is set back to 1
    // here. Otherwise the next test would begin frozen.
    engine::Time::SetTimeScale(1);
    engine::LinkOpener::ClearRecorded();
    engine::LinkOpener::SetRecording(false);
    world.Quit();
  }
  void Frame() { world.Step(0.02f); }
  // Turns seconds into frames of 0.02. Adding 0.5 rounds to the nearest count: 2.4 / 0.02 may come
  // out just below 120 in float arithmetic, and plain truncation would lose a frame.
  void RealSeconds(float s) {
    for (int i = 0; i < static_cast<int>(s / 0.02f + 0.5f); ++i) Frame();
  }

  // Declared before the World, and so destroyed after it: the temporary folder is still there
  // while the World is torn down.
  test_support::TempDataFolder data;
  engine::World world{std::make_unique<engine::ManualClock>()};
  RateManager* prompt = nullptr;
  engine::SceneObject* panel = nullptr;
  engine::SceneObject* thanks = nullptr;
  engine::Text* skip = nullptr;
};

TEST_F(RatePrompt, OpeningFreezesTheGameAndRestartsTheCounter) {
  DataManager::SetShowRateIndex(3);
  prompt->OpenRate();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(DataManager::ShowRateIndex(), 0);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  // Snapshot of game time. After 50 more frames it must be exactly equal, since a time scale of 0
  // adds nothing per frame.
  const double gameTime = world.time().time;
  RealSeconds(1);
  EXPECT_EQ(world.time().time, gameTime);
}

TEST_F(RatePrompt, TheSkipTextIsHiddenForTwoAndAHalfRealSecondsThenFadesInWhileTheGameStands) {
  prompt->OpenRate();
  EXPECT_EQ(skip->color().a, 0);
  // 2.4 seconds is just short of the 2.5 second delay, so the text must still be fully
  // transparent.
  RealSeconds(2.4f);
  EXPECT_EQ(skip->color().a, 0);
  RealSeconds(0.85f);  // halfway through the fade
  // 2.4 + 0.85 = 3.25 seconds, which is 0.75 into the fade. The wide bounds allow for frame
  // rounding and for the shape of the curve.
  EXPECT_GT(skip->color().a, 0.2f);
  EXPECT_LT(skip->color().a, 0.8f);
  // Brings the total to 4.05 seconds, just past the end of the fade at about 4.
  RealSeconds(0.8f);
  EXPECT_FLOAT_EQ(skip->color().a, 1);
  EXPECT_EQ(engine::Time::timeScale(), 0);
}

TEST_F(RatePrompt, EachAnswerRecordsItselfAndOnlyFiveStarsOpenTheStore) {
  struct Case {
    const char* answer;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*answerWith)(RateManager&);
    int rateStatus;
    bool store, thanksShown, openAfterOneSecond;
  };
  const Case cases[] = {{"five stars", [](RateManager& r) { r.OnRate5Star(); }, 1, true, true, true},
                        {"two stars", [](RateManager& r) { r.OnRateBelow5Star(); }, 1, false, false, false},
                        {"later", [](RateManager& r) { r.SkipRate(); }, 0, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The status would otherwise carry over from the previous answer, and "later" could not be
    // seen to leave it at 0.
    DataManager::SetRateStatus(0);
    engine::LinkOpener::ClearRecorded();
    prompt->OpenRate();
    // OpenRate has already set the counter to 0, so it is moved to 2 here. A 0 found afterwards
    // must come from the answer itself: only "later" restarts the counter, while both ratings
    // leave it at 2.
    DataManager::SetShowRateIndex(2);
    c.answerWith(*prompt);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_EQ(DataManager::RateStatus(), c.rateStatus);
    // The second row also proves that the thanks image shown for five stars in the first row was
    // hidden again.
    EXPECT_EQ(thanks->activeSelf(), c.thanksShown);
    EXPECT_EQ(DataManager::ShowRateIndex(), c.rateStatus == 0 ? 0 : 2);
    const std::vector<std::string> store{engine::LinkOpener::StorePage(engine::DeviceInfo::PackageIdentifier())};
    EXPECT_EQ(engine::LinkOpener::Recorded(), c.store ? store : std::vector<std::string>{});
    engine::Time::SetTimeScale(0);  // the thanks are timed in real seconds
    // openAfterOneSecond is in fact checked at 1.4 seconds and the closing at 1.6, so the thanks
    // must end between the two. The other answers have closed the panel by the first check.
    RealSeconds(1.4f);
    EXPECT_EQ(panel->activeSelf(), c.openAfterOneSecond);
    RealSeconds(0.2f);
    EXPECT_FALSE(panel->activeSelf());
    engine::Time::SetTimeScale(1);
    // Whatever the stars, a player who rated is never asked again.
    EXPECT_EQ(Spanfolk::Gameplay::GameplayController::RatingPromptOpens(3, 3, 3, 3, DataManager::RateStatus()),
              c.rateStatus == 0);
  }
}

TEST_F(RatePrompt, ASecondPromptRemovesItself) {
  engine::SceneObject* copy = world.CreateObject("Rate2");
  copy->AddComponent<RateManager>();
  // The copy destroys its own object in the next frame, so its absence is checked through a Ref
  // rather than the raw pointer.
  const engine::Ref<engine::SceneObject> copyRef(copy);
  Frame();
  EXPECT_EQ(RateManager::Instance.get(), prompt);
  EXPECT_FALSE(copyRef);
}

}  // namespace
