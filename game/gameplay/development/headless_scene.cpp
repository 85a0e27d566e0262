/*
 * Prepares global game state, loads one scene into a world with a manual clock, steps it frame by
 * frame and optionally draws the last frame to a PNG. The data folder, the record and link
 * recording are set before the scene loads, so its components meet them from their first frame.
 * Each failure goes through one helper, which logs a single line and yields status 2.
 */
#include "game/gameplay/development/headless_scene.h"

#include <limits>
#include <memory>

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/link_opener.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "game/gameplay/development/headless_player.h"
#include "game/home/data_manager.h"
#include "game/home/level_mode.h"

namespace Spanfolk::Gameplay::Development {

using Home::GameManager::DataManager;
using Home::GameManager::LevelMode;

int RunSceneHeadless(const SceneShot& shot) {
  auto fail = [](const std::string& why) {
    engine::LogError("Scene screenshot: " + why);
    return 2;
  };
  // Held at function scope, so the scratch folder outlives the world below, which goes at the end
  // of its own block.
  std::optional<ScratchDataFolder> scratch;
  if (!shot.useDataFolder) {
    scratch.emplace();
    if (scratch->path().empty()) return fail("cannot make a temporary data folder");
  }
  if (shot.level) {
    DataManager::SetCurrentLevel(*shot.level);
    DataManager::SetFirstTimePlaying(0);
  }
  if (shot.next) {
    if (*shot.next == "minigame") DataManager::SetNextLevelToLoad(LevelMode::MINIGAME);
    else if (*shot.next == "bridge") DataManager::SetNextLevelToLoad(LevelMode::BRIDGE_BUILDING);
    else return fail("--next takes minigame or bridge, not " + *shot.next);
  }
  engine::LinkOpener::SetRecording(true);  // nothing leaves the machine from a screenshot run

  // The renderer is built on the canvas's SDL renderer; declared second, it is destroyed first.
  std::optional<engine::SoftwareCanvas> canvas;
  std::optional<engine::Renderer> renderer;
  if (!shot.screenshot.empty()) {
    canvas.emplace(engine::Screen::width(), engine::Screen::height());
    if (!canvas->ok()) return fail("no software renderer");
    renderer.emplace(canvas->renderer());
    renderer->textures().rasterBudget = std::numeric_limits<int>::max();  // one frame, drawn whole
  }
  int status = 0;
  {
    engine::World world(std::make_unique<engine::ManualClock>());
    if (!world.scenes().LoadSceneNow(shot.scene)) return fail("no scene \"" + shot.scene + "\"");
    constexpr float kFrame = 1.0f / 60;
    world.Step(kFrame);
    for (const std::string& name : shot.press) {
      // Looked up anew for each name, since the previous press or its frame may have loaded
      // another scene.
      engine::SceneObject* obj = world.Find(name);
      engine::Button* button = obj ? obj->GetComponent<engine::Button>() : nullptr;
      if (!button) {
        world.Quit();
        return fail("no active button \"" + name + "\" in \"" + world.scenes().activeScene().name + "\"");
      }
      button->Press();
      world.Step(kFrame);
    }
    while (!engine::Time::Reached(world.time(), shot.at)) world.Step(kFrame);
    // The first frame and the one after each press count towards `at`: with 0.5 s and no presses
    // about 30 frames run in all.
    if (renderer) {
      renderer->Draw(world);
      SDL_RenderPresent(canvas->renderer());
      std::string why;
      // A failed save sets the status instead of returning, so Quit still runs.
      if (!canvas->SavePng(shot.screenshot, &why)) status = fail(why);
      else engine::Log("Screenshot of \"" + world.scenes().activeScene().name + "\" at " +
                       std::to_string(world.time().time) + " s: " + shot.screenshot);
    }
    world.Quit();
  }
  return status;
}

}  // namespace Spanfolk::Gameplay::Development
