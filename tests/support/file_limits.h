#pragma once
// Scoped file-system failures for tests of stored data: a folder that cannot be written, and a disk
// on which no file can grow.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace test_support {

// The folder and the files in it lose write permission for the scope, as on a read-only mount.
// Root ignores modes, so as root the effective user becomes "nobody" meanwhile (files the test
// reads must be readable by others); active() is false where neither works.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::filesystem::path dir) : dir_(std::move(dir)) {
    using std::filesystem::perms;
    using std::filesystem::perm_options;
    constexpr perms write = perms::owner_write | perms::group_write | perms::others_write;
    for (auto& e : std::filesystem::directory_iterator(dir_))
      if (e.is_regular_file()) std::filesystem::permissions(e.path(), write, perm_options::remove);
    std::filesystem::permissions(dir_, write, perm_options::remove);
    if (geteuid() == 0) dropped_ = setegid(65534) == 0 && seteuid(65534) == 0;
    active_ = geteuid() != 0;
  }
  ~ReadOnlyFolder() {
    using std::filesystem::perms;
    using std::filesystem::perm_options;
    if (dropped_ && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();
    std::filesystem::permissions(dir_, perms::owner_write, perm_options::add);
    for (auto& e : std::filesystem::directory_iterator(dir_))
      if (e.is_regular_file()) std::filesystem::permissions(e.path(), perms::owner_write, perm_options::add);
  }
  bool active() const { return active_; }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  std::filesystem::path dir_;
  bool dropped_ = false;
  bool active_ = false;
};

// No file of this process may grow for the scope (RLIMIT_FSIZE 0, SIGXFSZ ignored): every write to
// a file fails as it does on a full disk. Pipes and terminals are not affected.
class FullDisk {
 public:
  FullDisk() {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit none = old_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

}  // namespace test_support
