// The end card: the reward stored before anything moves, the count-up, the smartness sentence, the
// bonus offer and its developer switch, and a second show that pays nothing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/canvas_group.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/home/data_manager.h"
#include "game/ultils/cheat_setting.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

using Spanfolk::Gameplay::UI::EndcardManager;
using Spanfolk::Home::GameManager::DataManager;
using Spanfolk::Ultils::CheatSetting;

class Endcard : public GameplayUiTest {
 protected:
  ~Endcard() override {
    CheatSetting::cheatOn = false;
    CheatSetting::rewardAdsOn = true;
  }
  // The distinct values the total shows over `seconds`, in order.
  std::vector<int> Totals(EndcardManager& card, float seconds) {
    std::vector<int> seen;
    for (int i = 0; i < FramesFor(seconds); ++i) {
      const int v = std::stoi(card.text_totalCoin->GetText());
      if (seen.empty() || seen.back() != v) seen.push_back(v);
      player.Frame();
    }
    return seen;
  }
  static std::vector<int> Range(int from, int to, int step) {
    std::vector<int> v;
    for (int x = from; x <= to; x += step) v.push_back(x);
    return v;
  }
};

TEST(EndcardSmartness, SentenceFromTheLevelWithTwoDecimals) {
  const std::pair<int, const char*> cases[] = {{1, "1.67"}, {30, "50.00"}, {60, "100.00"}, {90, "100.00"}, {0, "1.00"}};
  for (auto [level, s] : cases)
    EXPECT_EQ(EndcardManager::SmartInfo(level), std::string("YOU ARE SMARTER THAN ") + s + "% OF ALL PLAYERS");
}

TEST_F(Endcard, PaysOnceCountsUpInFifteenStepsAndTheBonusCountsOn) {
  Load(1);
  EndcardManager& card = *EndcardManager::Instance;
  DataManager::SetCoin(100);
  card.ShowEndcard();
  EXPECT_EQ(DataManager::Coin(), 145);  // stored before any animation
  EXPECT_TRUE(card.panel_parent->gameObject().activeSelf());
  EXPECT_EQ(card.text_smartInfo->GetText(), EndcardManager::SmartInfo(1));
  EXPECT_EQ(card.text_coinReward->GetText(), "+45");
  EXPECT_EQ(card.text_coinBonusAds->GetText(), "+90");
  EXPECT_EQ(Totals(card, 2.5f), Range(100, 145, 3));
  for (auto& star : card.stars) EXPECT_FLOAT_EQ(star->transform().localScale().x, 1);

  card.ShowEndcard();  // a second show pays nothing
  EXPECT_EQ(DataManager::Coin(), 145);

  card.btn_showCoinAds->Press();  // no advertising facade: no video, no reward
  EXPECT_EQ(DataManager::Coin(), 145);

  CheatSetting::cheatOn = true;
  CheatSetting::rewardAdsOn = false;
  card.btn_showCoinAds->Press();
  EXPECT_EQ(DataManager::Coin(), 190);
  EXPECT_EQ(card.text_coinReward->GetText(), "+90");
  EXPECT_EQ(Totals(card, 1.0f), Range(148, 190, 3));  // from 145, its first step written at once
  auto* group = card.btn_showCoinAds->GetComponent<engine::CanvasGroup>();
  EXPECT_FLOAT_EQ(group->alpha, 0.5f);
  EXPECT_FALSE(card.btn_showCoinAds->IsInteractable());
  card.btn_showCoinAds->Press();  // used up
  EXPECT_EQ(DataManager::Coin(), 190);
}

TEST_F(Endcard, ALevelFollowedByAStoryHidesTheWayHome) {
  Load(1);
  EndcardManager& card = *EndcardManager::Instance;
  card.hasStoryNext = true;
  card.ShowEndcard();
  Frames(2);
  EXPECT_FALSE(card.obj_returnHomeBtn->activeSelf());
  EXPECT_TRUE(card.btn_nextLevel->gameObject().activeInHierarchy());
}

}  // namespace
}  // namespace gameplay_ui
