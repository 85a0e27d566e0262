/*
 * Plays one mini-game from a script and reports the outcome as a line of JSON. RunMinigameHeadless
 * prepares the data folder, the script and the world, then calls Play, which goes through Begin,
 * Run and Read in that order and stops early if Begin fails. Frame is where the world is stepped,
 * so the frame counter and the afterFrame hook keep up with it. The exit code is 0 for a win, 1
 * for a run without one and 2 for an error.
 */
#include "game/minigame/development/headless_minigame.h"

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/net/reachability.h"
#include "engine/render/camera.h"
#include "game/gameplay/development/headless_player.h"
#include "game/home/data_manager.h"
#include "game/home/level_mode.h"
#include "game/minigame/boss.h"
#include "game/minigame/cart.h"
#include "game/minigame/explode_item.h"
#include "game/minigame/interact_manager.h"
#include "game/minigame/level_loader.h"
#include "game/minigame/stamping.h"
#include "game/scene_names.h"

namespace Spanfolk::MiniGame::Development {

using Home::GameManager::DataManager;
using Home::GameManager::LevelMode;
using ojson = nlohmann::ordered_json;

// From the third mini-game on, the levels follow a pattern of two per nine: n = 3 gives q = 1 and
// level 13, n = 4 gives 16, n = 5 gives q = 2 and level 22. The first two do not fit it, as the
// formula would give 4 and 7, so they are answered separately.
int LevelBeforeMinigame(int n) {
  if (n <= 1) return 3;
  if (n == 2) return 8;
  const int q = (n - 1) / 2;
  return n % 2 == 1 ? 9 * q + 4 : 9 * q + 7;
}

// The ordered JSON type keeps the keys in the order written here. "coins" and "boss" stay in the
// line as null when the mini-game has no such object, while "error" appears only when there is
// one.
std::string ToJsonLine(const MinigameResult& r) {
  ojson out = ojson::object();
  out["minigame"] = r.minigame;
  out["won"] = r.won;
  out["seconds"] = std::round(r.seconds * 100.0) / 100.0;
  if (r.hasCart)
    out["coins"] = {{"cart", r.cartCoins}, {"counted", r.countedCoins}, {"threshold", r.threshold}};
  else
    out["coins"] = nullptr;
  out["boss"] = r.hasBoss ? ojson(r.bossHit ? "hit" : "standing") : ojson(nullptr);
  out["blasts"] = r.blasts;
  out["stamps"] = r.stamps;
  out["CurrentLevel"] = r.currentLevel;
  out["NextLevelToLoad"] = r.nextLevelToLoad;
  if (!r.error.empty()) out["error"] = r.error;
  return out.dump();
}

// The blast counter is static and may already be above zero, so its starting value is kept and
// Read reports the difference.
MinigamePlayer::MinigamePlayer(engine::World& world) : world_(world), blastsBefore_(ExplodeItem::explodedCount) {
  engine::Reachability::Force(true);
}

MinigamePlayer::~MinigamePlayer() { engine::Reachability::Force(std::nullopt); }

void MinigamePlayer::Frame() {
  world_.Step(kFrame);
  ++frames_;
  if (afterFrame) afterFrame();
}

bool MinigamePlayer::Begin(int n, std::string& error) {
  // These three values are set before the scene loads, so the start steps of the first frame
  // already find them.
  DataManager::SetFirstTimePlaying(0);
  DataManager::SetCurrentLevel(LevelBeforeMinigame(n));
  DataManager::SetNextLevelToLoad(LevelMode::MINIGAME);
  if (!world_.scenes().LoadSceneNow(SceneNames::kMinigame)) {
    error = "the scene \"MinigameScene\" cannot be loaded";
    return false;
  }
  Frame();  // start steps: the loader creates the template
  // A mini-game that cannot be loaded sends the game on to the next level; the loader said why.
  if (world_.scenes().activeScene().name != SceneNames::kMinigame ||
      (LevelLoader::Instance && !LevelLoader::Instance->loadError().empty())) {
    error = "no mini-game " + std::to_string(n) + " (\"" + LevelLoader::TemplatePath(n) + "\" cannot be loaded)";
    // Passed on through errorLogged, so that RunMinigameHeadless does not log the same failure
    // again.
    loaderLogged_ = true;
    return false;
  }
  if (!Join(error)) return false;
  // Join has just confirmed that the loader exists, so it can be dereferenced here.
  if (!LevelLoader::Instance->currentMap) {
    error = "no mini-game " + std::to_string(n) + " (\"" + LevelLoader::TemplatePath(n) + "\")";
    return false;
  }
  return true;
}

bool MinigamePlayer::Join(std::string& error) {
  if (!LevelLoader::Instance || !InteractManager::Instance || !engine::Camera::main()) {
    error = "\"MinigameScene\" lacks the loader, the interaction manager or the camera";
    return false;
  }
  return true;
}

bool MinigamePlayer::Won() const { return InteractManager::Instance && InteractManager::Instance->isWin; }

namespace {

// Where the finger is at `time` along a step: between the two points around it, in screen pixels.
glm::vec2 FingerAt(const ScriptStep& step, float time) {
  const auto& p = step.points;
  // The last point is the answer for times past the end; the loop replaces it when a segment holds
  // the time.
  glm::vec2 at = p.back().at;
  if (time <= p.front().time) {
    at = p.front().at;
  } else {
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      if (time > p[i + 1].time) continue;
      const float span = p[i + 1].time - p[i].time;
      // Points at 1 s and 3 s with a time of 1.5 s give k = 0.25. A span of zero takes the later
      // point instead of dividing by zero.
      const float k = span > 0 ? (time - p[i].time) / span : 1.0f;
      at = p[i].at + (p[i + 1].at - p[i].at) * k;
      break;
    }
  }
  if (step.screen) return at;
  engine::Camera* cam = engine::Camera::main();
  // World points are converted on each call, so the finger follows them if the camera moves.
  return cam ? glm::vec2(cam->WorldToScreenPoint(glm::vec3(at, 0))) : at;
}

}  // namespace

// Sends at most one finger event per frame: a press, a move or a release. A tap therefore takes
// two frames, pressed in one and released in the next, and the following step can press one frame
// after that at the earliest.
void MinigamePlayer::Run(const MinigameScript& script, MinigameResult& result) {
  auto& input = world_.GetSystem<engine::InputSystem>();
  // Times are counted in frames so the same script meets the same frames on every machine.
  const uint64_t first = frames_;
  auto now = [&] { return static_cast<float>(frames_ - first) * kFrame; };
  // A multiple of the frame time may land just under a step's time; the tolerance keeps the event
  // from slipping to the next frame.
  constexpr float kEps = 1e-4f;
  size_t next = 0;
  bool down = false;
  while (now() < script.seconds - kEps) {
    const float t = now();
    if (next < script.steps.size()) {
      const ScriptStep& step = script.steps[next];
      if (!down) {
        if (t + kEps >= step.start()) {
          input.Press(FingerAt(step, t));
          down = true;
        }
      } else if (step.tap || t + kEps >= step.end()) {
        input.Release(FingerAt(step, t));
        down = false;
        ++next;
      } else {
        input.MoveTo(FingerAt(step, t));
      }
    }
    Frame();
    if (Won()) break;
  }
  // A win or the end of the script's time can leave the loop in mid-step, so a finger still down
  // is lifted.
  if (down) input.Release();
  result.seconds = now();
  result.won = Won();
}

void MinigamePlayer::Read(MinigameResult& r) const {
  // The finger's stamp only; blasts cut craters with stamps of their own.
  InteractManager* interact = InteractManager::Instance.get();
  if (interact && interact->stamp) r.stamps = interact->stamp->stampsMade;
  r.blasts = ExplodeItem::explodedCount - blastsBefore_;
  if (auto* cart = world_.FindObjectOfType<Cart>()) {
    r.hasCart = true;
    r.countedCoins = cart->totalCoin;
    r.cartCoins = cart->coinsIn();
    r.threshold = Cart::Threshold(cart->totalCoin);
  }
  if (auto* boss = world_.FindObjectOfType<Boss>()) {
    r.hasBoss = true;
    r.bossHit = boss->isWin;
  }
  r.currentLevel = DataManager::CurrentLevel();
  r.nextLevelToLoad = DataManager::NextLevelToLoad();
}

MinigameResult MinigamePlayer::Play(int n, const MinigameScript& script) {
  MinigameResult r;
  r.minigame = n;
  if (n < 1) {
    r.error = "no mini-game " + std::to_string(n) + " (they count from 1)";
    return r;
  }
  // A script whose mini-game is 0 fits every number.
  if (script.minigame != 0 && script.minigame != n) {
    r.error = "the script is for mini-game " + std::to_string(script.minigame);
    return r;
  }
  loaderLogged_ = false;
  if (!Begin(n, r.error)) {
    r.errorLogged = loaderLogged_;
    return r;
  }
  Run(script, r);
  Read(r);
  return r;
}

int RunMinigameHeadless(int n, const std::optional<std::string>& scriptFile, bool useDataFolder, std::ostream& out,
                        const std::function<bool(engine::World&)>& afterFrame) {
  MinigameResult result;
  result.minigame = n;
  auto refuse = [&](const std::string& why) {
    result.error = why;
    engine::LogError("Headless mini-game: " + why);
    out << ToJsonLine(result) << std::endl;
    return 2;
  };
  // Declared outside the world's block, so the temporary folder is still there while the world
  // quits and is destroyed.
  std::optional<Gameplay::Development::ScratchDataFolder> scratch;
  if (!useDataFolder) {
    scratch.emplace();
    if (scratch->path().empty()) return refuse("cannot make a temporary data folder");
  }
  MinigameScript script;
  if (scriptFile) {
    std::string why;
    auto loaded = MinigameScript::Load(*scriptFile, &why);
    if (!loaded) return refuse(why);
    script = *loaded;
  }
  {
    engine::World world(std::make_unique<engine::ManualClock>());
    MinigamePlayer player(world);
    bool wantsMore = static_cast<bool>(afterFrame);
    if (afterFrame) player.afterFrame = [&] { wantsMore = afterFrame(world); };
    result = player.Play(n, script);
    // Runs on for as long as the hook's latest answer was true, up to a million frames. The result
    // has already been read, so these frames do not change it.
    for (int i = 0; wantsMore && result.error.empty() && i < 1000000; ++i) player.Frame();
    player.afterFrame = nullptr;
    world.Quit();
  }
  if (!result.error.empty()) {
    if (!result.errorLogged) engine::LogError("Headless mini-game: " + result.error);
    out << ToJsonLine(result) << std::endl;
    return 2;
  }
  out << ToJsonLine(result) << std::endl;
  return result.won ? 0 : 1;
}

}  // namespace Spanfolk::MiniGame::Development
