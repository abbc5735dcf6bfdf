// Exclusive temporary files and folders beside the files the tools write.
#include "tools/scenario/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <random>
#include <streambuf>
#include <vector>

namespace ovrelt::simtool {
namespace {

constexpr int kCreateAttempts = 8;
constexpr std::size_t kBufferBytes = 1 << 16;

#ifdef _WIN32
int OpenExclusive(const std::filesystem::path& p) {
  return _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long WriteSome(int fd, const char* data, std::size_t n) {
  return _write(fd, data, static_cast<unsigned>(n > (1u << 30) ? (1u << 30) : n));
}
int CloseFile(int fd) { return _close(fd); }
bool MakeFolder(const std::filesystem::path& p) { return _wmkdir(p.c_str()) == 0; }
#else
int OpenExclusive(const std::filesystem::path& p) {
  return ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}
long WriteSome(int fd, const char* data, std::size_t n) { return ::write(fd, data, n); }
int CloseFile(int fd) { return ::close(fd); }
bool MakeFolder(const std::filesystem::path& p) { return ::mkdir(p.c_str(), 0700) == 0; }
#endif

}  // namespace

std::string RandomSuffix() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string out;
  for (int i = 0; i < 2; ++i) {
    std::uint32_t word = random();
    for (int j = 0; j < 8; ++j, word >>= 4) out += kHex[word & 15];
  }
  return out;
}

std::function<std::string()>& TemporaryNameSuffixes() {
  static std::function<std::string()> suffixes = RandomSuffix;
  return suffixes;
}

// Writes to the descriptor in large pieces; remembers the first failure.
class TempFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd), bytes_(kBufferBytes) { setp(bytes_.data(), bytes_.data() + bytes_.size()); }
  ~Buffer() override { Close(); }

  bool Close() {
    if (fd_ < 0) return !failed_;
    Drain();
    if (CloseFile(fd_) != 0) failed_ = true;
    fd_ = -1;
    return !failed_;
  }
  bool failed() const { return failed_; }
  bool open() const { return fd_ >= 0; }

 protected:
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
      long n = WriteSome(fd_, at, static_cast<std::size_t>(pptr() - at));
      if (n < 0 && errno == EINTR) continue;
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

bool TempFile::Create(const std::filesystem::path& file, std::string* error) {
  Discard();
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  int fd = -1;
  int why = 0;
  for (int i = 0; i < kCreateAttempts && fd < 0; ++i) {
    temp_ = folder / ("." + file.filename().string() + "." + TemporaryNameSuffixes()() + ".partial");
    fd = OpenExclusive(temp_);
    why = errno;
    if (fd < 0 && why != EEXIST) break;
  }
  if (fd < 0) {
    if (error) *error = "cannot write " + file.string() + ": no temporary file beside it: " + std::strerror(why);
    temp_.clear();
    return false;
  }
  buffer_ = std::make_unique<Buffer>(fd);
  out_ = std::make_unique<std::ostream>(buffer_.get());
  return true;
}

std::ostream& TempFile::out() { return *out_; }

bool TempFile::Commit(const std::filesystem::path& file, std::string* error) {
  if (!buffer_) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  out_->flush();
  const bool written = !out_->fail() && buffer_->Close();
  if (!written) {
    if (error) *error = "cannot write " + file.string() + " (the disk may be full)";
    Discard();
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp_, file, ec);
  if (ec) {
    if (error) *error = "cannot write " + file.string() + ": " + ec.message();
    Discard();
    return false;
  }
  temp_.clear();
  out_.reset();
  buffer_.reset();
  return true;
}

void TempFile::Discard() {
  out_.reset();
  if (buffer_) buffer_->Close();
  buffer_.reset();
  if (!temp_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    temp_.clear();
  }
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool TempFolder::Create(const std::filesystem::path& parent, std::string* error) {
  int why = 0;
  for (int i = 0; i < kCreateAttempts; ++i) {
    std::filesystem::path p = parent / (".tmp." + TemporaryNameSuffixes()());
    if (MakeFolder(p)) {
      path_ = p;
      return true;
    }
    why = errno;
    if (why != EEXIST) break;
  }
  if (error) *error = "no temporary folder in " + parent.string() + ": " + std::strerror(why);
  return false;
}

}  // namespace ovrelt::simtool
