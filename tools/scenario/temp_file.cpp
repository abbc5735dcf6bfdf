// Exclusive temporary files and folders beside the files the tools write, made in their held folders.
#include "tools/scenario/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <random>
#include <streambuf>
#include <vector>

namespace ovrelt::simtool {
namespace {

// Writes a file under a temporary name and renames it onto its final name once the whole text is
// out. The helpers at the top wrap the system calls, by full path on Windows and by folder
// descriptor elsewhere. TempFile::Create opens the descriptor and stacks an ostream on a Buffer
// over it; Commit flushes, closes, checks the folder and renames; Discard clears away whatever was
// not committed. TempFolder makes a folder with the same name suffixes and removes it in its
// destructor. Create must succeed before out() is used, since the stream exists only from then on.
constexpr int kCreateAttempts = 8;
constexpr std::size_t kBufferBytes = 1 << 16;

#ifdef _WIN32
int OpenExclusive(const OutputFolder& folder, const std::string& name) {
  const std::filesystem::path p = folder.path() / name;
  return _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long WriteSome(int fd, const char* data, std::size_t n) {
  // _write takes an unsigned count and returns an int, so one call is capped at 1 GiB and Drain's
  // loop sends the rest.
  return _write(fd, data, static_cast<unsigned>(n > (1u << 30) ? (1u << 30) : n));
}
int CloseFile(int fd) { return _close(fd); }
bool MakeFolder(const OutputFolder& parent, const std::string& name) {
  return _wmkdir((parent.path() / name).c_str()) == 0;
}
bool RemoveFile(const OutputFolder& folder, const std::string& name) {
  std::error_code ignored;
  return std::filesystem::remove(folder.path() / name, ignored);
}
bool Rename(const OutputFolder& from, const std::string& name, const OutputFolder& to, const std::string& as,
            std::string* why) {
  std::error_code ec;
  std::filesystem::rename(from.path() / name, to.path() / as, ec);
  if (ec && why) *why = ec.message();
  return !ec;
}
void RemoveFolder(const OutputFolder& parent, const std::string& name, const OutputFolder&) {
  std::error_code ignored;
  std::filesystem::remove_all(parent.path() / name, ignored);
}
#else
// In the held folder, by descriptor: a link at the name is neither followed nor replaced.
int OpenExclusive(const OutputFolder& folder, const std::string& name) {
  // The umask narrows 0644, and the final file keeps this mode, because a rename does not change
  // it.
  return ::openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}
long WriteSome(int fd, const char* data, std::size_t n) { return ::write(fd, data, n); }
int CloseFile(int fd) { return ::close(fd); }
// A failure leaves errno set, and TempFolder::Create reads it to tell a taken name from other
// errors.
bool MakeFolder(const OutputFolder& parent, const std::string& name) {
  return ::mkdirat(parent.fd(), name.c_str(), 0700) == 0;
}
bool RemoveFile(const OutputFolder& folder, const std::string& name) {
  return ::unlinkat(folder.fd(), name.c_str(), 0) == 0;
}
bool Rename(const OutputFolder& from, const std::string& name, const OutputFolder& to, const std::string& as,
            std::string* why) {
  // Replaces a file already at the new name in one step. Both folders must be on the same file
  // system, otherwise the call fails and the reason goes to why.
  if (::renameat(from.fd(), name.c_str(), to.fd(), as.c_str()) == 0) return true;
  if (why) *why = std::strerror(errno);
  return false;
}
// A temporary folder holds only files of ours.
void RemoveFolder(const OutputFolder& parent, const std::string& name, const OutputFolder& folder) {
  // closedir closes the descriptor given to fdopendir, so the listing gets a duplicate and
  // folder.fd() stays usable for the unlinkat calls below.
  const int listing = ::dup(folder.fd());
  if (DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr) {
    // The names are gathered before anything is deleted, so that the removals cannot disturb what
    // readdir returns.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    ::closedir(dir);
    for (const auto& n : names) ::unlinkat(folder.fd(), n.c_str(), 0);
  } else if (listing >= 0) {
    ::close(listing);
  }
  ::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR);
}
#endif

}  // namespace

std::string RandomSuffix() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string out;
  for (int i = 0; i < 2; ++i) {
    // Each 32-bit word gives eight digits, lowest four bits first: 0x1234ABCD becomes "dcba4321".
    std::uint32_t word = random();
    for (int j = 0; j < 8; ++j, word >>= 4) out += kHex[word & 15];
  }
  return out;
}

std::function<std::string()>& TemporaryNameSuffixes() {
  // One object for the whole process: an assignment through the returned reference holds for every
  // later Create until the next assignment.
  static std::function<std::string()> suffixes = RandomSuffix;
  return suffixes;
}

// Writes to the descriptor in large pieces; remembers the first failure.
class TempFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd), bytes_(kBufferBytes) { setp(bytes_.data(), bytes_.data() + bytes_.size()); }
  ~Buffer() override { Close(); }

  // Can be called again: once fd_ is -1 it only repeats the result. Commit relies on this, since
  // it closes the buffer and Settle then destroys it.
  bool Close() {
    if (fd_ < 0) return !failed_;
    Drain();
    // Some systems report a late write error only at close, so a failed close counts as a failed
    // write.
    if (CloseFile(fd_) != 0) failed_ = true;
    fd_ = -1;
    return !failed_;
  }
  bool failed() const { return failed_; }
  bool open() const { return fd_ >= 0; }

 protected:
  // Called when the buffer is full: it is emptied first, then c becomes the first character of the
  // next piece. An eof argument only empties it.
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const char* at = pbase();
    while (!failed_ && fd_ >= 0 && at < pptr()) {
      // A write may take only part: if 40000 of 65536 bytes go out, the next round sends the other
      // 25536.
      long n = WriteSome(fd_, at, static_cast<std::size_t>(pptr() - at));
      if (n < 0 && errno == EINTR) continue;
      // Zero counts as failure too, or the loop would never end.
      if (n <= 0)
        failed_ = true;
      else
        at += n;
    }
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    return !failed_;
  }

  int fd_;
  bool failed_ = false;
  std::vector<char> bytes_;
};

TempFile::TempFile() = default;
TempFile::~TempFile() { Discard(); }

bool TempFile::open() const { return buffer_ && buffer_->open(); }

bool TempFile::Create(const OutputFolder& folder, const std::string& name, std::string* error) {
  Discard();
  const std::filesystem::path file = folder.path() / name;
  int fd = -1;
  int why = 0;
  for (int i = 0; i < kCreateAttempts && fd < 0; ++i) {
    tempName_ = "." + name + "." + TemporaryNameSuffixes()() + ".partial";
    fd = OpenExclusive(folder, tempName_);
    why = errno;
    // Only a taken name is worth another suffix; an error such as a missing permission would come
    // back each time.
    if (fd < 0 && why != EEXIST) break;
  }
  if (fd < 0) {
    if (error && folder.InPlace(file, error))
      *error = "cannot write " + file.string() + ": no temporary file beside it: " + std::strerror(why);
    // After EEXIST this name belongs to a file made by someone else. Clearing it keeps Discard
    // from deleting that file.
    tempName_.clear();
    return false;
  }
  folder_ = folder;
  name_ = name;
  temp_ = folder.path() / tempName_;
  // The stream holds a bare pointer to the buffer, so the buffer is made first, and Discard and
  // Settle release the stream first.
  buffer_ = std::make_unique<Buffer>(fd);
  out_ = std::make_unique<std::ostream>(buffer_.get());
  return true;
}

bool TempFile::Create(const std::filesystem::path& file, std::string* error) {
  Discard();
  OutputFolder folder;
  std::string why;
  if (!folder.OpenExisting(file.parent_path(), &why)) {
    if (error) *error = "cannot write " + file.string() + ": no temporary file beside it: " + why;
    return false;
  }
  return Create(folder, file.filename().string(), error);
}

std::ostream& TempFile::out() { return *out_; }

// The whole text out to the temporary file, or the file discarded and why.
bool TempFile::Flushed(const std::filesystem::path& file, std::string* error) {
  out_->flush();
  // Both checks are needed: the flush reports text that could not be written, Close an error that
  // shows only at the end.
  if (!out_->fail() && buffer_->Close()) return true;
  if (error) *error = "cannot write " + file.string() + " (the disk may be full)";
  Discard();
  return false;
}

// The temporary file has taken its place: nothing of it is left to discard.
void TempFile::Settle() {
  tempName_.clear();
  temp_.clear();
  out_.reset();
  buffer_.reset();
}

bool TempFile::Commit(std::string* error) {
  const std::filesystem::path file = folder_.path() / name_;
  // Nothing was created, or it is already committed or discarded. A second Commit therefore fails
  // without touching the finished file.
  if (!buffer_) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  if (!Flushed(file, error)) return false;
  std::string why;
  if (!folder_.InPlace(file, error)) {
    Discard();
    return false;
  }
  if (!Rename(folder_, tempName_, folder_, name_, &why)) {
    if (error) *error = "cannot write " + file.string() + ": " + why;
    Discard();
    return false;
  }
  Settle();
  return true;
}

bool TempFile::Commit(const std::filesystem::path& file, std::string* error) {
  if (file == folder_.path() / name_ || !buffer_) return Commit(error);
  // Elsewhere, by path: the caller names it.
  if (!Flushed(file, error)) return false;
  std::error_code ec;
  // A rename cannot cross file systems on POSIX; ec then carries the reason and the temporary file
  // is removed.
  std::filesystem::rename(temp_, file, ec);
  if (ec) {
    if (error) *error = "cannot write " + file.string() + ": " + ec.message();
    Discard();
    return false;
  }
  Settle();
  return true;
}

void TempFile::Discard() {
  out_.reset();
  // Closed before the removal, because Windows does not delete a file that is held open this way.
  if (buffer_) buffer_->Close();
  buffer_.reset();
  if (!tempName_.empty()) {
    RemoveFile(folder_, tempName_);
    tempName_.clear();
    temp_.clear();
  }
}

TempFolder::~TempFolder() {
  // name_ is set only when Create has succeeded, so an empty name means there is no folder to
  // remove.
  if (name_.empty()) return;
  RemoveFolder(parent_, name_, folder_);
}

bool TempFolder::Create(const OutputFolder& parent, std::string* error) {
  int why = 0;
  for (int i = 0; i < kCreateAttempts; ++i) {
    const std::string name = ".tmp." + TemporaryNameSuffixes()();
    if (MakeFolder(parent, name)) {
      std::string opened;
      if (!folder_.OpenInside(parent, name, &opened)) {
        if (error) *error = "no temporary folder in " + parent.path().string() + ": " + opened;
        return false;
      }
      parent_ = parent;
      name_ = name;
      return true;
    }
    why = errno;
    if (why != EEXIST) break;
  }
  if (error) *error = "no temporary folder in " + parent.path().string() + ": " + std::strerror(why);
  return false;
}

bool TempFolder::Create(const std::filesystem::path& parent, std::string* error) {
  OutputFolder folder;
  std::string why;
  if (!folder.OpenExisting(parent, &why)) {
    if (error) *error = "no temporary folder in " + parent.string() + ": " + why;
    return false;
  }
  return Create(folder, error);
}

bool MoveInto(const OutputFolder& from, const std::string& name, const OutputFolder& to, std::string* error) {
  const std::filesystem::path file = to.path() / name;
  if (!to.InPlace(file, error)) return false;
  std::string why;
  // A file already at that name in `to` is replaced; on failure the file stays in `from`.
  if (Rename(from, name, to, name, &why)) return true;
  if (error) *error = "cannot write " + file.string() + ": " + why;
  return false;
}

}  // namespace ovrelt::simtool
