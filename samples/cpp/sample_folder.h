#pragma once
// The sample folder the four objects work from (OVRELT_SAMPLES, else C:\OvreltSamples) and its plain
// text files, read and written in the system's ANSI code page as the script components do.
#include <windows.h>

#include <map>
#include <string>

namespace sample {

// The folder's full name, without a trailing backslash.
std::wstring SampleFolder();
std::wstring InSampleFolder(const std::wstring& fileName);

// Orders names with or without regard to case.
struct NameOrder {
  bool ignoreCase = false;
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return (ignoreCase ? _wcsicmp(a.c_str(), b.c_str()) : a.compare(b)) < 0;
  }
};
using Pairs = std::map<std::wstring, std::wstring, NameOrder>;

// A file of name=value lines that is read again when it changes, so an engineer can edit it while the
// control runs. Lines starting with ';' and lines without '=' are not pairs; both sides are trimmed and
// the last of two equal names wins.
class PairsFile {
 public:
  PairsFile(const std::wstring& fileName, bool ignoreCase);

  // True when the file was read now (the first time, or it changed since); false when it is unchanged
  // or missing.
  bool Refresh();
  bool exists() const { return exists_; }
  const Pairs& pairs() const { return pairs_; }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  Pairs pairs_;
  bool exists_ = false;
  FILETIME writtenAt_{};
  ULONGLONG size_ = ~0ULL;
};

// Appends one line to a file of the sample folder; false when it cannot be written.
bool AppendLine(const std::wstring& fileName, const std::wstring& line);

}  // namespace sample
