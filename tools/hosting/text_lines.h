#pragma once
// The lines of a text file read whole, as the host objects' and the stand-ins' files are written: LF or
// CR LF, the last line with or without its end.
#include <string>
#include <vector>

namespace ovrelt::hosting {

inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace ovrelt::hosting
