// The panel's window as the control uses it: parts set as the step display sets them, drawn with GDI and
// checked pixel by pixel at places computed from the parts' geometry; the keys and the mouse, the timer,
// widths, and a window the container destroys.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "backends/win32/win_panel.h"
#include "backends/win32/win_parts.h"
#include "backends/win32/win_picture.h"
#include "src/platform/panel_design.h"
#include "src/platform/runtime_error.h"
#include "tests/win/panel/dib_canvas.h"

namespace ovrelt::win {
namespace {

constexpr Long kYellow = design::kPanelYellow;

COLORREF Rgb(Long colour) { return static_cast<COLORREF>(colour & 0xFFFFFF); }

class EchoLanguages : public LanguageSelector {
 public:
  std::string LookupText(const std::string& key) override { return key; }
};

struct RecordingSink : PanelEvents {
  void Timer_Timer() override { ++ticks; }
  void SchrittOkKey_MouseUp() override { ++okUps; }
  void SchrittFunkKey_MouseUp() override { ++funkUps; }
  int ticks = 0, okUps = 0, funkUps = 0;
};

Single ScreenTwipsPerPixel() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return 1440.0f / static_cast<Single>(dpi);
}

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    window = std::make_unique<WinPanel>(GetModuleHandleW(nullptr), languages);
    p = BuildPanel(*window);
    window->SetEventSink(&sink);
  }
  void TearDown() override {
    window.reset();
    OleUninitialize();
  }

  PicturePtr Load(const char* relative) { return loader.LoadPicture(std::string("examples/line/") + relative); }

  // The panel as the step display leaves it for machine 2, step 3, with the OK key and one hand symbol.
  void ShowTypicalStep() {
    p.UserControl->SetBackColor(kYellow);
    for (PictureBox* box : {p.SchrittTextPic, p.SchrittHandPic, p.MaschinenPic}) {
      box->SetBackColor(kYellow);
      box->SetVisible(True);
    }
    p.SchrittText(1).SetBackColor(kYellow);
    p.SchrittText(1).SetText("3: Material wechseln");
    KeyButton& ok = *p.SchrittOkKey;
    ok.SetVisible(True);
    ok.SetTastenBild(Load("Standard/OK_1280.gif"));
    ok.SetTastenFarbe(kYellow);
    ok.SetTastenFarbe2(kYellow);
    ok.SetTasteUnten(False);
    ok.SetTasteBereit(True);
    ok.SetNeuzeichnen(True);
    p.SchrittHandSym(1).SetPicture(Load("Standard/OvreltSchrittleiste/OvreltSchrittleiste_Hand_1280.gif"));
    ImageControl& machine = *p.MaschinenSym;
    machine.SetPicture(Load("Standard/MachineSymbol_M2_1280.gif"));
    machine.SetLeft((p.MaschinenPic->Width() - machine.Width()) / 2);
    machine.SetTop((p.MaschinenPic->Height() - machine.Height()) / 2);
  }

  int Px(Single twips) const { return static_cast<int>(std::lround(twips / tpp)); }
  RECT Rect(Control& c, Control* container = nullptr) const {
    Single l = c.Left() + (container ? container->Left() : 0), t = c.Top() + (container ? container->Top() : 0);
    return RECT{Px(l), Px(t), Px(l) + Px(c.Width()), Px(t) + Px(c.Height())};
  }
  POINT Centre(Control& c) const {
    RECT r = Rect(c);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  void Draw(Canvas& canvas) { window->Draw(canvas.dc(), RECT{0, 0, width(), height()}); }
  int width() const { return Px(p.UserControl->Width()); }
  int height() const { return Px(p.UserControl->Height()); }

  // A mouse message at a point of the panel's window, as the system sends it.
  void Mouse(UINT message, POINT at) { SendMessageW(window->Window(), message, 0, MAKELPARAM(at.x, at.y)); }
  void Click(POINT at) {
    Mouse(WM_LBUTTONDOWN, at);
    Mouse(WM_LBUTTONUP, at);
  }

  // Runs the thread's messages until the sink has seen `ticks` ticks, or for 10 s of real time.
  bool PumpUntilTicks(int ticks) {
    const DWORD deadline = GetTickCount() + 10000;
    while (sink.ticks < ticks && GetTickCount() < deadline) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    return sink.ticks >= ticks;
  }

  EchoLanguages languages;
  RecordingSink sink;
  WinPictureLoader loader;
  std::unique_ptr<WinPanel> window;
  Panel p;
  Single tpp = ScreenTwipsPerPixel();
};

TEST_F(PanelTest, SurfaceHasTheDesignedSizeAndTheLanguageSelectorIsTheHostsOne) {
  EXPECT_EQ(p.UserControl->Width(), static_cast<Single>(Px(design::kPanelWidth)) * tpp);
  EXPECT_EQ(p.UserControl->Height(), static_cast<Single>(Px(design::kPanelHeight)) * tpp);
  EXPECT_EQ(p.VWLanguage, &languages);
  EXPECT_EQ(p.SchrittText(1).ClassName(), "VWSIndex");
  EXPECT_EQ(p.SchrittText(1).Font().Size(), kTextFont.size);
  // Only text lines have a font; the others answer "no such member" as the simulated parts do.
  try {
    p.SchrittTextPic->Font();
    FAIL() << "a picture box has no font";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, err::kNoSuchMember);
  }
}

TEST_F(PanelTest, ImageTakesItsPicturesSizeAndKeepsItWithoutOne) {
  ImageControl& image = p.SchrittHandSym(2);
  PicturePtr picture = Load("Standard/MachineSymbol_M2_1280.gif");
  image.SetPicture(picture);
  EXPECT_EQ(image.Width(), static_cast<Single>(picture->WidthPixels()) * tpp);
  EXPECT_EQ(image.Height(), static_cast<Single>(picture->HeightPixels()) * tpp);
  image.SetPicture(nullptr);
  EXPECT_EQ(image.Width(), static_cast<Single>(picture->WidthPixels()) * tpp);
  EXPECT_EQ(image.Picture(), nullptr);
}

TEST_F(PanelTest, TypicalStepIsDrawnWithItsKeyPixels) {
  ShowTypicalStep();
  Canvas canvas(width(), height());
  Draw(canvas);
  KeyButton& ok = *p.SchrittOkKey;
  RECT key = Rect(ok);
  COLORREF yellow = Rgb(kYellow);

  // The panel right of the OK key and the step-symbol area are yellow.
  EXPECT_EQ(canvas.At(key.right + 2, (key.top + key.bottom) / 2), yellow);
  RECT hand = Rect(*p.SchrittHandPic);
  EXPECT_EQ(canvas.At(hand.right - 3, hand.top + 3), yellow);
  // The key: black frame, light bevel top left, dark bevel bottom right, face in the key's colour.
  EXPECT_EQ(canvas.At(key.left, key.top), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(key.left + 1, key.top + 1), Rgb(design::kWhite));
  EXPECT_EQ(canvas.At(key.right - 2, key.bottom - 2), Rgb(design::kShadowDark));
  EXPECT_EQ(canvas.At(key.left + 5, key.top + 5), yellow);

  auto notYellow = [&](COLORREF c) { return c != yellow; };
  // The key's picture, centred on its face.
  Single picW = static_cast<Single>(ok.TastenBild()->WidthPixels()), picH = static_cast<Single>(ok.TastenBild()->HeightPixels());
  int px = static_cast<int>(std::lround(key.left + (key.right - key.left - picW) / 2));
  int py = static_cast<int>(std::lround(key.top + (key.bottom - key.top - picH) / 2));
  EXPECT_TRUE(canvas.Any(RECT{px, py, px + static_cast<int>(picW), py + static_cast<int>(picH)}, notYellow));
  // The hand symbol and the machine symbol inside their boxes.
  EXPECT_TRUE(canvas.Any(Rect(p.SchrittHandSym(1), p.SchrittHandPic), notYellow));
  EXPECT_TRUE(canvas.Any(Rect(*p.MaschinenSym, p.MaschinenPic), notYellow));
  // Dark text in the first text line; none in the empty hand places.
  EXPECT_TRUE(canvas.Any(Rect(p.SchrittText(1), p.SchrittTextPic), [](COLORREF c) {
    return GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128;
  }));
  EXPECT_FALSE(canvas.Any(Rect(p.SchrittHandSym(3), p.SchrittHandPic), notYellow));
}

TEST_F(PanelTest, KeyShowsWhatWasWrittenOnlyAfterNeuzeichnen) {
  ShowTypicalStep();
  KeyButton& ok = *p.SchrittOkKey;
  RECT key = Rect(ok);
  Canvas canvas(width(), height());

  // Latched down: the bevels swap.
  ok.SetTasteUnten(True);
  Draw(canvas);
  EXPECT_EQ(canvas.At(key.left + 1, key.top + 1), Rgb(design::kWhite)) << "not redrawn yet";
  ok.SetNeuzeichnen(True);
  Draw(canvas);
  EXPECT_EQ(canvas.At(key.left + 1, key.top + 1), Rgb(design::kShadowDark));
  EXPECT_EQ(canvas.At(key.right - 2, key.bottom - 2), Rgb(design::kWhite));

  // A new face colour.
  ok.SetTasteUnten(False);
  ok.SetTastenFarbe(design::kPanelGrey);
  ok.SetTastenFarbe2(design::kPanelGrey);
  ok.SetNeuzeichnen(True);
  Draw(canvas);
  EXPECT_EQ(canvas.At(key.left + 5, key.top + 5), Rgb(design::kPanelGrey));

  // Not ready: part of the picture goes back to the face colour.
  RECT face{key.left + 4, key.top + 4, key.right - 4, key.bottom - 4};
  Canvas ready(width(), height());
  Draw(ready);
  ok.SetTasteBereit(False);
  ok.SetNeuzeichnen(True);
  Draw(canvas);
  bool changed = false;
  for (int y = face.top; y < face.bottom && !changed; ++y)
    for (int x = face.left; x < face.right && !changed; ++x)
      changed = ready.At(x, y) != canvas.At(x, y) && canvas.At(x, y) == Rgb(design::kPanelGrey);
  EXPECT_TRUE(changed);

  // A hidden key is not drawn.
  ok.SetVisible(False);
  Draw(canvas);
  EXPECT_EQ(canvas.At(key.left, key.top), Rgb(kYellow));
}

// The panel in a shown container, as a host has it when the operator uses the mouse.
class PanelInContainerTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    container = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1400, 200, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(container, nullptr);
    window->SetParentWindow(container, RECT{0, 0, width(), height()});
  }
  void TearDown() override {
    if (GetCapture()) ReleaseCapture();
    window.reset();
    DestroyWindow(container);
    PanelTest::TearDown();
  }
  HWND container = nullptr;
};

// A key behaves as a button control: any button that goes down on it takes the mouse, and the key's MouseUp
// runs when that button comes up, wherever the pointer is then.
TEST_F(PanelInContainerTest, AKeyTakesTheMouseOnAPressAndRunsItsMouseUpOnThatButtonsRelease) {
  ShowTypicalStep();
  p.SchrittFunkKey->SetVisible(True);
  const POINT ok = Centre(*p.SchrittOkKey), funk = Centre(*p.SchrittFunkKey), text = Centre(*p.SchrittTextPic);
  const POINT outside{-40, height() + 30};
  struct Step {
    UINT message;
    POINT at;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int okUps, funkUps;
  } cases[] = {
      {"left button", {{WM_LBUTTONDOWN, ok}, {WM_LBUTTONUP, ok}}, 1, 0},
      {"right button", {{WM_RBUTTONDOWN, ok}, {WM_RBUTTONUP, ok}}, 1, 0},
      {"middle button", {{WM_MBUTTONDOWN, funk}, {WM_MBUTTONUP, funk}}, 0, 1},
      {"a double click is two presses", {{WM_LBUTTONDOWN, ok}, {WM_LBUTTONUP, ok}, {WM_LBUTTONDBLCLK, ok},
                                         {WM_LBUTTONUP, ok}}, 2, 0},
      {"dragged off the key and out of the window", {{WM_LBUTTONDOWN, ok}, {WM_LBUTTONUP, outside}}, 1, 0},
      {"dragged from the function key onto the OK key", {{WM_RBUTTONDOWN, funk}, {WM_RBUTTONUP, ok}}, 0, 1},
      {"dragged onto the OK key", {{WM_LBUTTONDOWN, text}, {WM_LBUTTONUP, ok}}, 0, 0},
      {"a release with no press", {{WM_LBUTTONUP, ok}, {WM_MBUTTONUP, funk}}, 0, 0},
      {"another button's release", {{WM_RBUTTONDOWN, ok}, {WM_LBUTTONUP, ok}}, 0, 0},
      {"another button pressed meanwhile", {{WM_RBUTTONDOWN, ok}, {WM_LBUTTONDOWN, funk}, {WM_LBUTTONUP, funk},
                                            {WM_RBUTTONUP, funk}}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink = RecordingSink{};
    for (const Step& step : c.steps) Mouse(step.message, step.at);
    EXPECT_EQ(sink.okUps, c.okUps);
    EXPECT_EQ(sink.funkUps, c.funkUps);
    Mouse(WM_RBUTTONUP, ok);  // ends a press still held, for the next case
    EXPECT_EQ(GetCapture(), nullptr) << "the mouse is given back";
    sink = RecordingSink{};
  }

  // While the button is down the key holds the mouse.
  Mouse(WM_MBUTTONDOWN, ok);
  EXPECT_EQ(GetCapture(), window->Window());
  Mouse(WM_MBUTTONUP, text);
  EXPECT_EQ(sink.okUps, 1);
}

TEST_F(PanelInContainerTest, AnotherWindowTakingTheMouseCancelsThePress) {
  ShowTypicalStep();
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 300, 50, 50, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  const POINT ok = Centre(*p.SchrittOkKey);
  Mouse(WM_LBUTTONDOWN, ok);
  SetCapture(other);
  ReleaseCapture();
  Mouse(WM_LBUTTONUP, ok);
  EXPECT_EQ(sink.okUps, 0) << "no MouseUp is owed after the capture went elsewhere";
  Click(ok);
  EXPECT_EQ(sink.okUps, 1) << "the next press counts again";
  DestroyWindow(other);
}

// The area that answers the mouse is the key as drawn: its frame's pixels and nothing beyond them.
TEST_F(PanelInContainerTest, EachKeyAnswersOnItsDrawnFrameAndNotBesideIt) {
  ShowTypicalStep();
  KeyButton& funkKey = *p.SchrittFunkKey;
  funkKey.SetVisible(True);
  funkKey.SetTastenFarbe(kYellow);
  funkKey.SetNeuzeichnen(True);
  Canvas canvas(width(), height());
  Draw(canvas);
  auto black = [&](int x, int y) { return canvas.At(x, y) == RGB(0, 0, 0); };
  // The frame found from the outside in along the key's middle row and column.
  auto drawnFrame = [&](KeyButton& key) {
    const POINT c = Centre(key);
    const RECT around = Rect(key);
    RECT r{around.left - 2, 0, around.right + 2, height() - 1};
    while (!black(r.left, c.y)) ++r.left;
    while (!black(r.right, c.y)) --r.right;
    while (!black(c.x, r.top)) ++r.top;
    while (!black(c.x, r.bottom)) --r.bottom;
    return r;  // inclusive
  };
  const RECT ok = drawnFrame(*p.SchrittOkKey);
  const RECT funk = drawnFrame(funkKey);
  ASSERT_LT(funk.right + 1, ok.left) << "the keys lie apart, with panel between them";
  struct Case {
    const char* what;
    POINT at;
    int okUps, funkUps;
  } cases[] = {
      {"OK top left corner", {ok.left, ok.top}, 1, 0},
      {"OK bottom right corner", {ok.right, ok.bottom}, 1, 0},
      {"OK top right corner", {ok.right, ok.top}, 1, 0},
      {"left of the OK key", {ok.left - 1, (ok.top + ok.bottom) / 2}, 0, 0},
      {"right of the OK key", {ok.right + 1, (ok.top + ok.bottom) / 2}, 0, 0},
      {"above the OK key", {(ok.left + ok.right) / 2, ok.top - 1}, 0, 0},
      {"below the OK key", {(ok.left + ok.right) / 2, ok.bottom + 1}, 0, 0},
      {"function key's bottom left corner", {funk.left, funk.bottom}, 0, 1},
      {"function key's right edge", {funk.right, (funk.top + funk.bottom) / 2}, 0, 1},
      {"between the keys", {funk.right + 1, (funk.top + funk.bottom) / 2}, 0, 0},
      {"over the text area", Centre(*p.SchrittTextPic), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink = RecordingSink{};
    Click(c.at);
    EXPECT_EQ(sink.okUps, c.okUps);
    EXPECT_EQ(sink.funkUps, c.funkUps);
  }
  // A hidden key answers nothing.
  sink = RecordingSink{};
  p.SchrittOkKey->SetVisible(False);
  Click(POINT{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
  EXPECT_EQ(sink.okUps, 0);
}

TEST_F(PanelTest, NoSinkNoDelivery) {
  ShowTypicalStep();
  window->SetEventSink(nullptr);
  Click(Centre(*p.SchrittOkKey));
  EXPECT_EQ(sink.okUps, 0);
}

TEST_F(PanelTest, EnabledTimerTicksIntoTheSinkAndDisabledOneIsGone) {
  TimerControl& timer = *p.Timer;
  EXPECT_EQ(timer.Interval(), design::kTimerInterval);
  EXPECT_EQ(timer.Enabled(), False);
  timer.SetInterval(10);
  timer.SetEnabled(True);
  EXPECT_EQ(timer.Enabled(), True);
  EXPECT_TRUE(PumpUntilTicks(2));
  timer.SetEnabled(False);
  // KillTimer fails when the panel already killed it.
  EXPECT_FALSE(KillTimer(window->Window(), 1));
}

// A container may destroy its window, and the panel's child window with it, before it deactivates the
// control: the panel forgets the handle, and makes a new hidden window when it needs one, where the timer
// runs on.
TEST_F(PanelInContainerTest, AWindowTheContainerDestroyedIsForgottenAndMadeAnewWhenNeeded) {
  ShowTypicalStep();
  TimerControl& timer = *p.Timer;
  timer.SetInterval(10);
  timer.SetEnabled(True);
  const HWND old = window->Window();
  const int w = width(), h = height();
  Mouse(WM_LBUTTONDOWN, Centre(*p.SchrittOkKey));
  DestroyWindow(container);
  container = nullptr;
  ASSERT_FALSE(IsWindow(old));
  EXPECT_EQ(window->Window(), nullptr);
  EXPECT_EQ(window->MessageOwner(), GetActiveWindow());

  // Changes that repaint, a resize and a drawing request touch no window.
  p.SchrittText(1).SetText("3: Material wechseln");
  p.UserControl->SetBackColor(design::kPanelGrey);
  p.MaschinenPic->SetBackColor(design::kPanelGrey);
  p.SchrittOkKey->SetNeuzeichnen(True);
  window->SetBounds(RECT{0, 0, w, h});
  Canvas canvas(w, h);
  window->Draw(canvas.dc(), RECT{0, 0, w, h});
  EXPECT_EQ(canvas.At(2, 2), Rgb(design::kPanelGrey));

  // Deactivation makes the hidden pop-up again, and the enabled timer ticks in it.
  window->SetParentWindow(nullptr, RECT{});
  const HWND made = window->Window();
  ASSERT_TRUE(IsWindow(made));
  EXPECT_FALSE(IsWindowVisible(made));
  EXPECT_FALSE(GetWindowLongPtrW(made, GWL_STYLE) & WS_CHILD);
  sink = RecordingSink{};
  EXPECT_TRUE(PumpUntilTicks(2));
  Mouse(WM_LBUTTONUP, Centre(*p.SchrittOkKey));
  EXPECT_EQ(sink.okUps, 0) << "the press ended with the window it was made in";
  timer.SetEnabled(False);
  EXPECT_FALSE(KillTimer(made, WinTimer::kTimerId)) << "disabling killed the timer of the new window";
}

// The window goes with a timer that was never enabled again; a timer enabled later makes the window.
TEST_F(PanelInContainerTest, ATimerEnabledAfterTheWindowWentMakesItAnew) {
  DestroyWindow(container);
  container = nullptr;
  ASSERT_EQ(window->Window(), nullptr);
  p.Timer->SetInterval(10);
  p.Timer->SetEnabled(True);
  ASSERT_NE(window->Window(), nullptr);
  EXPECT_TRUE(PumpUntilTicks(2));
  p.Timer->SetEnabled(False);
}

TEST_F(PanelTest, TextWidthIsTheGdiExtentOfTheControlsFontInTwips) {
  FontObject& own = p.UserControl->Font();
  FontObject& line = p.SchrittText(1).Font();
  own.SetName(line.Name());
  own.SetBold(line.Bold());
  own.SetCharset(line.Charset());
  own.SetWeight(line.Weight());
  own.SetSize(line.Size());

  HDC screen = GetDC(nullptr);
  int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  HFONT font = CreateFontA(-static_cast<int>(std::lround(kTextFont.size * dpiY / 72.0)), 0, 0, 0, FW_BOLD, FALSE,
                           FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH, kTextFont.name);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  auto gdi = [&](const std::string& ansi) {
    SIZE s{};
    GetTextExtentPoint32A(dc, ansi.data(), static_cast<int>(ansi.size()), &s);
    return static_cast<Single>(s.cx) * tpp;
  };
  struct Case {
    std::string utf8, ansi;
  } cases[] = {{"", ""}, {"3:", "3:"}, {"3: Material wechseln", "3: Material wechseln"},
               {"M\xC3\xBCller", "M\xFCller"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ansi);
    EXPECT_EQ(p.UserControl->TextWidth(c.utf8), gdi(c.ansi));
  }
  // Letters the ANSI code page lacks are measured as the wide text they are drawn as, not as '?'.
  auto gdiWide = [&](const std::wstring& wide) {
    SIZE s{};
    GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &s);
    return static_cast<Single>(s.cx) * tpp;
  };
  EXPECT_EQ(p.UserControl->TextWidth("3: \u03a9\u03bc\u03ad\u03b3\u03b1 \u0418\u044e\u043b\u044c"),
            gdiWide(L"3: \u03a9\u03bc\u03ad\u03b3\u03b1 \u0418\u044e\u043b\u044c"));
  EXPECT_NE(gdiWide(L"\u0416\u0416\u0416"), gdi("???")) << "the case tells the two forms apart";
  EXPECT_EQ(p.UserControl->TextWidth("\u0416\u0416\u0416"), gdiWide(L"\u0416\u0416\u0416"));
  EXPECT_EQ(p.UserControl->TextWidth(""), 0);
  EXPECT_LT(p.UserControl->TextWidth("3:"), p.UserControl->TextWidth("3: Material"));
  EXPECT_LT(p.UserControl->TextWidth("3: Material"), p.UserControl->TextWidth("3: Material wechseln"));
  // The same text in a smaller font is narrower.
  Single wide = p.UserControl->TextWidth("3: Material wechseln");
  own.SetSize(8);
  EXPECT_LT(p.UserControl->TextWidth("3: Material wechseln"), wide);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
}

TEST_F(PanelTest, EveryVisibleChangeRepaints) {
  HWND container = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1400, 200, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
  window->SetParentWindow(container, RECT{0, 0, width(), height()});
  HWND w = window->Window();
  PicturePtr picture = Load("Standard/OK_1280.gif");
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"panel colour", [&] { p.UserControl->SetBackColor(kYellow); }},
      {"box colour", [&] { p.SchrittHandPic->SetBackColor(kYellow); }},
      {"box shown", [&] { p.MaschinenPic->SetVisible(True); }},
      {"text", [&] { p.SchrittText(1).SetText("3:"); }},
      {"text top", [&] { p.SchrittText(1).SetTop(390); }},
      {"font class", [&] { p.SchrittText(1).SetFontClass("LSU12"); }},
      {"font size", [&] { p.SchrittText(1).Font().SetSize(12); }},
      {"alignment", [&] { p.SchrittText(1).SetAlignment(2); }},
      {"image picture", [&] { p.SchrittHandSym(1).SetPicture(picture); }},
      {"line end", [&] { p.Line1->SetY2(780); }},
      {"line colour", [&] { p.Line1->SetBorderColor(0); }},
      {"key redrawn", [&] { p.SchrittOkKey->SetNeuzeichnen(True); }},
      {"key moved", [&] { p.SchrittOkKey->SetLeft(16000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ValidateRect(w, nullptr);
    c.change();
    EXPECT_TRUE(GetUpdateRect(w, nullptr, FALSE));
  }
  window->SetParentWindow(nullptr, RECT{});
  DestroyWindow(container);
}

TEST_F(PanelTest, AsAChildOfAContainerWindowAndBack) {
  HWND container = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1400, 200, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(container, nullptr);
  ShowWindow(container, SW_SHOWNOACTIVATE);
  ShowTypicalStep();
  RECT at{10, 20, 10 + width(), 20 + height()};
  window->SetParentWindow(container, at);
  HWND w = window->Window();
  EXPECT_EQ(GetParent(w), container);
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(w));
  RECT r{};
  GetWindowRect(w, &r);
  MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(p.UserControl->Width(), static_cast<Single>(width()) * tpp);
  // Its own paint shows the panel: read back from the window.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  Canvas shown(width(), height());
  HDC wdc = GetDC(w);
  BitBlt(shown.dc(), 0, 0, width(), height(), wdc, 0, 0, SRCCOPY);
  ReleaseDC(w, wdc);
  RECT key = Rect(*p.SchrittOkKey);
  EXPECT_EQ(shown.At(key.left - 3, key.top + 2), Rgb(kYellow));
  EXPECT_EQ(shown.At(key.left, key.top), RGB(0, 0, 0));

  window->SetParentWindow(nullptr, RECT{});
  EXPECT_EQ(GetAncestor(w, GA_PARENT), GetDesktopWindow());
  EXPECT_FALSE(GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD);
  EXPECT_FALSE(IsWindowVisible(w));
  DestroyWindow(container);
}

}  // namespace
}  // namespace ovrelt::win
