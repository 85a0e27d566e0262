#pragma once
// A benchmark's own preferences and data folder, so a run never reads or writes the player's.
#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"
#include "support/temp_dir.h"

namespace bench_support {

struct ScratchData {
  test_support::TempDir dir{"bench-data"};
  ScratchData() {
    engine::PrefsStore::ResetDefault();
    engine::DataFolder::SetOverride(dir.path());
  }
  ~ScratchData() {
    engine::PrefsStore::ResetDefault();
    engine::DataFolder::ClearOverride();
  }
};

}  // namespace bench_support
