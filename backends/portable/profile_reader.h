// Implements the Windows profile functions behind the ProfileReader port (src/platform/ports/os.h), portably.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ovrelt::portable {

// For a caller that reads the same files again and again (a long simulation): keeps a file's decoded text
// while it is the same file, unchanged (device, inode, size, modification and change time). A file changed
// less than two seconds before it was read is not kept, since a file system's clock may be too coarse to
// tell two changes apart; so a change is seen at the next read, as without a cache. Not for concurrent use.
class ProfileFileCache {
 public:
  // `settledNs`: how long before the read a file must have been changed last to be kept (tests shorten it).
  explicit ProfileFileCache(std::int64_t settledNs = 2'000'000'000);
  ~ProfileFileCache();
  ProfileFileCache(const ProfileFileCache&) = delete;
  ProfileFileCache& operator=(const ProfileFileCache&) = delete;
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Names and the default arrive as UTF-8. The value is returned in `out` as UTF-8, already cut to at most
// size - 1 characters; the result is the number of characters copied (excluding the terminator), as the
// Windows function returns it. The file is read afresh on every call unless `cache` knows it unchanged.
std::uint32_t GetPrivateProfileStringA(std::string_view section, std::string_view key, std::string_view defaultValue,
                                       std::string& out, std::uint32_t size, const std::string& fileName,
                                       ProfileFileCache* cache = nullptr);

// As Windows' GetPrivateProfileIntA: 32-bit unsigned result (wraps), base prefixes, leading digits only.
std::uint32_t GetPrivateProfileIntA(std::string_view section, std::string_view key, std::int32_t defaultValue,
                                    const std::string& fileName, ProfileFileCache* cache = nullptr);

// A file is taken for broken beyond this size and read as unreadable: every section is missing.
inline constexpr std::uintmax_t kMaxProfileFileBytes = 16u * 1024u * 1024u;

// The whole file as the functions above read it, in one pass, for a lint that names lines. Lines are
// counted by LF. Names and values are as a look-up finds them (UTF-8, trimmed, cut at a NUL, values
// unquoted); where names repeat, a look-up finds only the first section or key.
struct ProfileEntry {
  int line = 0;
  std::string key;
  std::string value;
  std::string raw;  // the value before its quotes are dropped
};
struct ProfileSection {
  int line = 0;
  std::string name;
  std::vector<ProfileEntry> entries;
};
struct ProfileFile {
  enum class Status { kRead, kMissing, kNotRegular, kTooLarge, kUnreadable };
  Status status = Status::kMissing;
  std::vector<ProfileSection> sections;
  std::vector<ProfileEntry> beforeSections;  // entries above the first header: never found
  std::vector<ProfileEntry> malformed;       // lines that are neither header, entry, ";" comment nor blank
};
ProfileFile ReadProfileFile(const std::string& fileName);

// The number GetPrivateProfileIntA makes of a value it found (not empty), given as ProfileEntry::raw.
std::uint32_t ParseProfileInteger(std::string_view rawValueUtf8);

}  // namespace ovrelt::portable
