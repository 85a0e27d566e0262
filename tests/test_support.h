#pragma once
// Shared test fixtures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/assets/asset_store.h"

#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"

namespace test_support {

// A fresh, empty data folder for one test: the default preferences store and every DataFolder call
// use it, so the user's real folder is never touched. Removed again when the test ends.
class TempDataFolder {
 public:
  TempDataFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "spanfolk-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    engine::PrefsStore::ResetDefault();
    engine::DataFolder::SetOverride(path_);
  }
  ~TempDataFolder() {
    engine::PrefsStore::ResetDefault();
    engine::DataFolder::ClearOverride();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Fixture form: derive a test suite from it to get `data` per test.
class DataFolderTest : public ::testing::Test {
 protected:
  TempDataFolder data;
};

// A temporary assets root for scene and template files written by a test; removed at the end.
class TempAssets {
 public:
  TempAssets() {
    std::string pattern = (std::filesystem::temp_directory_path() / "spanfolk-assets-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    std::filesystem::create_directories(root_ / "Scenes");
    std::filesystem::create_directories(root_ / "Resources");
    engine::AssetStore::SetRoot(root_);
  }
  ~TempAssets() {
    engine::AssetStore::SetRoot({});
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  // Writes a file under the root, e.g. Write("Scenes/HomeScene.json", "{...}").
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::path p = root_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace test_support
