#pragma once
// Shared test fixtures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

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

}  // namespace test_support
