/*
 * Records each attempt at a stage to an animated file and copies the last finished one out on
 * request. LateUpdate drives it: without a writer it waits for Building and calls Begin, and with
 * one it captures frames until Decided has set an end time and End closes the file. A finished
 * file becomes last_, which is what Share copies. A canvas or file that cannot be opened sets
 * failed_, which nothing here clears, so this component records no more.
 */
#include "game/gameplay/run_recorder.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/time/time.h"
#include "engine/ui/ui_action.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/home/data_manager.h"
#include "game/publish.h"

namespace Spanfolk::Gameplay {

namespace fs = std::filesystem;

namespace {

// The stage is being built: a new attempt starts here.
bool Building() {
  const GameplayController* gc = GameplayController::Instance.get();
  const DraggingManager* dm = DraggingManager::Instance.get();
  // Both outcome flags must be clear, so a new recording cannot start in the aftermath of the
  // attempt that just ended.
  return gc && dm && dm->canDrag && !gc->gameHold() && !gc->bridgeBreak();
}

// The attempt has its outcome: the bridge broke, or the hero crossed.
bool Decided() {
  const GameplayController* gc = GameplayController::Instance.get();
  // A missing controller counts as decided, so a recording still closes when gameplay goes away.
  return !gc || gc->gameHold() || gc->bridgeBreak();
}

void RemoveQuietly(const fs::path& p) {
  std::error_code ec;
  if (!p.empty()) fs::remove(p, ec);
}

}  // namespace

fs::path RunRecorder::PicturesFolder() {
  if (const char* x = std::getenv("XDG_PICTURES_DIR"); x && *x) return fs::path(x);
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / "Pictures";
  return {};
}

void RunRecorder::Awake() {
  if (!PublishOrLeave(*this, Instance)) return;
  if (obj_toast) obj_toast->SetActive(false);
}

void RunRecorder::OnDestroy() {
  writer_.reset();  // an unfinished recording removes its file
  RemoveQuietly(current_);
  RemoveQuietly(last_);
  // Another instance may be the published one, and destroying this one must not clear it.
  if (Instance.get() == this) Instance = nullptr;
}

void RunRecorder::Begin() {
  if (!canvas_) {
    canvas_ = std::make_unique<engine::SoftwareCanvas>(options_.width, options_.height);
    if (!canvas_->ok()) {
      engine::LogError("Run recorder: no software renderer; runs are not kept for sharing");
      // canvas_ stays set after this failure while renderer_ is still null, so failed_ is what
      // keeps a later Begin from skipping this block and recording without a renderer.
      failed_ = true;
      return;
    }
    renderer_ = std::make_unique<engine::Renderer>(canvas_->renderer());
  }
  // The process id and the counter keep the names of parallel games and successive attempts apart.
  current_ = fs::temp_directory_path() /
             ("spanfolk-run-" + std::to_string(::getpid()) + "-" + std::to_string(attempts_++) + ".webp");
  auto writer = std::make_unique<engine::WebPAnimationWriter>();
  std::string why;
  if (!writer->Open(current_.string(), options_, &why)) {
    engine::LogError("Run recorder: " + why + "; runs are not kept for sharing");
    failed_ = true;
    return;
  }
  // Handed over only once the file is open, because a non-null writer_ means "recording"
  // everywhere else. With nextFrame_ set to now, the same LateUpdate captures the first frame.
  writer_ = std::move(writer);
  nextFrame_ = engine::Time::time();
  endAt_ = -1;
}

void RunRecorder::Capture() {
  writer_->AddFrame(renderer_->Record(world()));
}

void RunRecorder::End() {
  std::string why;
  // The previous attempt is deleted only when the new one is complete, so a failed finish leaves
  // the older one to share.
  if (writer_->Finish(&why)) {
    RemoveQuietly(last_);
    last_ = current_;
  } else {
    engine::LogWarning("Run recorder: the attempt was not kept (" + why + ")");
  }
  current_.clear();
  writer_.reset();
  endAt_ = -1;
}

void RunRecorder::LateUpdate() {
  // Comes before the recording checks and counts unscaled time, so a toast also disappears when
  // recording is off or the game is paused.
  if (toastLeft_ > 0 && (toastLeft_ -= engine::Time::unscaledDeltaTime()) <= 0 && obj_toast) obj_toast->SetActive(false);
  if (!captureEnabled || failed_) return;
  if (!writer_) {
    if (Building()) Begin();
    if (!writer_) return;
  }
  const double now = engine::Time::time();
  // Set once per attempt: an outcome at 40 s ends the recording at 42.5 s, however long the flags
  // stay up.
  if (endAt_ < 0 && Decided()) endAt_ = now + kTailSeconds;
  // The small slack lets a frame through that is due now but misses by rounding. Stepping
  // nextFrame_ by the interval, not from now, keeps the average rate.
  if (now + 1e-6 >= nextFrame_) {
    nextFrame_ += 1.0 / options_.fps;
    if (nextFrame_ < now) nextFrame_ = now;  // after a pause: no burst of frames to catch up
    Capture();
  }
  if (endAt_ >= 0 && now >= endAt_) End();
}

void RunRecorder::Share() {
  // Without an outcome the running attempt goes on, and the one before it is shared.
  if (writer_ && endAt_ >= 0) End();  // the outcome is in: the tail is cut short
  if (last_.empty()) {
    ShowToast("Nothing to share yet");
    return;
  }
  const fs::path folder = PicturesFolder();
  char stamp[32] = "";
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  if (localtime_r(&t, &tm)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string name =
      "spanfolk-bridges-level" + std::to_string(Home::GameManager::DataManager::CurrentLevel()) + "-" + stamp;
  std::error_code ec;
  if (!folder.empty()) fs::create_directories(folder, ec);
  // Two shares in one second keep both files.
  fs::path to = folder / (name + ".webp");
  std::error_code probe;
  // Tries the suffixes -2 to -99. If all are taken, the copy fails, since copy_options::none does
  // not overwrite. A folder error in ec skips the loop and goes straight to the failure branch.
  for (int n = 2; !ec && fs::exists(to, probe) && n < 100; ++n) to = folder / (name + "-" + std::to_string(n) + ".webp");
  if (folder.empty() || ec || !fs::copy_file(last_, to, fs::copy_options::none, ec) || ec) {
    shared_.clear();
    const std::string where = folder.empty() ? "no pictures folder" : folder.string();
    engine::LogWarning("Share: cannot save to " + where + (ec ? " (" + ec.message() + ")" : ""));
    ShowToast("Cannot save to " + where);
    return;
  }
  shared_ = to;
  engine::Log("Share: saved " + to.string());
  ShowToast("Saved to " + to.string());
}

void RunRecorder::ShowToast(const std::string& text) {
  toast_ = text;
  toastLeft_ = kToastSeconds;
  if (text_toast) text_toast->SetText(text);
  if (obj_toast) obj_toast->SetActive(true);
}

SPANFOLK_REGISTER_COMPONENT(RunRecorder);
SPANFOLK_UI_ACTION(RunRecorder, Share);

}  // namespace Spanfolk::Gameplay
