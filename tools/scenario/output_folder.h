#pragma once
// An output folder held by its descriptor while anything is written in it: files and folders are made in
// it by descriptor, never through a link, and before a file takes its place the folder is checked to be
// still the one at its path. A folder swapped for a link mid-run, or a link planted in it, so never leads
// a write elsewhere. Where the system gives folders no descriptors (Windows), it goes by path.
#include <filesystem>
#include <memory>
#include <string>

namespace ovrelt::simtool {

class OutputFolder {
 public:
  // Creates the folder and its parents when missing and holds it; false with the reason. The path is the
  // caller's own: links in it are followed, once, here.
  bool Open(const std::filesystem::path& path, std::string* error);
  // Holds a folder that exists (a file's folder, as its caller names it).
  bool OpenExisting(const std::filesystem::path& path, std::string* error);
  // The folder `name` in `parent`, made when missing; a link or a file of that name is refused.
  bool OpenInside(const OutputFolder& parent, const std::string& name, std::string* error);

  bool open() const { return held_ != nullptr; }
  const std::filesystem::path& path() const { return path_; }
  int fd() const;  // -1 where folders have no descriptors
  // Whether the folder is still the one at path(); else false, with why `file` cannot be written.
  bool InPlace(const std::filesystem::path& file, std::string* error) const;
  // A name of `name` in this folder that is reached through the descriptor (/proc/self/fd/N/NAME), for a
  // library that opens its file by name; the path itself where the system has no such names.
  std::filesystem::path Reach(const std::string& name) const;

 private:
  struct Held;
  bool Hold(int fd, const std::filesystem::path& path, std::string* error);
  std::shared_ptr<const Held> held_;
  std::filesystem::path path_;
};

}  // namespace ovrelt::simtool
