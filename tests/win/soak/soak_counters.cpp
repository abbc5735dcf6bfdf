// What the process holds (soak_counters.h).
#include "tests/win/soak/soak_counters.h"

#include <psapi.h>

#include <nlohmann/json.hpp>

#include "backends/com/control_view.h"

namespace ovrelt::wintest {
namespace {

// Handle values are multiples of 4; the table of a process that holds a few hundred stays far below this.
constexpr UINT_PTR kHighestHandleProbed = 65536;

// Returns 0 when the call fails as well as when the system reports nothing; MeasureProcess and
// CountersSource both read 0 as "no figure here" and turn to the address space walk.
unsigned long long SystemPrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX m{};
  // The size tells the call that the extended structure is passed, the one that has PrivateUsage,
  // although the pointer is cast to the shorter type.
  m.cb = sizeof m;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m)) return 0;
  return m.PrivateUsage;
}

// The committed private regions of the address space, which is what private bytes are.
unsigned long long CommittedPrivateBytes() {
  unsigned long long sum = 0;
  MEMORY_BASIC_INFORMATION region;
  const char* at = nullptr;
  // Starts at address 0 and goes region by region; VirtualQuery returns 0 above the highest user
  // address, which ends the walk.
  while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) sum += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    // A region end that wraps round or does not advance would otherwise keep the loop going for
    // ever.
    if (next <= at) break;
    at = next;
  }
  return sum;
}

long SystemHandles() {
  DWORD n = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &n) ? static_cast<long>(n) : 0;
}

// Each handle value asked whether it names a handle of this process.
long ProbedHandles() {
  long n = 0;
  // Tries 4, 8 and so on up to 65532, 16383 values in all; a value that names no open handle makes
  // the call fail and is not counted. Nothing is opened, so the probe does not change the count.
  for (UINT_PTR value = 4; value < kHighestHandleProbed; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++n;
  }
  return n;
}

// The control's own count, as JSON; empty when it offers no view.
std::string Census(IUnknown* control) {
  if (!control) return {};
  com::IOvreltControlView* view = nullptr;
  if (FAILED(control->QueryInterface(com::IID_IOvreltControlView, reinterpret_cast<void**>(&view)))) return {};
  BSTR json = nullptr;
  const HRESULT hr = view->GuiObjects(&json);
  // The string belongs to the caller, so it outlives the view's release and is freed below on
  // every path from here; SysFreeString accepts null.
  view->Release();
  std::string out;
  if (SUCCEEDED(hr) && json)
    for (const wchar_t* c = json; *c; ++c) out += static_cast<char>(*c);
  SysFreeString(json);
  return out;
}

}  // namespace

// Each figure falls back on its own, so one measurement can mix system figures with counted ones.
ProcessCounters MeasureProcess(IUnknown* control) {
  ProcessCounters c;
  c.privateBytes = SystemPrivateBytes();
  if (c.privateBytes == 0) c.privateBytes = CommittedPrivateBytes();
  c.handles = SystemHandles();
  if (c.handles == 0) c.handles = ProbedHandles();
  c.gdi = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  c.user = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
  if (c.gdi == 0 && c.user == 0) {
    const std::string census = Census(control);
    // An empty census becomes an empty object, so gdi, user and every kind read -1. Text that does
    // not parse gives a discarded value instead of an exception, and takes the else branch, where
    // gdiDetail stays empty.
    const nlohmann::json counts = nlohmann::json::parse(census.empty() ? "{}" : census, nullptr, false);
    if (counts.is_object()) {
      c.gdi = counts.value("gdi", -1L);
      c.user = counts.value("user", -1L);
      // With 3 fonts and 2 pictures the text begins "3 font 2 picture".
      for (const char* kind : {"font", "picture", "dc", "bitmap", "brush", "pen"})
        c.gdiDetail += (c.gdiDetail.empty() ? "" : " ") + std::to_string(counts.value(kind, -1L)) + " " + kind;
    } else {
      c.gdi = c.user = -1;
    }
  }
  return c;
}

// Repeats MeasureProcess's tests at the time of the call rather than remembering which source a
// sample used.
std::string CountersSource(IUnknown* control) {
  const bool systemMemory = SystemPrivateBytes() != 0, systemHandles = SystemHandles() != 0;
  const bool systemGui = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) != 0 ||
                         GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS) != 0;
  return std::string("private bytes: ") +
         (systemMemory ? "PrivateUsage" : "the committed private regions (VirtualQuery; PrivateUsage is 0 here)") +
         "; handles: " +
         (systemHandles ? "GetProcessHandleCount" : "each handle value tested (GetProcessHandleCount gives 0 here)") +
         "; GDI and USER objects: " +
         (systemGui ? "GetGuiResources, the whole process"
                    : (Census(control).empty() ? std::string("none counted")
                                               : "the control's own count (GetGuiResources gives 0 here)"));
}

}  // namespace ovrelt::wintest
