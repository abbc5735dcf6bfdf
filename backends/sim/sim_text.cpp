// Implements TextConversion with glib's Unicode tables and iconv.
#include "backends/sim/sim_text.h"

#include <glib.h>
#include <iconv.h>

#include <stdexcept>
#include <string>

#include "src/platform/runtime_error.h"

namespace ovrelt::sim {
namespace {

constexpr int kUtf8CodePage = 65001;
const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);

std::string IconvName(int codePage) { return codePage == kUtf8CodePage ? "UTF-8" : "CP" + std::to_string(codePage); }

iconv_t Open(const std::string& to, const std::string& from) { return iconv_open(to.c_str(), from.c_str()); }

void Close(void*& cd) {
  if (cd && cd != kClosed) iconv_close(static_cast<iconv_t>(cd));
  cd = nullptr;
}

// One conversion of the whole input; false when a character has no form in the target.
bool Convert(void* cd, const std::string& in, std::string& out) {
  auto* d = static_cast<iconv_t>(cd);
  iconv(d, nullptr, nullptr, nullptr, nullptr);
  out.assign(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  const std::size_t r = iconv(d, &src, &srcLeft, &dst, &dstLeft);
  if (r == static_cast<std::size_t>(-1) || srcLeft != 0) return false;
  // Stateful code pages end in their initial shift state.
  if (iconv(d, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
  out.resize(out.size() - dstLeft);
  return true;
}

}  // namespace

SimText::SimText() { SetCodePage(codePage_); }

SimText::~SimText() { Close(toAnsi_); }

bool SimText::Known(int codePage) {
  if (codePage <= 0) return false;
  iconv_t cd = Open(IconvName(codePage), "UTF-8");
  if (cd == kClosed) return false;
  iconv_close(cd);
  return true;
}

void SimText::SetCodePage(int codePage) {
  if (!Known(codePage)) throw std::invalid_argument("no conversion for code page " + std::to_string(codePage));
  Close(toAnsi_);
  codePage_ = codePage;
  toAnsi_ = Open(IconvName(codePage), "UTF-8");
}

// Windows maps one character to one character, with no locale rules (its "i" is always "I") and no
// expansions ("ß" stays): glib's simple per-character mapping does the same, where g_utf8_strup would not.
std::string SimText::UpperCase(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  const char* p = utf8.data();
  const char* end = p + utf8.size();
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {  // the common case, without a table look-up
      out.push_back(*p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 'a' + 'A') : *p);
      ++p;
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out.push_back(*p++);  // not UTF-8: the byte stays as it is
      continue;
    }
    char buffer[6];
    out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(g_unichar_toupper(c), buffer)));
    p = g_utf8_next_char(p);
  }
  return out;
}

std::string SimText::ToAnsi(const std::string& utf8) {
  std::string out;
  if (!Convert(toAnsi_, utf8, out))
    throw RuntimeError(err::kIllegalCall, "Character has no form in the ANSI code page", "TextConversion");
  return out;
}

}  // namespace ovrelt::sim
