#pragma once
// A file written under a temporary name of its own beside its place and moved there when complete: the
// name is unpredictable and created exclusively, so a link or file planted in the folder is never written
// through, truncated or reused.
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace ovrelt::simtool {

class TempFile {
 public:
  TempFile();
  ~TempFile();  // removes the temporary file unless it was committed
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates ".<name>.<random>.partial" in the folder of `file`. False with a reason.
  bool Create(const std::filesystem::path& file, std::string* error);
  // Buffered; a failed write sets its failbit.
  std::ostream& out();
  const std::filesystem::path& path() const { return temp_; }
  bool open() const;
  // Flushes, closes and renames onto `file`; on any failure says why and removes the temporary file.
  bool Commit(const std::filesystem::path& file, std::string* error);
  void Discard();

 private:
  class Buffer;
  std::filesystem::path temp_;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> out_;
};

// A folder of our own (mode 0700 where the system has modes) created exclusively beside `near`, for a
// program that writes by name (a PNG encoder): nothing can be planted in it. Removed with what it holds.
class TempFolder {
 public:
  TempFolder() = default;
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  bool Create(const std::filesystem::path& parent, std::string* error);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// 16 hex digits from the system's random source.
std::string RandomSuffix();

// Where TempFile and TempFolder take their names' suffixes: RandomSuffix, unless a test puts a source of
// names it can foresee in its place (to plant something at them first).
std::function<std::string()>& TemporaryNameSuffixes();

}  // namespace ovrelt::simtool
