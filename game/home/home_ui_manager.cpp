#include "game/home/home_ui_manager.h"

#include "game/home/data_manager.h"
#include "game/home/home_widgets.h"

namespace Spanfolk::Home::HomeUI {

void UIManager::Awake() {
  if (!Instance) Instance = this;
}

void UIManager::UpdateCoinUI() { HomeWidgets::SetText(text_coinValue.get(), std::to_string(GameManager::DataManager::Coin())); }

void UIManager::OpenMaxLevelPanel() {
  if (maxLevelPanel) maxLevelPanel->SetActive(true);
}

void UIManager::CloseMaxLevel() {
  if (maxLevelPanel) maxLevelPanel->SetActive(false);
}

SPANFOLK_REGISTER_COMPONENT(UIManager);

}  // namespace Spanfolk::Home::HomeUI
