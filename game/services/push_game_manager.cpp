/*
 * Decides whether the end card offers a promoted app, shows the panel and pays for taking the
 * offer. CanShowPushGame and ShowPushGame share the test in Offered, which combines the remote
 * level rule with the state of the cross-promotion service. The won-level counter in DataManager
 * paces the offers: showing the panel resets it, and a clash with the rating prompt lowers it by
 * one. Both buttons end in Hide.
 */
#include "game/services/push_game_manager.h"

#include <cmath>

#include "engine/tween/tween.h"
#include "engine/ui/ui_action.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/home/data_manager.h"
#include "game/publish.h"
#include "game/services/cc_push_more_games.h"
#include "game/services/net/log_manager.h"
#include "game/services/net/remote_config.h"

SPANFOLK_REGISTER_COMPONENT(PushGameManager);
SPANFOLK_UI_ACTION(PushGameManager, OnDownloadClick);
SPANFOLK_UI_ACTION(PushGameManager, OnNoThanksClick);

using Spanfolk::Home::GameManager::DataManager;

namespace {
// The name comes from the remote configuration or the more-games list: a long one is cut, not wrapped
// over the panel.
std::string Shortened(const std::string& name) {
  // The limit counts bytes, not characters, so accented or non-Latin names are cut after fewer
  // letters.
  if (name.size() <= PushGameManager::kMaxTitleChars) return name;
  // Leaves room for the three dots. If a three-byte character fills bytes 36 to 38, the cut moves
  // from 37 back to 36 and the result is 39 bytes long.
  size_t cut = PushGameManager::kMaxTitleChars - 3;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
  return name.substr(0, cut) + "...";
}
}  // namespace

void PushGameManager::Awake() {
  Spanfolk::Publish(*this, Instance);
}

bool PushGameManager::LevelAllows(int level, int pushGameIndex, float levelStartShowPush, float indexShowPush) {
  if (static_cast<float>(level) == levelStartShowPush) return true;
  // A step below 1 is refused: 0 would make fmod return NaN, and 0.5 would divide every whole
  // counter.
  if (!(indexShowPush >= 1)) return false;
  // With start 2 and step 4, level 7 passes at counter 4 but not at 5. Counter 0 is a multiple
  // too, so it passes from the start level on.
  return std::fmod(static_cast<double>(pushGameIndex), static_cast<double>(indexShowPush)) == 0 &&
         static_cast<float>(level) >= levelStartShowPush;
}

bool PushGameManager::Offered(int currentLevel) const {
  const DataRemote& d = RemoteConfigManager::Config().data;
  if (!LevelAllows(currentLevel, DataManager::PushGameIndex(), d.levelStartShowPush, d.indexShowPush)) return false;
  CC_PushMoreGames* promo = CC_PushMoreGames::current.get();
  return promo && !promo->CheckDownloadedGame() && promo->isPush;
}

// Not a plain query: while the rating prompt is flagged it lowers the stored counter, so a
// repeated call for one level can lower it again.
bool PushGameManager::CanShowPushGame(int currentLevel) {
  if (!Offered(currentLevel)) return false;
  auto* controller = Spanfolk::Gameplay::GameplayController::Instance.get();
  if (controller && controller->isShowRate) {
    // The rating prompt had this level; the panel waits for the next won one.
    DataManager::SetPushGameIndex(DataManager::PushGameIndex() - 1);
    return false;
  }
  return true;
}

void PushGameManager::ShowPushGame(int currentLevel) {
  // Repeating the test also guarantees that the service pointer read next is not null.
  if (!Offered(currentLevel)) return;
  CC_PushMoreGames* promo = CC_PushMoreGames::current.get();
  promo->CreateIconPush(img_pushGameIcon);
  if (text_pushGameTitle) text_pushGameTitle->SetText(Shortened(promo->nameGame));
  if (text_noThanks) {
    glm::vec4 c = text_noThanks->color();
    c.a = 0;
    text_noThanks->SetColor(c);
    engine::tweens::Fade(*text_noThanks, 1, 2);
  }
  if (mainPanel) mainPanel->SetActive(true);
  DataManager::SetPushGameIndex(0);
}

void PushGameManager::Hide() {
  if (mainPanel) mainPanel->SetActive(false);
}

void PushGameManager::OnDownloadClick() {
  CC_PushMoreGames* promo = CC_PushMoreGames::current.get();
  // The reward is once per promoted app: a second press (or a panel left over) pays nothing.
  if (!promo || promo->CheckDownloadedGame()) {
    Hide();
    return;
  }
  promo->OnDownloadedGame();
  Hide();
  using Spanfolk::Gameplay::UI::EndcardManager;
  EndcardManager* endcard = EndcardManager::Instance.get();
  // The reward takes exactly one route: through the end card's gold sequence if there is an end
  // card, otherwise straight onto the stored coins.
  if (endcard)
    StartSequence(endcard->OnStartUpdateGold(kDownloadReward));
  else
    DataManager::SetCoin(DataManager::Coin() + kDownloadReward);
  LogManager::LogResource(FlowType::source, "download push game free coin", "coin", kDownloadReward,
                          endcard ? endcard->startLevel : DataManager::CurrentLevel());
}

void PushGameManager::OnNoThanksClick() { Hide(); }
