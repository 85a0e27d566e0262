#pragma once
// The persistent data folder: $XDG_DATA_HOME/spanfolk-bridges (or ~/.local/share/spanfolk-bridges),
// overridable for tests and the headless player (--data DIR, or $SPANFOLK_DATA_DIR).
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct DataFolder {
  // Created on first use. The path has no trailing slash, so Path().string() + "/save.json" is a file in it.
  static std::filesystem::path Path();
  static void SetOverride(const std::filesystem::path& dir);
  static void ClearOverride();

  static bool Exists(const std::filesystem::path& file);
  static std::optional<std::string> ReadAllText(const std::filesystem::path& file);
  // Writes through a temporary file and a rename, so a crash never leaves half a file; a failed write
  // leaves no temporary file behind. With `error` the reason is handed back instead of logged.
  static bool WriteAllText(const std::filesystem::path& file, const std::string& text, std::string* error = nullptr);
  static bool Delete(const std::filesystem::path& file);
};

}  // namespace engine
