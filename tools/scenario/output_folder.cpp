// Output folders held by descriptor (by path on Windows), and the check that one is still in its place.
#include "tools/scenario/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

namespace ovrelt::simtool {

#ifdef _WIN32

// Keeps an output folder reachable for the length of a run and tells whether it is still the
// folder at its path. Open, OpenExisting and OpenInside each end in Hold, the one place that sets
// held_ and path_, so a failed call leaves whatever was held before. With descriptors, Hold also
// records the folder's device and inode, which InPlace later compares with what stands at the
// path. Copies of an OutputFolder share one Held. On Windows Held is empty and its existence just
// makes open() true.
struct OutputFolder::Held {};

bool OutputFolder::Hold(int, const std::filesystem::path& path, std::string*) {
  held_ = std::make_shared<const Held>();
  path_ = path;
  return true;
}

bool OutputFolder::Open(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec || !std::filesystem::is_directory(path)) {
    if (error) *error = "cannot create the output folder " + path.string() + (ec ? ": " + ec.message() : "");
    return false;
  }
  return Hold(-1, path, error);
}

bool OutputFolder::OpenExisting(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) {
    if (error) *error = path.string() + ": no such folder";
    return false;
  }
  return Hold(-1, path, error);
}

bool OutputFolder::OpenInside(const OutputFolder& parent, const std::string& name, std::string* error) {
  const std::filesystem::path path = parent.path_ / name;
  std::error_code ec;
  std::filesystem::create_directory(path, ec);
  // symlink_status looks at the name itself while is_directory follows links, so a link to a
  // folder passes the second test and is caught by the first. A failed create_directory needs no
  // check of its own: a missing folder fails here.
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)) || !std::filesystem::is_directory(path)) {
    if (error) *error = "cannot write in " + path.string() + ": it is no folder of its own";
    return false;
  }
  return Hold(-1, path, error);
}

int OutputFolder::fd() const { return -1; }

bool OutputFolder::InPlace(const std::filesystem::path&, std::string*) const { return true; }

std::filesystem::path OutputFolder::Reach(const std::string& name) const { return path_ / name; }

#else

namespace {

std::string Gone(const std::filesystem::path& file, const std::filesystem::path& folder) {
  return "cannot write " + file.string() + ": the output folder " + folder.string() +
         " is no longer where it was (moved, removed or replaced by a link during the run)";
}

}  // namespace

// Shared by copies of the OutputFolder, so the descriptor is closed when the last of them lets go.
// An fd of -1 means there is nothing to close.
struct OutputFolder::Held {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  ~Held() {
    if (fd >= 0) ::close(fd);
  }
};

// Takes over `fd`: on success Held closes it later, on failure it is closed here, so callers must
// not close it in either case.
bool OutputFolder::Hold(int fd, const std::filesystem::path& path, std::string* error) {
  struct stat s {};
  if (fstat(fd, &s) != 0) {
    if (error) *error = "cannot use the output folder " + path.string() + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  auto held = std::make_shared<Held>();
  held->fd = fd;
  held->device = s.st_dev;
  held->inode = s.st_ino;
  held_ = std::move(held);
  path_ = path;
  return true;
}

bool OutputFolder::Open(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The result of create_directories is not tested first, as opening the folder decides. If that
  // fails, the message prefers the creation's error, the earlier cause, to errno.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (error)
      *error = "cannot create the output folder " + path.string() + ": " + (ec ? ec.message() : std::strerror(errno));
    return false;
  }
  return Hold(fd, path, error);
}

bool OutputFolder::OpenExisting(const std::filesystem::path& path, std::string* error) {
  // A file named without a folder has an empty parent path, which stands for the current folder.
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  return Hold(fd, path, error);
}

bool OutputFolder::OpenInside(const OutputFolder& parent, const std::string& name, std::string* error) {
  const std::filesystem::path path = parent.path_ / name;
  // Made relative to the parent's descriptor, so replacing the parent's path meanwhile has no
  // effect. EEXIST passes, because the open below decides whether the existing entry is a folder.
  if (::mkdirat(parent.fd(), name.c_str(), 0777) != 0 && errno != EEXIST) {
    if (error) *error = "cannot create the folder " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  const int fd = ::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Saved before the message is built, since building strings may change errno.
    const int why = errno;
    if (error)
      *error = "cannot write in " + path.string() + ": " +
               (why == ELOOP || why == ENOTDIR ? "it is a link or a file, not a folder of its own: nothing is written "
                                                 "through it"
                                               : std::strerror(why));
    return false;
  }
  return Hold(fd, path, error);
}

int OutputFolder::fd() const { return held_ ? held_->fd : -1; }

bool OutputFolder::InPlace(const std::filesystem::path& file, std::string* error) const {
  struct stat s {};
  // Inode numbers are unique within one device, hence both comparisons. While the descriptor is
  // open the inode cannot be reused, so a new folder at the same path does not match.
  if (held_ && ::stat(path_.c_str(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_dev == held_->device &&
      s.st_ino == held_->inode)
    return true;
  if (error) *error = Gone(file, path_);
  return false;
}

// With descriptor 5, "report.pdf" becomes /proc/self/fd/5/report.pdf. Such a name works in this
// process and while the folder is held, so it must not be stored or shown. The test for /proc runs
// once per process.
std::filesystem::path OutputFolder::Reach(const std::string& name) const {
  static const bool procFd = ::access("/proc/self/fd", X_OK) == 0;
  if (!held_ || !procFd) return path_ / name;
  return std::filesystem::path("/proc/self/fd") / std::to_string(held_->fd) / name;
}

#endif

}  // namespace ovrelt::simtool
