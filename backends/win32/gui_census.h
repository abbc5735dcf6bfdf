#pragma once
// Implements no port: the GDI and USER objects the control holds, counted kind by kind as this layer makes
// and frees them. The system's own counters (GetGuiResources) answer nothing under Wine, so a long run of
// the control reads these to see that what it holds stays level.
#include <string>

namespace ovrelt::win {

enum class GuiKind { kFont, kPicture, kDc, kBitmap, kBrush, kPen, kWindow };

// From any thread.
void GuiObjectMade(GuiKind kind);
void GuiObjectFreed(GuiKind kind);

// The process's live counts as JSON: {"gdi": n, "user": n, "font": n, "picture": n, "dc": n, "bitmap": n,
// "brush": n, "pen": n, "window": n}. "user" is the windows, "gdi" every other kind (a loaded picture holds
// its bitmap).
std::string GuiCensusJson();

}  // namespace ovrelt::win
