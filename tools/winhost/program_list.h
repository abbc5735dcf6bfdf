#pragma once
// The one text form of a field in programs.txt and in the stand-ins' log: TAB separates fields and a line
// ends each entry, so a backslash, TAB, CR or LF inside a field is written as \\, \t, \r or \n. Any other
// character (UTF-8 in the files) is written as it is, so titles come back unchanged.
#include <string>

namespace ovrelt::winhost {

template <class Char>
std::basic_string<Char> EscapeField(const std::basic_string<Char>& text) {
  std::basic_string<Char> out;
  for (Char c : text) {
    if (c == Char('\\') || c == Char('\t') || c == Char('\r') || c == Char('\n')) {
      out += Char('\\');
      out += c == Char('\\') ? Char('\\') : c == Char('\t') ? Char('t') : c == Char('\r') ? Char('r') : Char('n');
    } else {
      out += c;
    }
  }
  return out;
}

template <class Char>
std::basic_string<Char> UnescapeField(const std::basic_string<Char>& text) {
  std::basic_string<Char> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != Char('\\') || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const Char c = text[++i];
    out += c == Char('t') ? Char('\t') : c == Char('r') ? Char('\r') : c == Char('n') ? Char('\n') : c;
  }
  return out;
}

}  // namespace ovrelt::winhost
