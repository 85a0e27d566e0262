#include "engine/prefs/data_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace engine {

namespace {
std::filesystem::path& Override() {
  static std::filesystem::path dir;
  return dir;
}

std::filesystem::path DefaultPath() {
  if (const char* env = std::getenv("SPANFOLK_DATA_DIR"); env && *env) return env;
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".local/share";
  else base = std::filesystem::temp_directory_path();
  return base / "spanfolk-bridges";
}
}  // namespace

std::filesystem::path DataFolder::Path() {
  std::filesystem::path dir = Override().empty() ? DefaultPath() : Override();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) LogError("Data folder " + dir.string() + " cannot be created: " + ec.message());
  return dir;
}

void DataFolder::SetOverride(const std::filesystem::path& dir) { Override() = dir; }
void DataFolder::ClearOverride() { Override().clear(); }

bool DataFolder::Exists(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

std::optional<std::string> DataFolder::ReadAllText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

bool DataFolder::WriteAllText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      LogError("Cannot write " + tmp.string());
      return false;
    }
    out << text;
    out.flush();
    if (!out) {
      LogError("Cannot write " + tmp.string());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    LogError("Cannot replace " + file.string() + ": " + ec.message());
    return false;
  }
  return true;
}

bool DataFolder::Delete(const std::filesystem::path& file) {
  std::error_code ec;
  bool removed = std::filesystem::remove(file, ec);
  if (ec) LogError("Cannot delete " + file.string() + ": " + ec.message());
  return removed;
}

}  // namespace engine
