// The game executable.
//   spanfolk-bridges                                  the window, from the splash to the home screen (or,
//                                                     on a first run, straight into level 1)
//   spanfolk-bridges --level N [--solution FILE]      the window at level N (a scratch record); with a
//                                                     solution, it is placed piece by piece and played
//   spanfolk-bridges --scene NAME [--level N]         the window opening on scene NAME (a story, say) with
//                                                     a scratch record
//   spanfolk-bridges --headless --scene NAME [--level N] [--next minigame|bridge] [--press OBJECT]...
//                    [--screenshot out.png] [--at SECONDS]   runs a scene (Splash, HomeScene) without a
//                                                     window and captures it at SECONDS of game time
//   spanfolk-bridges --headless --level N [--solution FILE] [--screenshot out.png --at SECONDS]
//                                                     plays at fixed steps without a window and prints one
//                                                     JSON line; optionally captures the frame at SECONDS
//                                                     of game time through the software renderer
//                                                     (--size WxH: the screen in pixels, 720x1280 unless given)
//   spanfolk-bridges --headless --level N --solution FILE --record out.webp [--size WxH] [--fps N]
//                                                     plays as above and writes the run as an animated WebP
//                                                     (360x640 at 15 frames a second unless given)
//   spanfolk-bridges --headless --minigame N [--script FILE] [--screenshot out.png --at SECONDS]
//                                                     plays mini-game N from a script of timed taps and drags
//                                                     and prints one JSON line
// Other options: --data DIR (the data folder), --fps N (target frame rate), --log-input.
// Headless runs get no ads unless --ad-fill R (0..1, the share of ad loads filled) asks for them;
// --ad-load S sets how many real seconds a load takes. They fetch no more-games list unless
// SPANFOLK_MORE_GAMES_HOST names a host.
// Without a display the window mode says so and plays the level's stored solution headless.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/audio/mixer_audio_backend.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/game_window.h"
#include "engine/platform/haptics.h"
#include "engine/platform/settings.h"
#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/webp_animation.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/development/headless_scene.h"
#include "game/gameplay/development/solution_replay.h"
#include "game/gameplay/run_recorder.h"
#include "game/gameplay/story_handler.h"
#include "game/home/data_manager.h"
#include "game/home/level_mode.h"
#include "game/minigame/development/headless_minigame.h"
#include "game/scene_names.h"

namespace {

using Spanfolk::Gameplay::Development::ScratchDataFolder;

// A line over the scene while the solution replay drives the pointer (the level label is the UI's own).
void SetOverlay(engine::Renderer& renderer, const std::string& note) {
  renderer.overlay.clear();
  if (!note.empty()) renderer.overlay.push_back({note, {360, 200}, 26, {1, 1, 1, 0.9f}, true});
}
using Spanfolk::Home::GameManager::DataManager;

struct Options {
  bool headless = false, haveData = false, logInput = false;
  std::optional<int> level, minigame;
  std::optional<std::string> solution, script, screenshot, record;
  std::optional<double> at;
  std::optional<int> fps;
  bool sizeGiven = false;
  Spanfolk::Gameplay::Development::SceneShot sceneShot;  // with --scene
};

// The scratch folder when the caller gave none, so a played level never touches the player's record.
bool UseScratch(std::optional<ScratchDataFolder>& scratch, bool haveData) {
  if (haveData) return true;
  scratch.emplace();
  return !scratch->path().empty();
}

// Runs a headless play, capturing the frame at --at when a screenshot is asked for.
using HeadlessRun = std::function<int(const std::function<bool(engine::World&)>& afterFrame)>;

int WithScreenshot(const Options& o, const HeadlessRun& run) {
  if (!o.screenshot) return run({});
  engine::SoftwareCanvas canvas(engine::Screen::width(), engine::Screen::height());
  if (!canvas.ok()) {
    engine::LogError("Screenshot: no software renderer");
    return 2;
  }
  engine::Renderer renderer(canvas.renderer());
  renderer.textures().rasterBudget = std::numeric_limits<int>::max();  // one frame, drawn whole
  bool captured = false;
  std::string captureError;
  auto capture = [&](engine::World& world) {
    if (captured) return false;
    if (!engine::Time::Reached(world.time(), o.at.value_or(0))) return true;
    captured = true;
    renderer.Draw(world);
    SDL_RenderPresent(canvas.renderer());
    if (canvas.SavePng(*o.screenshot, &captureError))
      engine::Log("Screenshot at " + std::to_string(world.time().time) + " s of game time: " + *o.screenshot);
    return false;
  };
  const int status = run(capture);
  if (!captureError.empty()) {
    engine::LogError("Screenshot: " + captureError);
    return 2;
  }
  return status;
}

// The run after the outcome that a recording keeps: the fall, or the hero walking on.
constexpr double kRecordTailSeconds = 2.5;

engine::WebPAnimationWriter::Options RecordOptions(const Options& o) {
  engine::WebPAnimationWriter::Options r;
  if (o.sizeGiven) r.width = engine::Screen::width(), r.height = engine::Screen::height();
  if (o.fps) r.fps = *o.fps;
  // The run plays faster than real time: every frame is kept, the game waits for the workers if need be.
  r.waitWhenBehind = true;
  return r;
}

int PlayHeadless(int level, const Options& o) {
  if (!o.record) {
    return WithScreenshot(o, [&](const std::function<bool(engine::World&)>& afterFrame) {
      return Spanfolk::Gameplay::Development::RunHeadless(level, o.solution, o.haveData, std::cout, afterFrame);
    });
  }
  // Checked before anything plays: a bad size or rate, or a path that cannot be written.
  engine::WebPAnimationWriter writer;
  std::string why;
  const auto ro = RecordOptions(o);
  if (!writer.Open(*o.record, ro, &why)) {
    engine::LogError("--record: " + why);
    return 2;
  }
  // Drawn at the recording's size: the screen is that size for the run.
  engine::Screen::SetSize(ro.width, ro.height);
  engine::SoftwareCanvas canvas(ro.width, ro.height);
  if (!canvas.ok()) {
    engine::LogError("--record: no software renderer");
    return 2;
  }
  engine::Renderer renderer(canvas.renderer());
  renderer.textures().rasterBudget = std::numeric_limits<int>::max();
  double next = 0, endAt = -1;
  const double step = 1.0 / ro.fps;
  auto record = [&](engine::World& world) {
    const double now = world.time().time;
    if (endAt >= 0 && now > endAt) return false;
    if (now + 1e-6 >= next) {
      next += step;
      writer.AddFrame(renderer.Record(world));
    }
    return true;
  };
  int status = WithScreenshot(o, [&](const std::function<bool(engine::World&)>& shot) {
    bool shotWants = static_cast<bool>(shot);
    return Spanfolk::Gameplay::Development::RunHeadless(
        level, o.solution, o.haveData, std::cout,
        [&](engine::World& world) {
          if (shotWants) shotWants = shot(world);
          return record(world) || shotWants;
        },
        [&](engine::World& world) { endAt = world.time().time + kRecordTailSeconds; });
  });
  if (!writer.Finish(&why)) {
    engine::LogError("--record: " + why);
    return 2;
  }
  engine::Log("Recorded " + std::to_string(writer.framesAdded()) + " frames to " + *o.record);
  return status;
}

int PlayMinigameHeadless(int n, const Options& o) {
  return WithScreenshot(o, [&](const std::function<bool(engine::World&)>& afterFrame) {
    return Spanfolk::MiniGame::Development::RunMinigameHeadless(n, o.script, o.haveData, std::cout, afterFrame);
  });
}

std::string StoredSolutionOf(int level) {
  return (engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(level) + ".json")).string();
}

int PlayWindowed(const Options& o) {
  std::optional<ScratchDataFolder> scratch;
  const bool chosenScene = !o.sceneShot.scene.empty();
  if ((o.level || chosenScene) && !UseScratch(scratch, o.haveData)) {
    engine::LogError("Cannot make a temporary data folder");
    return 2;
  }
  std::string why;
  std::optional<Spanfolk::Gameplay::Development::Solution> solution;
  if (o.solution) {
    solution = Spanfolk::Gameplay::Development::LoadSolutionFile(*o.solution, &why);
    if (!solution) {
      engine::LogError("Solution refused: " + why);
      return 2;
    }
  }
  if (o.level) DataManager::SetCurrentLevel(*o.level);
  const int level = DataManager::CurrentLevel();

  engine::GameWindow window;
  engine::GameWindow::Options wo;
  wo.logInput = o.logInput;
  if (!window.Open(wo, &why)) {
    // Still show the game working: the level's own solution, played without a window.
    std::cerr << "spanfolk-bridges: " << why << "; playing level " << level << "'s solution headless instead"
              << std::endl;
    Options headless = o;
    headless.headless = true;
    if (!headless.solution) headless.solution = StoredSolutionOf(level);
    scratch.reset();
    headless.haveData = false;
    return PlayHeadless(level, headless);
  }
  engine::Log("Spanfolk Bridges " SPANFOLK_VERSION ": level " + std::to_string(level) + " (data in " +
              engine::DataFolder::Path().string() + ")");
  // The player's window is where the cross-promotion list and icons come from the web.
  if (engine::Settings::Get("fetchMoreGames").is_null()) engine::Settings::Set("fetchMoreGames", true);
  engine::World world;
  // The share buttons save the last attempt: in the window, attempts are kept.
  Spanfolk::Gameplay::RunRecorder::captureEnabled = true;
  engine::Haptics::UseGameController();
  // Off the path to the first frame; the music the scene starts meanwhile moves to the device once it
  // is open. Without a device: one line, then silent play.
  engine::OpenAudioDeviceInBackground(world);
  struct HapticsOff {
    ~HapticsOff() { engine::Haptics::SetBackend(nullptr); }  // before SDL goes
  } hapticsOff;
  // A chosen level plays at once; otherwise the app starts at the first scene of the build.
  const std::string first = chosenScene ? o.sceneShot.scene
                            : o.level   ? std::string(Spanfolk::SceneNames::kGameplay)
                            : world.scenes().buildList().empty() ? "" : world.scenes().buildList()[0];
  if (o.level) DataManager::SetNextLevelToLoad(Spanfolk::Home::GameManager::LevelMode::BRIDGE_BUILDING);
  // A chosen level is played, not the story before it.
  if (o.level) Spanfolk::Gameplay::StoryHandler::playStories = false;
  if (!world.scenes().LoadSceneNow(first)) {
    engine::LogError("The scene \"" + first + "\" cannot be loaded");
    return 2;
  }
  std::optional<Spanfolk::Gameplay::Development::SolutionReplay> replay;
  if (solution) replay.emplace(world, *solution);
  std::string note = replay ? "Playing " + std::filesystem::path(*o.solution).filename().string() : "";
  int status = window.Run(world, [&] {
    // The replay owns the pointer until it is done; the mouse would drag its pieces astray.
    window.SetPointerEnabled(!replay || replay->done());
    if (replay) {
      replay->Tick();
      if (replay->done()) note = replay->outcome();
    }
    SetOverlay(*window.renderer(), note);
  });
  engine::Log("Closed after " + std::to_string(window.framesPresented()) + " frames");
  return status;
}

bool ParseNumber(const char* text, double lo, double hi, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (!end || *end || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string levelError;
  bool adFillGiven = false;
  auto usage = [] {
    engine::LogError(
        "Use [--level N [--solution FILE]] [--data DIR] [--fps N] [--log-input], or "
        "--headless --level N [--solution FILE] [--screenshot out.png --at SECONDS] [--size WxH] [--data DIR] "
        "[--record out.webp [--fps N]], or "
        "--headless --minigame N [--script FILE] [--screenshot out.png --at SECONDS] [--size WxH] [--data DIR]");
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool hasValue = i + 1 < argc;
    double v = 0;
    if (std::strcmp(a, "--data") == 0 && hasValue) {
      engine::DataFolder::SetOverride(argv[++i]);
      o.haveData = true;
    } else if (std::strcmp(a, "--headless") == 0) {
      o.headless = true;
    } else if (std::strcmp(a, "--log-input") == 0) {
      o.logInput = true;
    } else if (std::strcmp(a, "--level") == 0 && hasValue) {
      // Reported once every argument is read: a headless play still prints its line.
      if (!ParseNumber(argv[++i], 1, 100000, v) || v != std::floor(v))
        levelError = "--level takes a level number from 1 to 100000, not " + Spanfolk::Gameplay::Development::Excerpt(argv[i]);
      else
        o.level = static_cast<int>(v);
    } else if (std::strcmp(a, "--minigame") == 0 && hasValue) {
      if (!ParseNumber(argv[++i], 1, 100000, v) || v != std::floor(v)) {
        engine::LogError("--minigame takes a mini-game number, not " + Spanfolk::Gameplay::Development::Excerpt(argv[i]));
        return 2;
      }
      o.minigame = static_cast<int>(v);
    } else if (std::strcmp(a, "--script") == 0 && hasValue) {
      o.script = argv[++i];
    } else if (std::strcmp(a, "--solution") == 0 && hasValue) {
      o.solution = argv[++i];
    } else if (std::strcmp(a, "--size") == 0 && hasValue) {
      int w = 0, h = 0;
      char tail = 0;
      if (std::sscanf(argv[++i], "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 16384 || h > 16384) {
        engine::LogError(std::string("--size takes WIDTHxHEIGHT in pixels, not ") + argv[i]);
        return 2;
      }
      engine::Screen::SetSize(w, h);
      o.sizeGiven = true;
    } else if (std::strcmp(a, "--record") == 0 && hasValue) {
      o.record = argv[++i];
    } else if (std::strcmp(a, "--screenshot") == 0 && hasValue) {
      o.screenshot = argv[++i];
    } else if (std::strcmp(a, "--at") == 0 && hasValue) {
      if (!ParseNumber(argv[++i], 0, 3600, v)) {
        engine::LogError(std::string("--at takes seconds of game time from 0 to 3600, not ") + argv[i]);
        return 2;
      }
      o.at = v;
    } else if (std::strcmp(a, "--scene") == 0 && hasValue) {
      o.sceneShot.scene = argv[++i];
    } else if (std::strcmp(a, "--next") == 0 && hasValue) {
      o.sceneShot.next = argv[++i];
    } else if (std::strcmp(a, "--press") == 0 && hasValue) {
      o.sceneShot.press.push_back(argv[++i]);
    } else if ((std::strcmp(a, "--ad-fill") == 0 || std::strcmp(a, "--ad-load") == 0) && hasValue) {
      const bool fill = a[5] == 'f';
      if (!ParseNumber(argv[++i], 0, fill ? 1 : 600, v)) {
        engine::LogError(std::string(a) + (fill ? " takes a share from 0 to 1" : " takes seconds from 0 to 600") +
                         ", not " + Spanfolk::Gameplay::Development::Excerpt(argv[i]));
        return 2;
      }
      engine::Settings::Set(fill ? "adFillRate" : "adLoadSeconds", v);
      if (fill) adFillGiven = true;
    } else if (std::strcmp(a, "--fps") == 0 && hasValue) {
      if (!ParseNumber(argv[++i], 1, 1000, v)) {
        engine::LogError(std::string("--fps takes 1 to 1000 frames per second, not ") + argv[i]);
        return 2;
      }
      engine::Application::SetTargetFrameRate(static_cast<int>(v));
      o.fps = static_cast<int>(v);
    } else {
      engine::LogError("Unknown argument: " + Spanfolk::Gameplay::Development::Excerpt(a));
      return usage();
    }
  }
  // A headless run plays what it always played: no ad opens over it unless asked for, and it leaves
  // the machine for the more-games list only when pointed at a host of one's own.
  if (o.headless && !adFillGiven) engine::Settings::Set("adFillRate", 0);
  if (o.headless && std::getenv("SPANFOLK_MORE_GAMES_HOST") && engine::Settings::Get("fetchMoreGames").is_null())
    engine::Settings::Set("fetchMoreGames", true);
  if (!levelError.empty()) {
    engine::LogError(levelError);
    if (o.headless && o.sceneShot.scene.empty()) {
      Spanfolk::Gameplay::Development::PlayResult refused;
      refused.error = levelError;
      std::cout << Spanfolk::Gameplay::Development::ToJsonLine(refused) << std::endl;
    }
    return 2;
  }
  if (o.headless && !o.sceneShot.scene.empty()) {
    auto& shot = o.sceneShot;
    shot.level = o.level;
    shot.screenshot = o.screenshot.value_or("");
    shot.at = o.at.value_or(shot.at);
    shot.useDataFolder = o.haveData;
    return Spanfolk::Gameplay::Development::RunSceneHeadless(shot);
  }
  if ((o.screenshot || o.at) && !(o.headless && o.screenshot)) {
    engine::LogError("--screenshot and --at go with --headless");
    return usage();
  }
  if (o.record && !(o.headless && o.level && o.solution && !o.minigame)) {
    engine::LogError("--record goes with --headless --level N --solution FILE");
    return usage();
  }
  if (o.minigame || o.script) {
    if (!o.headless || !o.minigame || o.level || o.solution) {
      engine::LogError("--minigame N [--script FILE] goes with --headless, without --level or --solution");
      return usage();
    }
    return PlayMinigameHeadless(*o.minigame, o);
  }
  if (o.headless) {
    if (!o.level) return usage();
    return PlayHeadless(*o.level, o);
  }
  const int status = PlayWindowed(o);
  SDL_Quit();  // lets SDL close its desktop-bus connection and the video driver's libraries
  return status;
}
