#pragma once
// A file written under a temporary name of its own beside its place and moved there when complete: the
// name is unpredictable and created exclusively, in the folder held by its descriptor (OutputFolder), so a
// link or file planted in the folder is never written through, truncated or reused, and a folder swapped
// for a link meanwhile never gets the file.
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "tools/scenario/output_folder.h"

namespace ovrelt::simtool {

class TempFile {
 public:
  TempFile();
  ~TempFile();  // removes the temporary file unless it was committed
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates ".<name>.<random>.partial" in `folder`, for the file `name` there. False with a reason.
  bool Create(const OutputFolder& folder, const std::string& name, std::string* error);
  // The same in the folder of `file`, held from now on.
  bool Create(const std::filesystem::path& file, std::string* error);
  // Buffered; a failed write sets its failbit.
  std::ostream& out();
  const std::filesystem::path& path() const { return temp_; }
  bool open() const;
  // Flushes, closes and renames onto its file, once its folder is found still in its place; on any failure
  // says why and removes the temporary file.
  bool Commit(std::string* error);
  // The same onto `file`, which is its own file or one by path elsewhere.
  bool Commit(const std::filesystem::path& file, std::string* error);
  void Discard();

 private:
  bool Flushed(const std::filesystem::path& file, std::string* error);
  void Settle();
  class Buffer;
  OutputFolder folder_;
  std::string name_, tempName_;
  std::filesystem::path temp_;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> out_;
};

// A folder of our own (mode 0700 where the system has modes) created exclusively in `parent`, for a
// program that writes by name (a PNG encoder, through folder().Reach): nothing can be planted in it.
// Removed with what it holds.
class TempFolder {
 public:
  TempFolder() = default;
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  bool Create(const OutputFolder& parent, std::string* error);
  bool Create(const std::filesystem::path& parent, std::string* error);
  const std::filesystem::path& path() const { return folder_.path(); }
  const OutputFolder& folder() const { return folder_; }

 private:
  OutputFolder parent_, folder_;
  std::string name_;
};

// Moves `name` of `from` onto `name` of `to` (two held folders), once `to` is found still in its place.
// False with a reason naming the file in `to`.
bool MoveInto(const OutputFolder& from, const std::string& name, const OutputFolder& to, std::string* error);

// 16 hex digits from the system's random source.
std::string RandomSuffix();

// Where TempFile and TempFolder take their names' suffixes: RandomSuffix, unless a test puts a source of
// names it can foresee in its place (to plant something at them first).
std::function<std::string()>& TemporaryNameSuffixes();

}  // namespace ovrelt::simtool
