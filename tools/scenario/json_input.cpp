// Input documents read safely: regular files of bounded size, JSON of bounded nesting, key order kept.
#include "tools/scenario/json_input.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace ovrelt::simtool {
namespace {

// Decides whether a key can stand bare in a path or has to be quoted in brackets.
bool IsIdentifier(const std::string& key) {
  if (key.empty() || !(std::isalpha(static_cast<unsigned char>(key[0])) || key[0] == '_')) return false;
  return std::all_of(key.begin(), key.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

#ifndef _WIN32
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something else";
}
#endif

std::string Bytes(std::uintmax_t n) {
  // 16777216 is shown as "16 MiB", 1000 as "1000 bytes".
  if (n % (1u << 20) == 0) return std::to_string(n >> 20) + " MiB";
  return std::to_string(n) + " bytes";
}

// Thrown out of the parser's callback to stop the parse; it carries nothing because the tracker
// still knows the place.
struct TooDeep {};

// Where the parser is, so that a failure inside a value can be named by its path.
class PathTracker {
 public:
  // The callback may be null; then no key order is recorded.
  explicit PathTracker(bool (*keepOrderOf)(const std::string&)) : keepOrderOf_(keepOrderOf) {}

  // Follows the parser's events with a stack holding one frame per open container. Returning true
  // keeps every value in the result.
  bool Event(nlohmann::json::parse_event_t event, const nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
        // Checked before the push and before the count goes up, so Here() names the container that
        // is one level too deep.
        if (frames_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) throw TooDeep{};
        // In an array, nested containers are counted when they start and plain values when they
        // are complete. Until then, started equals the index of the element being read.
        if (!frames_.empty() && frames_.back().array) ++frames_.back().started;
        frames_.push_back({event == E::array_start, 0, {}, false});
        // The path leaves out the new frame, since the frames around it already name it; for the
        // root it is empty.
        if (event == E::object_start && keepOrderOf_ && keepOrderOf_(Path(frames_.size() - 1, false)))
          frames_.back().keepOrder = true;
        break;
      case E::object_end:
      case E::array_end:
        frames_.pop_back();
        break;
      case E::key:
        frames_.back().key = parsed.get_ref<const std::string&>();
        // The parsed object does not keep the order of its keys, so it is noted here; a key that
        // occurs twice is listed twice.
        if (frames_.back().keepOrder) keyOrder[Path(frames_.size() - 1, false)].push_back(frames_.back().key);
        break;
      case E::value:
        if (!frames_.empty() && frames_.back().array) ++frames_.back().started;
        break;
    }
    return true;
  }

  // The path of the value being read when parsing stopped.
  std::string Here() const { return Path(frames_.size(), true); }

  std::map<std::string, std::vector<std::string>> keyOrder;

 private:
  struct Frame {
    bool array;
    std::size_t started;  // elements begun
    std::string key;      // the key whose value is being read
    bool keepOrder;
  };

  // The path of the container at depth `depth`; `failing` names the element being read in the innermost one.
  std::string Path(std::size_t depth, bool failing) const {
    std::string path;
    for (std::size_t i = 0; i < depth; ++i) {
      const Frame& f = frames_[i];
      const bool innermost = i + 1 == depth;
      if (f.array) {
        // If the third element is malformed, two have been counted and the index is 2. If the
        // third element is an open container it has been counted already, so 3 - 1 gives 2 as
        // well.
        std::size_t index = innermost && failing ? f.started : (f.started == 0 ? 0 : f.started - 1);
        path = JsonPathIndex(path, index);
      } else if (!(innermost && failing && f.key.empty())) {
        // An object that fails before its first key adds nothing, so the path ends at the object
        // itself.
        path = JsonPathKey(path, f.key);
      }
    }
    return path;
  }

  bool (*keepOrderOf_)(const std::string&);
  std::vector<Frame> frames_;
};

// nlohmann's message without its "[json.exception.parse_error.101] parse error at " prefix.
std::string Reason(const std::string& what) {
  std::string out = what;
  // Other nlohmann exceptions lose only this bracketed tag, since neither marker below occurs in
  // them.
  if (out.rfind("[json.exception.", 0) == 0) {
    std::size_t close = out.find("] ");
    if (close != std::string::npos) out = out.substr(close + 2);
  }
  for (const char* marker : {"parse error at ", "parse error: "}) {
    std::size_t at = out.find(marker);
    if (at != std::string::npos) {
      out = out.substr(at + std::strlen(marker));
      break;
    }
  }
  return out;
}

int LineOf(const std::string& text, std::size_t byte) {
  // Clamped so that an error at the end of the text still counts within it. For "a\nb" and offset
  // 2 there is one line break before it, so the line is 2.
  byte = std::min(byte, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(byte), '\n'));
}

}  // namespace

std::string JsonPathKey(const std::string& path, const std::string& key) {
  // "steps" and "name" give steps.name, while the key "a b" gives steps["a b"]; at the root a bare
  // key has no dot.
  if (IsIdentifier(key)) return path.empty() ? key : path + "." + key;
  // Ill-formed UTF-8 is replaced, because dump would otherwise throw while an error message is
  // being built.
  return path + "[" + nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "]";
}

std::string JsonPathIndex(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

#ifdef _WIN32
// Windows has no FIFOs or devices among a folder's files: the standard library's checks suffice.
std::string NotARegularFile(const std::filesystem::path& file) {
  // C file functions end a name at the first NUL, so a different file could be opened than the one
  // named.
  if (file.string().find('\0') != std::string::npos) return "the name holds a NUL character";
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(st)) return "no such file";
  if (std::filesystem::is_directory(st)) return "is a directory, not a regular file";
  if (!std::filesystem::is_regular_file(st)) return "is not a regular file";
  return "";
}

std::string ReadInputFile(const std::filesystem::path& file, const std::string& displayName, std::uintmax_t maxBytes) {
  // Declared to return a string, but it leaves by throwing, so nothing after a call to it runs.
  auto refuse = [&](const std::string& why) -> std::string { throw InputError(displayName + ": " + why); };
  if (std::string why = NotARegularFile(file); !why.empty()) refuse(why);
  auto tooLarge = [&] { refuse("larger than the " + Bytes(maxBytes) + " such a file may have; not read"); };
  std::error_code ec;
  // On failure file_size returns the largest value, so ec is checked as well to keep that from
  // being reported as a file that is too large.
  if (std::filesystem::file_size(file, ec) > maxBytes && !ec) tooLarge();
  std::ifstream in(file, std::ios::binary);
  if (!in) refuse("cannot be opened");
  std::string bytes;
  char buffer[1 << 16];
  // The last read usually fails for being short, and gcount still picks up its bytes: 70000 bytes
  // arrive as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > maxBytes) tooLarge();  // it grew while being read
  }
  if (in.bad()) refuse("cannot be read");
  return bytes;
}
#else
std::string NotARegularFile(const std::filesystem::path& file) {
  const std::string name = file.string();
  if (name.find('\0') != std::string::npos) return "the name holds a NUL character";
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (::stat(name.c_str(), &st) != 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "is " + KindOf(st.st_mode) + ", not a regular file";
  return "";
}

std::string ReadInputFile(const std::filesystem::path& file, const std::string& displayName, std::uintmax_t maxBytes) {
  auto refuse = [&](const std::string& why) -> std::string { throw InputError(displayName + ": " + why); };
  if (std::string why = NotARegularFile(file); !why.empty()) refuse(why);
  // Non-blocking, so that a file swapped for a FIFO after the check cannot hold the open.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) refuse(std::string("cannot be opened: ") + std::strerror(errno));
  // Closes the descriptor on each way out, including the exceptions thrown by refuse.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Repeated on the open descriptor, because the name may have come to mean another file since the
  // first check; this result describes the file that is really read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) refuse("is " + KindOf(st.st_mode) + ", not a regular file");
  auto tooLarge = [&] { refuse("larger than the " + Bytes(maxBytes) + " such a file may have; not read"); };
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) tooLarge();
  std::string bytes;
  // Reserved only after the size check, so the limit also bounds this allocation. The size is just
  // a hint; the loop reads until end of file.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal has taken no data and is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) refuse(std::string("cannot be read: ") + std::strerror(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > maxBytes) tooLarge();  // it grew while being read
  }
  return bytes;
}
#endif

// Parses the text while the tracker follows along, and turns each kind of parser failure into an
// InputError that names its place. With lineInPrefix a syntax error reads "name:3: invalid JSON:
// ..."; without it the parser's own line and column stay in the message.
JsonDocument ParseJsonInput(const std::string& text, const std::string& displayName,
                            bool (*keepOrderOf)(const std::string& path), bool lineInPrefix) {
  // Declared outside the try block so that its frames still show where parsing stopped when the
  // handlers ask.
  PathTracker tracker(keepOrderOf);
  JsonDocument doc;
  auto fail = [&](const std::string& problem) -> void {
    std::string here = tracker.Here();
    throw InputError(displayName + ": " + (here.empty() ? "" : here + ": ") + problem);
  };
  try {
    doc.root = nlohmann::json::parse(
        text, [&tracker](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
          return tracker.Event(event, parsed);
        });
  } catch (const TooDeep&) {
    fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  } catch (const nlohmann::json::parse_error& e) {
    const std::string reason = Reason(e.what());
    if (lineInPrefix) {
      std::size_t at = reason.find(": ");
      // The parser counts bytes from 1 and uses 0 when it has no position, hence the guarded
      // subtraction.
      throw InputError(displayName + ":" + std::to_string(LineOf(text, e.byte == 0 ? 0 : e.byte - 1)) +
                       ": invalid JSON" + (at == std::string::npos ? "" : reason.substr(at)));
    }
    // A bad string (ill-formed UTF-8, a control character) is named by its place as well.
    const std::string here = reason.find("invalid string") != std::string::npos ? tracker.Here() : "";
    throw InputError(displayName + ": " + (here.empty() ? "" : here + ": ") + "invalid JSON: " + reason);
  } catch (const nlohmann::json::exception& e) {
    // Reached by failures that are not syntax errors, such as a number too large for a double;
    // parse_error derives from this type and must be caught first.
    fail(Reason(e.what()));
  }
  doc.keyOrder = std::move(tracker.keyOrder);
  return doc;
}

}  // namespace ovrelt::simtool
