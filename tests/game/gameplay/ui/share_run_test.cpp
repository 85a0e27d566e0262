// Sharing the last attempt: kept as an animated WebP while the window plays, saved into the pictures
// folder by the share button with a toast that says where; a folder that cannot be written says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/render/webp_animation.h"
#include "game/gameplay/run_recorder.h"
#include "gameplay_ui_fixture.h"
#include "support/temp_dir.h"

namespace gameplay_ui {
namespace {

namespace fs = std::filesystem;
using Spanfolk::Gameplay::RunRecorder;
using Spanfolk::Gameplay::Development::StageResult;
using Spanfolk::Gameplay::Development::StageSolution;

// Records a losing attempt and shares it, by the on-screen button or by calling Share directly,
// then reads the outcome back from the recorder's last saved path and toast text. Capture is a
// static switch, turned on in the constructor so that it is set before a level loads. The pictures
// folder comes from an environment variable, which the sharing tests point into the fixture's
// temporary folder before they play.
class ShareRun : public GameplayUiTest {
 protected:
  ShareRun() { RunRecorder::captureEnabled = true; }
  // The switch and the environment variable belong to the whole process, so both are reset here or
  // they would carry over into later tests.
  ~ShareRun() override {
    RunRecorder::captureEnabled = false;
    ::unsetenv("XDG_PICTURES_DIR");
  }
  GameplayController& gc() { return *GameplayController::Instance; }
  RunRecorder& recorder() { return *RunRecorder::Instance; }
  // Level 3's planks alone: they break, and the stage is replayed three seconds later.
  void PlayALosingAttempt() {
    Load(3);
    StageResult r;
    std::string error;
    ASSERT_TRUE(player.PlaceStage(0, {{{ObjectType::ROAD_HORIZONTAL, {0, 1}}, {ObjectType::ROAD_HORIZONTAL, {2, 1}}, {ObjectType::ROAD_HORIZONTAL, {4, 1}}}}, r, error))
        << error;
    Frames(FramesFor(0.5f));
    TapWidget(*gc().obj_btnGo);
    ASSERT_TRUE(player.WaitFrames([&] { return gc().bridgeBreak(); }, FramesFor(10)));
    // The recording runs on for its tail after the break, so an attempt is complete only after
    // that time; two extra frames cover rounding.
    Frames(FramesFor(RunRecorder::kTailSeconds) + 2);
  }
  test_support::TempDir pictures{"pictures"};
};

TEST_F(ShareRun, TheShareButtonSavesTheLastAttemptIntoThePicturesFolder) {
  ::setenv("XDG_PICTURES_DIR", (pictures.path() / "Shots").c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(PlayALosingAttempt());
  ASSERT_TRUE(RunRecorder::Instance);
  ASSERT_FALSE(recorder().lastAttempt().empty()) << "the attempt ended with its tail after the break";
  // The break replay's button, on the failure notice.
  engine::SceneObject* button = nullptr;
  // Looks for an active button as well as the name, since one that is hidden could not be tapped.
  for (auto* t : world.FindObjectsOfType<engine::Button>())
    if (t->gameObject().name() == "BtnShare" && t->gameObject().activeInHierarchy()) button = &t->gameObject();
  ASSERT_NE(button, nullptr) << "a share button shows while the break is shown";
  TapWidget(*button);
  // A copy, so it still names the first file after the second share changes the recorder's path.
  const fs::path saved = recorder().lastShared();
  ASSERT_FALSE(saved.empty()) << recorder().toast();
  // The test never creates the Shots folder, so this also shows that sharing makes it.
  EXPECT_EQ(saved.parent_path(), pictures.path() / "Shots");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check.
  EXPECT_EQ(saved.filename().string().rfind("spanfolk-bridges-level3-", 0), 0u) << saved;
  EXPECT_NE(recorder().toast().find(saved.string()), std::string::npos) << recorder().toast();
  ASSERT_TRUE(recorder().obj_toast->activeInHierarchy());

  std::string why;
  auto anim = engine::DecodeWebPAnimation(saved.string(), &why);
  ASSERT_TRUE(anim) << why;
  EXPECT_EQ(anim->width, 360);
  EXPECT_EQ(anim->height, 640);
  // At 15 frames a second, more than 30 frames means over two seconds of recording.
  EXPECT_GT(anim->frames.size(), 30u) << "building, the fall and its tail at 15 frames a second";
  EXPECT_NE(anim->frames.front(), anim->frames.back()) << "the picture moves";

  // A second share in the same second keeps the first file.
  recorder().Share();
  // No frame passes between the two shares, so the names must differ by more than the time.
  EXPECT_NE(recorder().lastShared(), saved);
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_TRUE(fs::exists(recorder().lastShared()));

  Frames(FramesFor(RunRecorder::kToastSeconds) + 2);
  EXPECT_FALSE(recorder().obj_toast->activeInHierarchy()) << "the toast is short";
}

TEST_F(ShareRun, APicturesFolderThatCannotBeWrittenIsSaidAndPlayGoesOn) {
  // A regular file stands where the folder should be. Nothing can be created beneath it whatever
  // the user's permissions, so the save fails even for root.
  const fs::path notAFolder = pictures.path() / "file";
  std::ofstream(notAFolder) << "x";
  ::setenv("XDG_PICTURES_DIR", notAFolder.c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(PlayALosingAttempt());
  recorder().Share();
  // Nothing was saved earlier in this test, so a failed share must leave the path empty.
  EXPECT_TRUE(recorder().lastShared().empty());
  EXPECT_EQ(recorder().toast().rfind("Cannot save to", 0), 0u) << recorder().toast();
  // The break is still showing at this point, and a failed save must not hold up the replay that
  // clears it.
  EXPECT_TRUE(player.WaitFrames([&] { return !gc().bridgeBreak(); }, FramesFor(3))) << "the replay comes as ever";
}

TEST_F(ShareRun, NothingIsKeptUnlessTheWindowAsksForIt) {
  // Undoes the constructor's setting before the level is loaded.
  RunRecorder::captureEnabled = false;
  ASSERT_NO_FATAL_FAILURE(PlayALosingAttempt());
  // The helper has already waited out the tail, so an empty result means that nothing was
  // recorded, not that the attempt was still unfinished.
  EXPECT_FALSE(recorder().recording());
  EXPECT_TRUE(recorder().lastAttempt().empty());
  // With no attempt kept, sharing answers with a toast.
  recorder().Share();
  EXPECT_EQ(recorder().toast(), "Nothing to share yet");
}

}  // namespace
}  // namespace gameplay_ui
