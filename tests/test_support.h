#pragma once
// Shared test fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/assets/asset_store.h"

#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"
#include "support/temp_dir.h"

namespace test_support {

// Where a test saves a picture for a person to look at: build/test-output/<name>, never elsewhere
// in the build tree.
inline std::filesystem::path OutputFile(const std::string& name) {
#ifdef SPANFOLK_TEST_OUTPUT_DIR
  const std::filesystem::path dir = SPANFOLK_TEST_OUTPUT_DIR;
#else  // a benchmark borrowing the fixtures
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "spanfolk-test-output";
#endif
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir / name;
}

// A fresh, empty data folder for one test: the default preferences store and every DataFolder call
// use it, so the user's real folder is never touched. Removed again when the test ends.
class TempDataFolder {
 public:
  TempDataFolder() : dir_("data") {
    engine::PrefsStore::ResetDefault();
    engine::DataFolder::SetOverride(dir_.path());
  }
  ~TempDataFolder() {
    engine::PrefsStore::ResetDefault();
    engine::DataFolder::ClearOverride();
  }
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

// Fixture form: derive a test suite from it to get `data` per test.
class DataFolderTest : public ::testing::Test {
 protected:
  TempDataFolder data;
};

// A temporary assets root for scene and template files written by a test; removed at the end.
class TempAssets {
 public:
  TempAssets() : dir_("assets") {
    std::filesystem::create_directories(dir_.path() / "Scenes");
    std::filesystem::create_directories(dir_.path() / "Resources");
    engine::AssetStore::SetRoot(dir_.path());
  }
  ~TempAssets() { engine::AssetStore::SetRoot({}); }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  // Writes a file under the root, e.g. Write("Scenes/HomeScene.json", "{...}").
  void Write(const std::string& relative, const std::string& text) const { dir_.Write(relative, text); }
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  TempDir dir_;
};

}  // namespace test_support
