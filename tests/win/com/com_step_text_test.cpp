// The step text as the real control draws it under the machine's own fonts: where a text breaks is
// worked out here from GDI widths in the control's measuring font, and the drawn lines are compared with
// the same text drawn here in that font, so no pixel count of any font is built in.
#include <windows.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "src/platform/panel_design.h"
#include "tools/hosting/dispatch_call.h"
#include "tests/win/com/host_world.h"
#include "tools/hosting/screen_capture.h"
#include "tools/hosting/container.h"

namespace {

using namespace ovrelt::wintest;

constexpr wchar_t kProgId[] = L"OvreltSchrittleiste.Schrittleiste";
constexpr int kWidth = 1276, kHeight = 104;
constexpr int kStep3OfMachine2 = 2003, kHandAndOk = 0x101;
constexpr std::uint32_t kWhite = 0x00FFFFFF;

#ifdef _WIN64
constexpr char kBits[] = "64";
#else
constexpr char kBits[] = "32";
#endif

// The font the control measures with: the first step-text line's as initialisation fitted it. On a screen
// of the design width nothing is scaled, and the line's font class carries the design size in whole points.
HFONT MeasuringFont() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const double points = std::nearbyint(static_cast<double>(ovrelt::kTextFont.size));
  LOGFONTA lf{};
  lf.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
  lf.lfWeight = ovrelt::kTextFont.bold == ovrelt::True ? FW_BOLD : ovrelt::kTextFont.weight;
  lf.lfCharSet = static_cast<BYTE>(ovrelt::kTextFont.charset);
  lstrcpynA(lf.lfFaceName, ovrelt::kTextFont.name, LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

int MeasuredWidth(HFONT font, const std::string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

// Text the control is given in UTF-16, measured in that form, as it is drawn.
int MeasuredWidth(HFONT font, const std::wstring& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

template <class S>
S Trimmed(const S& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == S::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

template <class S>
struct LinesOf {
  S first, second;
};
using Lines = LinesOf<std::string>;

// Cut before the last space while the first line is wider than the area and still has a space.
template <class S>
LinesOf<S> ExpectedBreak(HFONT font, const S& text, int areaWidth) {
  LinesOf<S> l{Trimmed(text), {}};
  while (MeasuredWidth(font, l.first) > areaWidth && l.first.find(' ') != S::npos) {
    const size_t cut = l.first.rfind(' ');
    l.second = l.first.substr(cut) + l.second;
    l.first.erase(cut);
  }
  l.second = Trimmed(l.second);
  return l;
}

std::wstring Wide(const std::string& utf8) {
  std::wstring w(utf8.size(), L'\0');
  w.resize(static_cast<size_t>(
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), static_cast<int>(w.size()))));
  return w;
}

// The text in the ANSI code page, with '?' for what has no form there.
std::string InAnsi(const std::wstring& w, bool* lossy) {
  std::string a(w.size() * 2 + 1, '\0');
  BOOL usedDefault = FALSE;
  a.resize(static_cast<size_t>(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()),
                                                   a.data(), static_cast<int>(a.size()), nullptr, &usedDefault)));
  *lossy = usedDefault != FALSE;
  return a;
}

// Where dark pixels are in a rectangle of a capture.
struct Ink {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  bool any() const { return right >= 0; }
  int width() const { return right - left + 1; }
};

Ink InkIn(const Capture& c, int x0, int y0, int x1, int y1) {
  Ink ink;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (IsDark(c.At(x, y))) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

// The rows of [y0, y1) that hold ink, as runs of consecutive rows.
std::vector<std::pair<int, int>> InkBands(const Capture& c, int x0, int y0, int x1, int y1) {
  std::vector<std::pair<int, int>> bands;
  for (int y = y0; y < y1; ++y) {
    bool dark = false;
    for (int x = x0; x < x1 && !dark; ++x) dark = IsDark(c.At(x, y));
    if (!dark) continue;
    if (!bands.empty() && bands.back().second == y)
      bands.back().second = y + 1;
    else
      bands.push_back({y, y + 1});
  }
  return bands;
}

// The same text drawn here in the same font on the panel's yellow: its ink's offset from the text origin
// and its width.
struct Reference {
  int offset = 0, width = 0;
};

Reference DrawnHere(HFONT font, const std::wstring& wide) {
  const int w = 4096, h = 160, x0 = 16, y0 = 16;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  RECT all{0, 0, w, h};
  FillRect(mem, &all, yellow);
  HGDIOBJ oldFont = SelectObject(mem, font);
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, RGB(0, 0, 0));
  TextOutW(mem, x0, y0, wide.data(), static_cast<int>(wide.size()));
  SelectObject(mem, oldFont);
  Capture c;
  c.width = w, c.height = h;
  c.pixels.resize(static_cast<size_t>(w) * h);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  SelectObject(mem, oldBitmap);
  GetDIBits(mem, bitmap, 0, h, c.pixels.data(), &bi, DIB_RGB_COLORS);
  for (auto& p : c.pixels) p &= 0x00FFFFFF;
  DeleteObject(yellow);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  const Ink ink = InkIn(c, 0, 0, w, h);
  return Reference{ink.left - x0, ink.width()};
}

Reference DrawnHere(HFONT font, const std::string& ascii) {
  return DrawnHere(font, std::wstring(ascii.begin(), ascii.end()));
}

// The text area: the widest yellow run of the panel's top row, with the panel's own colour around it.
struct Area {
  int left = 0, right = 0;  // [left, right)
  int width() const { return right - left; }
};

Area TextArea(const Capture& c) {
  Area best;
  for (int x = 0; x < c.width;) {
    if (!IsYellow(c.At(x, 0))) {
      ++x;
      continue;
    }
    int end = x;
    while (end < c.width && IsYellow(c.At(end, 0))) ++end;
    if (end - x > best.width()) best = Area{x, end};
    x = end;
  }
  return best;
}

VARIANT Text(const std::wstring& s) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  return v;
}

class StepTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = new HostWorld("step-text");
    world_->TypicalLine(kStep3OfMachine2, kHandAndOk);
  }
  static void TearDownTestSuite() { delete world_; }

  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(OleInitialize(nullptr));
    font_ = MeasuringFont();
    ASSERT_NE(font_, nullptr);
    container_ = new TestContainer(kWidth, kHeight);
    ASSERT_HRESULT_SUCCEEDED(container_->Create(kProgId, RECT{0, 0, kWidth, kHeight}));
    IOleInPlaceObject* inPlace = nullptr;
    ASSERT_HRESULT_SUCCEEDED(
        container_->object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)));
    inPlace->GetWindow(&panel_);
    inPlace->Release();
    control_ = container_->dispatch();
    ASSERT_NE(control_, nullptr);
    // The typical event laid out (the text area then ends before the OK key), then the panel's own colour
    // made white so that the yellow text area shows where it ends.
    ASSERT_HRESULT_SUCCEEDED(Put(control_, kStart, Bool(true)));
    PumpFor(300);
    ASSERT_HRESULT_SUCCEEDED(Put(control_, kBackColor, Int(static_cast<long>(kWhite))));
    PumpFor(200);
    area_ = TextArea(CaptureWindow(panel_));
    ASSERT_GT(area_.width(), kWidth / 4) << "the text area is not visible";
    ASSERT_FALSE(IsYellow(CaptureWindow(panel_).At(area_.right, 0)));
  }

  void TearDown() override {
    if (control_) control_->Release();
    delete container_;
    if (font_) DeleteObject(font_);
    OleUninitialize();
  }

  Capture Show(const std::string& ascii, const std::string& picture) {
    return Show(std::wstring(ascii.begin(), ascii.end()), picture);
  }
  Capture Show(const std::wstring& text, const std::string& picture) {
    VARIANT arg = Text(text);
    EXPECT_HRESULT_SUCCEEDED(Method(control_, kSchrittTextAnzeigen, &arg, 1));
    VariantClear(&arg);
    PumpFor(300);
    Capture c = CaptureWindow(panel_);
    c.SaveBmp(std::string(OVRELT_BINARY_DIR) + "/step-text-" + picture + "-" + kBits + ".bmp");
    return c;
  }

  // Words of `words` one by one, again from the start when they run out, until the text is wider than
  // `factor` times the area; `separator` goes between them.
  template <class S>
  S WiderThan(double factor, const S& words, const S& separator) const {
    std::vector<S> list;
    for (size_t a = 0; a < words.size();) {
      size_t b = words.find(' ', a);
      if (b == S::npos) b = words.size();
      list.push_back(words.substr(a, b - a));
      a = b + 1;
    }
    S text;
    for (size_t i = 0; MeasuredWidth(font_, text) <= factor * area_.width(); ++i)
      text += (i ? separator : S{}) + list[i % list.size()];
    return text;
  }

  static HostWorld* world_;
  HFONT font_ = nullptr;
  TestContainer* container_ = nullptr;
  HWND panel_ = nullptr;
  IDispatch* control_ = nullptr;
  Area area_;
};
HostWorld* StepTextTest::world_ = nullptr;

// A single centred line: one band of ink around the area's middle row.
void ExpectOneCentredLine(const Capture& c, const Area& area) {
  const auto bands = InkBands(c, area.left, 0, area.right, c.height);
  ASSERT_EQ(bands.size(), 1u) << "one line of text";
  const double middle = (bands[0].first + bands[0].second) / 2.0;
  EXPECT_NEAR(middle, c.height / 2.0, c.height / 8.0) << "the line is centred";
}

TEST_F(StepTextTest, TextThatFitsIsOneCentredLineInTheMeasuringFont) {
  const std::string text = "3:Change the die";
  ASSERT_LT(MeasuredWidth(font_, text), area_.width());
  const Capture c = Show("  " + text + "  ", "fits");
  ExpectOneCentredLine(c, area_);
  const Ink ink = InkIn(c, area_.left, 0, area_.right, c.height);
  // Drawn in another font, the same text would have another width: this is what the breaks rely on.
  EXPECT_NEAR(ink.width(), DrawnHere(font_, text).width, 1) << "the line is drawn in the measuring font";
}

TEST_F(StepTextTest, LongTextBreaksWhereTheMeasuredWidthsSay) {
  const std::string words =
      "3:Change the die of the press, check the guard, clear the table and confirm with the OK key";
  const std::string text = WiderThan<std::string>(1.3, words, " ");
  const Lines expected = ExpectedBreak(font_, text, area_.width());
  ASSERT_FALSE(expected.second.empty());
  ASSERT_LT(MeasuredWidth(font_, expected.second), area_.width()) << "the second line is shown whole";
  std::printf("area %d px; first line \"%s\"; second line starts \"%s\"\n", area_.width(), expected.first.c_str(),
              expected.second.substr(0, expected.second.find(' ')).c_str());

  const Capture c = Show("   " + text + " ", "two-lines");
  const auto bands = InkBands(c, area_.left, 0, area_.right, c.height);
  ASSERT_EQ(bands.size(), 2u) << "two lines of text";
  EXPECT_LE(bands[0].second, c.height / 2) << "the first line lies in the upper half";
  EXPECT_GE(bands[1].first, c.height / 2) << "the second line lies in the lower half";

  const Ink one = InkIn(c, area_.left, 0, area_.right, c.height / 2);
  const Ink two = InkIn(c, area_.left, c.height / 2, area_.right, c.height);
  EXPECT_LT(one.right, area_.right) << "the first line fits the area";
  const Reference first = DrawnHere(font_, expected.first), second = DrawnHere(font_, expected.second);
  // A break one word earlier or later changes both widths by at least a word.
  EXPECT_NEAR(one.width(), first.width, 1) << "first line: " << expected.first;
  EXPECT_NEAR(two.width(), second.width, 1) << "second line: " << expected.second;
  EXPECT_NEAR(two.left - second.offset, one.left - first.offset, 1) << "both lines start at the left margin";
}

TEST_F(StepTextTest, SingleWordWiderThanTheAreaStaysWholeOnOneLine) {
  const std::string text = WiderThan<std::string>(1.1, "Werkzeugwechsel", "");
  ASSERT_EQ(text.find(' '), std::string::npos);
  const Capture c = Show(text, "one-word");
  ExpectOneCentredLine(c, area_);
  const Ink ink = InkIn(c, area_.left, 0, area_.right, c.height);
  const Reference drawn = DrawnHere(font_, text);
  EXPECT_LT(ink.width(), drawn.width) << "the word is cut at the line's end, not broken";
  EXPECT_GT(ink.right, area_.left + area_.width() * 9 / 10) << "the word runs to the end of the line";
}


// Greek has no form in this system's ANSI code page: its '?' stand-ins have other widths than its letters,
// so a break worked out on them would fall elsewhere than the drawn widths say.
TEST_F(StepTextTest, GreekTextBreaksWhereItsDrawnWidthsSay) {
  const std::wstring words = Wide(
      "3:Αλλαγή εργαλείου της πρέσας, έλεγχος του προστατευτικού, καθαρισμός του τραπεζιού και επιβεβαίωση με το "
      "πλήκτρο OK");
  bool lossy = false;
  InAnsi(words, &lossy);
  ASSERT_TRUE(lossy) << "the ANSI code page has Greek letters: this case shows nothing here";
  // A text whose break by the drawn widths is not the one its ANSI form would give: the words taken from
  // each one in turn until such a first line comes up.
  std::wstring text;
  LinesOf<std::wstring> expected;
  for (size_t from = 0; from < words.size() && text.empty(); from = words.find(' ', from + 1)) {
    const std::wstring rotated = Trimmed(words.substr(from) + L" " + words.substr(0, from));
    const std::wstring candidate = WiderThan<std::wstring>(1.3, rotated, L" ");
    const auto drawn = ExpectedBreak(font_, candidate, area_.width());
    const auto ansi = ExpectedBreak(font_, InAnsi(candidate, &lossy), area_.width());
    if (drawn.first.size() != ansi.first.size() && !drawn.second.empty()) text = candidate, expected = drawn;
  }
  ASSERT_FALSE(text.empty()) << "every text breaks alike in both forms";
  ASSERT_LT(MeasuredWidth(font_, expected.second), area_.width()) << "the second line is shown whole";

  const Capture c = Show(text, "greek");
  const auto bands = InkBands(c, area_.left, 0, area_.right, c.height);
  ASSERT_EQ(bands.size(), 2u) << "two lines of text";
  const Ink one = InkIn(c, area_.left, 0, area_.right, c.height / 2);
  const Ink two = InkIn(c, area_.left, c.height / 2, area_.right, c.height);
  EXPECT_NEAR(one.width(), DrawnHere(font_, expected.first).width, 1) << "the first line ends where the widths say";
  EXPECT_NEAR(two.width(), DrawnHere(font_, expected.second).width, 1);
}

}  // namespace
