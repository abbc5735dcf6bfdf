// The sample folder and its files: name=value files read again on change, lines appended to reports.
#include "sample_folder.h"

#include <algorithm>
#include <vector>

namespace sample {
namespace {

// Finds the sample folder, loads name=value files into memory and appends lines to text files
// there. A PairsFile fixes its path when it is built; Refresh then compares the file's size and
// write time with those of the last read and, when they differ, goes through ReadWhole and Decoded
// to fill the map again. AppendLine keeps nothing between calls: it works out the folder, opens,
// writes and closes each time.
constexpr wchar_t kFolderVariable[] = L"OVRELT_SAMPLES";
constexpr wchar_t kDefaultFolder[] = L"C:\\OvreltSamples";
constexpr DWORD kMaxFolderLength = 32767;  // the longest value an environment variable can hold
// A file saved as UTF-8 with a signature (as some editors do) is read as UTF-8, any other as ANSI.
constexpr unsigned char kUtf8Signature[] = {0xEF, 0xBB, 0xBF};

// Keeps blanks inside the text: for "  a b " the first non-blank is at 2 and the last at 4, so 4 -
// 2 + 1 = 3 characters, "a b", remain.
std::wstring Trimmed(const std::wstring& s) {
  const wchar_t* blanks = L" \t";
  size_t first = s.find_first_not_of(blanks);
  if (first == std::wstring::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::wstring Decoded(const std::vector<char>& bytes) {
  UINT codePage = CP_ACP;
  size_t skip = 0;
  if (bytes.size() >= sizeof kUtf8Signature && std::equal(kUtf8Signature, kUtf8Signature + sizeof kUtf8Signature,
                                                          reinterpret_cast<const unsigned char*>(bytes.data()))) {
    codePage = CP_UTF8;
    skip = sizeof kUtf8Signature;
  }
  int length = static_cast<int>(bytes.size() - skip);
  // MultiByteToWideChar fails on a length of 0, so an empty file, or one holding just the
  // signature, ends here as empty text.
  if (length == 0) return {};
  int wide = MultiByteToWideChar(codePage, 0, bytes.data() + skip, length, nullptr, 0);
  std::wstring text(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data() + skip, length, text.data(), wide);
  return text;
}

bool ReadWhole(const std::wstring& path, std::vector<char>& bytes) {
  // Sharing read, write and delete lets an editor save, rename or replace the file while it is
  // open here.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // The size must fit the DWORD that ReadFile takes, so a file of 4 GB or more counts as
  // unreadable.
  bool ok = GetFileSizeEx(file, &size) && size.HighPart == 0;
  if (ok) {
    bytes.resize(size.LowPart);
    DWORD got = 0;
    ok = bytes.empty() || (ReadFile(file, bytes.data(), size.LowPart, &got, nullptr) && got == size.LowPart);
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

std::wstring SampleFolder() {
  std::wstring folder(kMaxFolderLength, L'\0');
  DWORD n = GetEnvironmentVariableW(kFolderVariable, folder.data(), kMaxFolderLength);
  // The call returns 0 for a missing variable and the needed size for one that is too long; both
  // leave the name empty, which selects the default folder.
  folder.resize(n < kMaxFolderLength ? n : 0);
  folder = Trimmed(folder);
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder.empty() ? kDefaultFolder : folder;
}

std::wstring InSampleFolder(const std::wstring& fileName) { return SampleFolder() + L"\\" + fileName; }

PairsFile::PairsFile(const std::wstring& fileName, bool ignoreCase)
    : path_(InSampleFolder(fileName)), pairs_(NameOrder{ignoreCase}) {}

// The size and time are taken before the content is read, so a save that comes in between differs
// from the stored stamp and is picked up by the next call.
bool PairsFile::Refresh() {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) {
    exists_ = false;
    pairs_.clear();
    size_ = ~0ULL;
    return false;
  }
  ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (exists_ && size == size_ && CompareFileTime(&data.ftLastWriteTime, &writtenAt_) == 0) return false;

  std::vector<char> bytes;
  if (!ReadWhole(path_, bytes)) {
    // With exists_ false the next call skips the comparison and tries to read again; the pairs of
    // the last good read stay until then.
    exists_ = false;
    return false;
  }
  exists_ = true;
  writtenAt_ = data.ftLastWriteTime;
  size_ = size;
  pairs_.clear();
  std::wstring text = Decoded(bytes);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    size_t equals = line.find(L'=');
    // The first '=' splits the line: "a = b = c" gives the name "a" and the value "b = c".
    std::wstring name = Trimmed(line.substr(0, equals == std::wstring::npos ? 0 : equals));
    if (equals == std::wstring::npos || name.empty() || name[0] == L';') continue;
    // When case is ignored, "Speed=1" followed by "SPEED=2" leaves one entry, spelled "Speed" with
    // the value "2".
    pairs_[name] = Trimmed(line.substr(equals + 1));
  }
  return true;
}

bool AppendLine(const std::wstring& fileName, const std::wstring& line) {
  std::wstring path = InSampleFolder(fileName);
  // FILE_APPEND_DATA without general write access puts each write at the file's current end, and
  // OPEN_ALWAYS creates a missing file but not a missing folder.
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::wstring whole = line + L"\r\n";
  int n = WideCharToMultiByte(CP_ACP, 0, whole.data(), static_cast<int>(whole.size()), nullptr, 0, nullptr, nullptr);
  std::vector<char> bytes(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, whole.data(), static_cast<int>(whole.size()), bytes.data(), n, nullptr, nullptr);
  DWORD written = 0;
  bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

}  // namespace sample
