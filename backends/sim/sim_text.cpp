// Implements TextConversion with glib's Unicode tables and iconv.
#include "backends/sim/sim_text.h"

#include <glib.h>
#include <iconv.h>

#include <array>
#include <stdexcept>
#include <string>

#include "backends/portable/code_pages.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::sim {
namespace {

// Turns UTF-8 text into the bytes of an ANSI and an OEM code page, and upper-cases it character by
// character. Each of the two pages has an Encoder, which works through an open iconv descriptor
// or, for page 720, by searching the table below. Setting the ANSI page also replaces the OEM page
// with its pair, so a different OEM page has to be set afterwards. The constructor sets 1252, so
// both encoders exist before the first conversion. Text that cannot be encoded ends as a
// RuntimeError in ToAnsi and ToOem.
constexpr int kUtf8CodePage = 65001;
constexpr int kArabicOem = 720;
// iconv_open returns this same value on failure, so one comparison covers both a failed open and a
// descriptor never opened.
const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);

// The upper half of the Arabic OEM code page, which iconv does not carry; 0x80 to 0xFF in order.
constexpr std::array<char16_t, 128> kCp720 = {
    0x0080, 0x0081, 0x00E9, 0x00E2, 0x0084, 0x00E0, 0x0086, 0x00E7, 0x00EA, 0x00EB,
    0x00E8, 0x00EF, 0x00EE, 0x008D, 0x008E, 0x008F, 0x0090, 0x0651, 0x0652, 0x00F4,
    0x00A4, 0x0640, 0x00FB, 0x00F9, 0x0621, 0x0622, 0x0623, 0x0624, 0x00A3, 0x0625,
    0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x00AB, 0x00BB, 0x2591, 0x2592,
    0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0636, 0x0637, 0x0638, 0x0639,
    0x063A, 0x0641, 0x00B5, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648,
    0x0649, 0x064A, 0x2261, 0x064B, 0x064C, 0x064D, 0x064E, 0x064F, 0x0650, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// 1252 becomes "CP1252"; 65001 needs its own case because iconv knows it as UTF-8.
std::string IconvName(int codePage) { return codePage == kUtf8CodePage ? "UTF-8" : "CP" + std::to_string(codePage); }

}  // namespace

// UTF-8 to one code page: iconv, or the table above.
class SimText::Encoder {
 public:
  explicit Encoder(int codePage) : codePage_(codePage) {
    // A failed open does not throw here; usable() reports it, and callers check that before
    // keeping the encoder.
    if (codePage != kArabicOem) cd_ = iconv_open(IconvName(codePage).c_str(), "UTF-8");
  }
  ~Encoder() {
    if (cd_ != kClosed) iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  bool usable() const { return codePage_ == kArabicOem || cd_ != kClosed; }

  // false when a character has no form in the code page.
  bool Encode(const std::string& in, std::string& out) const {
    return codePage_ == kArabicOem ? FromTable(in, out) : WithIconv(in, out);
  }

 private:
  bool WithIconv(const std::string& in, std::string& out) const {
    // Puts the descriptor back in its initial state, since an earlier text may have failed halfway
    // and left a shift state behind.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Sized generously up front so that one call can convert everything: 3 input bytes get 3 * 4 +
    // 8 = 20. The unused rest is cut off at the end.
    out.assign(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    // Malformed or truncated UTF-8 fails here as well; `out` then holds a partial result that
    // callers must not use.
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0) return false;
    // Stateful code pages end in their initial shift state.
    if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return false;
    out.resize(out.size() - dstLeft);
    return true;
  }

  static bool FromTable(const std::string& in, std::string& out) {
    out.clear();
    const char* p = in.data();
    const char* end = p + in.size();
    while (p < end) {
      const gunichar c = g_utf8_get_char_validated(p, end - p);
      // glib returns -1 for an invalid sequence and -2 for one cut off by the end of the text.
      if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
      p = g_utf8_next_char(p);
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        continue;
      }
      // The position in the table gives the byte: U+0627 stands at index 31, so it becomes 0x80 +
      // 31 = 0x9F.
      std::size_t i = 0;
      while (i < kCp720.size() && kCp720[i] != c) ++i;
      if (i == kCp720.size()) return false;
      out.push_back(static_cast<char>(0x80 + i));
    }
    return true;
  }

  int codePage_;
  iconv_t cd_ = kClosed;
};

SimText::SimText() { SetCodePage(1252); }

// Defined here because unique_ptr needs the complete Encoder to delete it, and the header only
// declares that class.
SimText::~SimText() = default;

// The trial encoder is a temporary, so its descriptor is closed again at once.
bool SimText::Known(int codePage) { return codePage > 0 && Encoder(codePage).usable(); }

void SimText::SetCodePage(int ansiCodePage) {
  auto ansi = std::make_unique<Encoder>(ansiCodePage);
  if (ansiCodePage <= 0 || !ansi->usable())
    throw std::invalid_argument("no conversion for code page " + std::to_string(ansiCodePage));
  // Comes before the ANSI members change: if the paired page is refused, the exception leaves both
  // old pages in force.
  SetOemCodePage(portable::PairedOemCodePage(ansiCodePage));
  ansi_ = std::move(ansi);
  ansiCodePage_ = ansiCodePage;
}

void SimText::SetOemCodePage(int oemCodePage) {
  auto oem = std::make_unique<Encoder>(oemCodePage);
  if (oemCodePage <= 0 || !oem->usable())
    throw std::invalid_argument("no conversion for code page " + std::to_string(oemCodePage));
  oem_ = std::move(oem);
  oemCodePage_ = oemCodePage;
}

namespace {
// Windows maps one character to one character, with no locale rules (its "i" is always "I") and no
// expansions ("ß" stays): glib's simple per-character mapping does the same, where g_utf8_strup would not.
// glib maps letters only; Windows also the few other characters that have an upper case of their own.
gunichar Upper(gunichar c) {
  if (c == 0x0345) return 0x0399;                   // combining iota subscript
  if (c >= 0x2170 && c <= 0x217F) return c - 0x10;  // small Roman numerals
  if (c >= 0x24D0 && c <= 0x24E9) return c - 0x1A;  // circled small letters
  return g_unichar_toupper(c);
}
}  // namespace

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
    out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(Upper(c), buffer)));
    p = g_utf8_next_char(p);
  }
  return out;
}

std::string SimText::ToAnsi(const std::string& utf8) {
  std::string out;
  if (!ansi_->Encode(utf8, out)) throw portable::NoFormInCodePage("ANSI", ansiCodePage_);
  return out;
}

std::string SimText::ToOem(const std::string& utf8) {
  std::string out;
  if (!oem_->Encode(utf8, out)) throw portable::NoFormInCodePage("OEM", oemCodePage_);
  return out;
}

}  // namespace ovrelt::sim
