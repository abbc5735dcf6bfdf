// The count of the control's GDI and USER objects (gui_census.h).
#include "backends/win32/gui_census.h"

#include <atomic>
#include <nlohmann/json.hpp>

namespace ovrelt::win {
namespace {

struct KindName {
  GuiKind kind;
  const char* name;
};
constexpr KindName kKinds[] = {{GuiKind::kFont, "font"},     {GuiKind::kPicture, "picture"}, {GuiKind::kDc, "dc"},
                               {GuiKind::kBitmap, "bitmap"}, {GuiKind::kBrush, "brush"},     {GuiKind::kPen, "pen"},
                               {GuiKind::kWindow, "window"}};
constexpr std::size_t kKindCount = sizeof kKinds / sizeof kKinds[0];
static_assert(kKindCount == static_cast<std::size_t>(GuiKind::kWindow) + 1, "one name per kind, in its order");

std::atomic<long> g_live[kKindCount];

std::atomic<long>& Live(GuiKind kind) { return g_live[static_cast<std::size_t>(kind)]; }

}  // namespace

void GuiObjectMade(GuiKind kind) { ++Live(kind); }
void GuiObjectFreed(GuiKind kind) { --Live(kind); }

std::string GuiCensusJson() {
  nlohmann::ordered_json out = {{"gdi", 0}, {"user", 0}};
  long gdi = 0, user = 0;
  for (const KindName& k : kKinds) {
    const long n = Live(k.kind);
    (k.kind == GuiKind::kWindow ? user : gdi) += n;
    out[k.name] = n;
  }
  out["gdi"] = gdi;
  out["user"] = user;
  return out.dump();
}

}  // namespace ovrelt::win
