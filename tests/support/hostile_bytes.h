// Bytes of hostile input files, made the same way by the simulated-world and the Windows tests.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace ovrelt::testsupport {

// Fixed seed: every run reads the same junk.
inline std::string Junk(std::size_t n) {
  std::mt19937 random(12);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(random());
  return s;
}

// UTF-16 little-endian of ASCII text, with or without the byte-order mark.
inline std::string Utf16(const std::string& ascii, bool bom) {
  std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
  for (const char c : ascii) out += std::string{c, '\0'};
  return out;
}

}  // namespace ovrelt::testsupport
