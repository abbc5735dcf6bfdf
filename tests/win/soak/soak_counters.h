#pragma once
// What the process holds, as a long run of the control measures it: private bytes, handles, and the GDI and
// USER objects of the control. Where the system's own counters answer nothing (Wine gives 0 for
// PrivateUsage, GetProcessHandleCount and GetGuiResources), each is taken another way, and says which.
#include <windows.h>
#include <unknwn.h>

#include <string>

namespace ovrelt::wintest {

struct ProcessCounters {
  unsigned long long privateBytes = 0;  // committed private memory
  long handles = 0;
  long gdi = 0, user = 0;  // the control's, or the process's where the system counts them
  std::string gdiDetail;   // the control's count by kind, when the control counts them
};

// The control's own count (its internal view's GuiObjects) stands in for the system's where that is 0.
ProcessCounters MeasureProcess(IUnknown* control);

// How each counter was taken, in a line for the table's legend.
std::string CountersSource(IUnknown* control);

}  // namespace ovrelt::wintest
