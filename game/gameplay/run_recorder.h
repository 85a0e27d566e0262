#pragma once
// Keeps the player's last attempt at a stage as an animated WebP, for the share buttons of the end card
// and the break replay: from the moment the stage takes pieces, through the walk or the fall, to a
// moment after the outcome. Frames are drawn at the recording's size by a software renderer of its own
// and encoded on the writer's worker thread, into a temporary file; Share copies the last finished
// attempt into the pictures folder and says where in a short toast.
//
// Off unless `captureEnabled` (the window turns it on): the headless player and the tests play without
// drawing anything they did not ask for.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/renderer.h"
#include "engine/render/webp_animation.h"
#include "engine/ui/text.h"

namespace Spanfolk::Gameplay {

class RunRecorder : public engine::Behaviour {
 public:
  static inline engine::Ref<RunRecorder> Instance;
  static inline bool captureEnabled = false;
  static constexpr float kTailSeconds = 2.5f;   // kept after the outcome: the fall, the walk on
  static constexpr float kToastSeconds = 3.0f;  // real seconds

  engine::Ref<engine::SceneObject> obj_toast;
  engine::Ref<engine::Text> text_toast;

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // The share buttons' handler.
  void Share();
  // $XDG_PICTURES_DIR, else ~/Pictures; empty when neither can be told.
  static std::filesystem::path PicturesFolder();
  // The last finished attempt, empty before the first one.
  const std::filesystem::path& lastAttempt() const { return last_; }
  bool recording() const { return writer_ != nullptr; }
  const std::string& toast() const { return toast_; }
  // The file the last share wrote, empty when it failed.
  const std::filesystem::path& lastShared() const { return shared_; }

  static void Reflect(engine::Fields<RunRecorder>& f) {
    f.Field("obj_toast", &RunRecorder::obj_toast).Field("text_toast", &RunRecorder::text_toast);
  }

 private:
  void Begin();
  void Capture();
  void End();
  void ShowToast(const std::string& text);

  // Two workers draw and encode beside the game; a frame they cannot take in time is dropped rather
  // than waited for.
  engine::WebPAnimationWriter::Options options_{.threads = 2};
  std::unique_ptr<engine::WebPAnimationWriter> writer_;
  std::unique_ptr<engine::SoftwareCanvas> canvas_;
  std::unique_ptr<engine::Renderer> renderer_;
  std::filesystem::path current_, last_, shared_;
  double nextFrame_ = 0;
  double endAt_ = -1;  // the outcome came: the attempt ends at this game time
  float toastLeft_ = 0;
  std::string toast_;
  int attempts_ = 0;
  bool failed_ = false;  // the canvas or the temp file could not be made: logged once, no recording
};

}  // namespace Spanfolk::Gameplay
