/*
 * Finds the folder for persistent data and reads, replaces and deletes whole files. Path works the
 * folder out anew on each call, from the override if one is set and otherwise from the
 * environment. The file functions take full paths and do not consult it, so callers join the two
 * themselves.
 */
#include "engine/prefs/data_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
  // Used exactly as given, whereas the bases below get the game's own subfolder appended. A
  // relative XDG_DATA_HOME is passed over in favour of HOME.
  if (const char* env = std::getenv("SPANFOLK_DATA_DIR"); env && *env) return env;
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".local/share";
  else base = std::filesystem::temp_directory_path();
  return base / "spanfolk-bridges";
}
}  // namespace

// A folder that cannot be created is logged but still returned, so the caller meets the failure
// when it opens a file there.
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

// An empty file gives an empty string; no value means it could not be opened or read.
std::optional<std::string> DataFolder::ReadAllText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

bool DataFolder::WriteAllText(const std::filesystem::path& file, const std::string& text, std::string* error) {
  // The temporary file sits beside the target ("save.json.tmp" for "save.json"), because a rename
  // can only replace a file within one filesystem.
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    else LogError(why);
    return false;
  };
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("Cannot write " + tmp.string() + ": " + std::strerror(errno));
  const char* p = text.data();
  size_t left = text.size();
  int err = 0;
  // A write may take only part of the data: if 4096 of 10000 bytes go out, the next round sends
  // the remaining 5904. A result of 0 becomes EIO, so the loop cannot spin forever.
  while (left > 0 && !err) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) err = n < 0 ? errno : EIO;
    else p += n, left -= static_cast<size_t>(n);
  }
  // Synced before the rename, so the name never points at data still in flight.
  if (!err && ::fsync(fd) != 0) err = errno;
  // Closes after a failure too, but keeps the first error as the reason to report.
  if (::close(fd) != 0 && !err) err = errno;
  std::error_code ec;
  if (err) {
    // A half-written (often empty) temporary file is of no use to anyone.
    std::filesystem::remove(tmp, ec);
    return fail("Cannot write " + tmp.string() + ": " + std::strerror(err));
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return fail("Cannot replace " + file.string() + ": " + ec.message());
  }
  return true;
}

// False covers both a file that was not there, which is not logged, and a failed removal, which
// is.
bool DataFolder::Delete(const std::filesystem::path& file) {
  std::error_code ec;
  bool removed = std::filesystem::remove(file, ec);
  if (ec) LogError("Cannot delete " + file.string() + ": " + ec.message());
  return removed;
}

}  // namespace engine
