/*
 * Shows the stored coins and opens or closes the max-level panel, which HomeManager reaches
 * through Instance. The coin text is a snapshot: after the stored coins change, it stays as it was
 * until UpdateCoinUI runs.
 */
#include "game/home/home_ui_manager.h"

#include "engine/ui/ui_action.h"
#include "game/home/data_manager.h"
#include "game/publish.h"

namespace Spanfolk::Home::HomeUI {

void UIManager::Awake() {
  Publish(*this, Instance);
}

void UIManager::UpdateCoinUI() {
  if (text_coinValue) text_coinValue->SetText(std::to_string(GameManager::DataManager::Coin()));
}

void UIManager::OpenMaxLevelPanel() {
  if (maxLevelPanel) maxLevelPanel->SetActive(true);
}

void UIManager::CloseMaxLevel() {
  if (maxLevelPanel) maxLevelPanel->SetActive(false);
}

SPANFOLK_REGISTER_COMPONENT(UIManager);
SPANFOLK_UI_ACTION(UIManager, CloseMaxLevel);

}  // namespace Spanfolk::Home::HomeUI
