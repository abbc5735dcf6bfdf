// Implements PanelFactory: the panel's parts live in one window of ours, which paints them, runs the
// timer and gives the keys a button control's handling of the mouse.
#include "backends/win32/win_panel.h"

#include <cmath>
#include <mutex>

#include "backends/portable/panel_state.h"
#include "backends/win32/gui_census.h"
#include "backends/win32/win_parts.h"
#include "backends/win32/win_picture.h"
#include "src/platform/panel_design.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win {
namespace {

constexpr wchar_t kWindowClass[] = L"OvreltSchrittleistePanel";
constexpr int kTwipsPerInch = 1440;

// The class is registered while a panel exists, so that the DLL can be unloaded without leaving a class
// whose window procedure is gone.
std::mutex classMutex;
int classUsers = 0;

}  // namespace

struct WinPanel::Impl : PanelSite {
  Impl(HINSTANCE module, LanguageSelector& languages, UINT codePage)
      : module(module), languages(languages), codePage(codePage), fonts(codePage), surface(*this) {}

  void Changed() override {
    if (window) InvalidateRect(window, nullptr, FALSE);
  }
  Single TwipsPerPixel() const override { return twipsPerPixel; }
  int FontDpi() const override { return dpiY; }
  HWND Window() const override { return window; }
  UINT AnsiCodePage() const override { return codePage; }
  GdiFonts& Fonts() override { return fonts; }

  HWND EnsureWindow() override {
    if (window || closing) return window;
    if (!Create()) return nullptr;
    // A timer that was running when the container destroyed the old window runs on in the new one.
    for (Port* part : parts.inOrder())
      if (auto* timer = dynamic_cast<WinTimer*>(part)) timer->WindowBack();
    return window;
  }

  // A hidden pop-up of the design size; sets `window` through WM_NCCREATE.
  bool Create() {
    int w = static_cast<int>(std::lround(design::kPanelWidth / twipsPerPixel));
    int h = static_cast<int>(std::lround(design::kPanelHeight / twipsPerPixel));
    CreateWindowExW(0, kWindowClass, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, w, h, nullptr, nullptr, module, this);
    return window != nullptr;
  }

  template <class T>
  T& Keep(const std::string& name, std::unique_ptr<T> part) {
    return parts.Add(name, std::move(part));
  }

  WinParts::KeyButton* KeyAt(int x, int y) const {
    // Later parts lie on top of earlier ones.
    const auto& order = parts.inOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      auto* key = dynamic_cast<WinParts::KeyButton*>(*it);
      if (!key || key->visible != True) continue;
      auto px = [&](Single twips) { return static_cast<int>(std::lround(twips / twipsPerPixel)); };
      int left = px(key->left), top = px(key->top);
      if (x >= left && x < left + px(key->width) && y >= top && y < top + px(key->height)) return key;
    }
    return nullptr;
  }

  // A button went down: a key under the pointer takes the mouse, as a button control does, and owes its
  // MouseUp to the release of that same button.
  LRESULT Press(UINT upMessage, LPARAM lp) {
    if (pressed && GetCapture() == window) return 0;  // the first button down owns the press
    pressed = KeyAt(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
    if (!pressed) return 0;
    pressedUp = upMessage;
    SetCapture(window);
    return 0;
  }

  // The release of the pressing button runs the key's MouseUp wherever the pointer is now.
  LRESULT Release(UINT message) {
    if (!pressed || message != pressedUp) return 0;
    WinParts::KeyButton* key = pressed;
    pressed = nullptr;  // before ReleaseCapture, whose WM_CAPTURECHANGED then finds nothing owed
    if (GetCapture() == window) ReleaseCapture();
    if (!sink) return 0;
    if (key->name == "SchrittOkKey")
      sink->SchrittOkKey_MouseUp();
    else if (key->name == "SchrittFunkKey")
      sink->SchrittFunkKey_MouseUp();
    return 0;  // the sink may have ended the panel: touch nothing after it
  }

  // The container destroyed the window (its own went first): the handle, its timer and any press are gone.
  void Gone() {
    window = nullptr;
    pressed = nullptr;
    for (Port* part : parts.inOrder())
      if (auto* timer = dynamic_cast<WinTimer*>(part)) timer->WindowGone();
  }

  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    struct End {
      HWND w;
      PAINTSTRUCT* ps;
      ~End() { EndPaint(w, ps); }
    } end{window, &ps};
    RECT client{};
    GetClientRect(window, &client);
    int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0) return;
    // One off-screen picture per paint, copied in one go: nothing half-drawn is ever seen.
    HDC memory = CreateCompatibleDC(dc);
    if (memory) GuiObjectMade(GuiKind::kDc);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    if (bitmap) GuiObjectMade(GuiKind::kBitmap);
    if (bitmap) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      PaintPanel(memory, client, *this, parts, surface);
      BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
    } else {
      PaintPanel(dc, client, *this, parts, surface);
    }
    if (bitmap) {
      DeleteObject(bitmap);
      GuiObjectFreed(GuiKind::kBitmap);
    }
    if (memory) {
      DeleteDC(memory);
      GuiObjectFreed(GuiKind::kDc);
    }
  }

  LRESULT Handle(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
      case WM_PAINT:
        Paint();
        return 0;
      case WM_ERASEBKGND:
        return 1;  // the paint covers everything
      case WM_TIMER:
        if (wp == WinTimer::kTimerId && sink) sink->Timer_Timer();
        return 0;
      // The class has CS_DBLCLKS: a quick second press arrives as a double click and is a press like any.
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        return Press(WM_LBUTTONUP, lp);
      case WM_RBUTTONDOWN:
      case WM_RBUTTONDBLCLK:
        return Press(WM_RBUTTONUP, lp);
      case WM_MBUTTONDOWN:
      case WM_MBUTTONDBLCLK:
        return Press(WM_MBUTTONUP, lp);
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        return Release(message);
      case WM_CAPTURECHANGED:
        // Another window took the mouse: the press is cancelled and no MouseUp is owed.
        if (reinterpret_cast<HWND>(lp) != window) pressed = nullptr;
        return 0;
      default:
        return DefWindowProcW(window, message, wp, lp);
    }
  }

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    // Every window of the class, whatever becomes of its panel.
    if (message == WM_NCCREATE) GuiObjectMade(GuiKind::kWindow);
    if (message == WM_NCDESTROY) GuiObjectFreed(GuiKind::kWindow);
    try {
      if (message == WM_NCCREATE) {
        auto* self = static_cast<Impl*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->window = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      }
      auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
      if (!self) return DefWindowProcW(hwnd, message, wp, lp);
      if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (self->window == hwnd) self->Gone();
        return DefWindowProcW(hwnd, message, wp, lp);
      }
      return self->Handle(message, wp, lp);
    } catch (...) {
      // Nothing may unwind into the system's dispatcher; the panel stays usable.
      return message == WM_NCCREATE ? TRUE : 0;
    }
  }

  HINSTANCE module;
  LanguageSelector& languages;
  HWND window = nullptr;
  bool closing = false;  // the panel is being destroyed: no new window
  Single twipsPerPixel = design::kTwipsPerPixel;
  int dpiY = 96;
  PanelEvents* sink = nullptr;
  WinParts::KeyButton* pressed = nullptr;  // the key a button went down on, until that button comes up
  UINT pressedUp = 0;
  UINT codePage;
  GdiFonts fonts;  // before the parts that use them
  WinSurface surface;
  panel::PanelParts parts;
};

WinPanel::WinPanel(HINSTANCE module, LanguageSelector& languages, UINT ansiCodePage)
    : impl_(std::make_unique<Impl>(module, languages, ansiCodePage)) {
  if (HDC screen = GetDC(nullptr)) {
    int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (dpiX > 0) impl_->twipsPerPixel = static_cast<Single>(kTwipsPerInch) / static_cast<Single>(dpiX);
    if (dpiY > 0) impl_->dpiY = dpiY;
  }
  {
    std::lock_guard<std::mutex> lock(classMutex);
    if (classUsers == 0) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = &Impl::Procedure;
      wc.hInstance = module;
      wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
      wc.lpszClassName = kWindowClass;
      if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw RuntimeError(err::kCannotCreate, "Can't create object", "WinPanel");
    }
    ++classUsers;
  }
  if (!impl_->Create()) {
    std::lock_guard<std::mutex> lock(classMutex);
    if (--classUsers == 0) UnregisterClassW(kWindowClass, module);
    throw RuntimeError(err::kCannotCreate, "Can't create object", "WinPanel");
  }
}

WinPanel::~WinPanel() {
  impl_->closing = true;
  impl_->sink = nullptr;
  impl_->parts.Clear();  // the timer is killed while its window still exists
  // The container may have destroyed the window already; a handle it had would name someone else's now.
  if (HWND window = impl_->window) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  impl_->window = nullptr;
  std::lock_guard<std::mutex> lock(classMutex);
  if (--classUsers == 0) UnregisterClassW(kWindowClass, impl_->module);
}

HWND WinPanel::Window() const { return impl_->window; }

HWND WinPanel::MessageOwner() const {
  HWND w = impl_->window;
  if (w && (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) return GetAncestor(w, GA_ROOT);
  return GetActiveWindow();
}

void WinPanel::SetParentWindow(HWND parent, const RECT& pixels) {
  HWND w = impl_->EnsureWindow();
  if (!w) return;
  if (parent) {
    // SetParent leaves the style alone: a top-level window becomes a child first.
    SetWindowLongPtrW(w, GWL_STYLE, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    SetParent(w, parent);
    SetWindowPos(w, nullptr, pixels.left, pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  } else {
    ShowWindow(w, SW_HIDE);
    SetParent(w, nullptr);
    SetWindowLongPtrW(w, GWL_STYLE, WS_POPUP | WS_CLIPCHILDREN);
    SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  impl_->Changed();
}

void WinPanel::SetBounds(const RECT& pixels) {
  if (!impl_->window) return;
  SetWindowPos(impl_->window, nullptr, pixels.left, pixels.top, pixels.right - pixels.left, pixels.bottom - pixels.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  impl_->Changed();
}

void WinPanel::Draw(HDC dc, const RECT& bounds) { PaintPanel(dc, bounds, *impl_, impl_->parts, impl_->surface); }

UserControlSurface& WinPanel::Surface() { return impl_->surface; }

using panel::IndexedName;

std::string WinPanel::StateJson() const {
  auto nameOf = [](const PicturePtr& p) {
    auto* picture = dynamic_cast<const WinPicture*>(p.get());
    return picture ? picture->fullName() : std::string();
  };
  return portable::PanelStateJson(impl_->parts, impl_->surface.backColor, nameOf)
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string WinPanel::TextRunsJson() const {
  RECT client{};
  if (impl_->window) GetClientRect(impl_->window, &client);
  const panel::DisplayList list = panel::PaintPanel(impl_->parts, impl_->surface, impl_->twipsPerPixel,
                                                    client.right - client.left, client.bottom - client.top);
  return portable::TextRunsJson(list).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

PictureBox& WinPanel::CreatePictureBox(const std::string& name, Control* container) {
  return impl_->Keep(name, std::make_unique<WinParts::PictureBox>(*impl_, name, container));
}

TextLine& WinPanel::CreateTextLine(const std::string& name, Integer index, Control* container) {
  const std::string key = IndexedName(name, index);
  return impl_->Keep(key, std::make_unique<WinParts::TextLine>(*impl_, key, container));
}

ImageControl& WinPanel::CreateImage(const std::string& name, Integer index, Control* container) {
  const std::string key = IndexedName(name, index);
  Impl& site = *impl_;
  return impl_->Keep(key,
                     std::make_unique<WinParts::Image>(site, key, container, [&site] { return site.twipsPerPixel; }));
}

KeyButton& WinPanel::CreateKeyButton(const std::string& name, const KeyPersisted& persisted) {
  return impl_->Keep(name, std::make_unique<WinParts::KeyButton>(*impl_, name, persisted));
}

LineControl& WinPanel::CreateLine(const std::string& name) {
  return impl_->Keep(name, std::make_unique<WinParts::Line>(*impl_, name));
}

TimerControl& WinPanel::CreateTimer(const std::string& name) {
  return impl_->Keep(name, std::make_unique<WinTimer>(*impl_));
}

LanguageSelector& WinPanel::CreateLanguageSelector(const std::string&) { return impl_->languages; }

void WinPanel::SetEventSink(PanelEvents* sink) { impl_->sink = sink; }

}  // namespace ovrelt::win
