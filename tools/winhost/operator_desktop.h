#pragma once
// The operator's hand on the real desktop (a scenario's `desktop` events): a window closed at once, or a
// program ended with all its processes, as the simulated desktop does them.
#include <windows.h>

#include <string>

namespace ovrelt::winhost {

// The message a stand-in takes as the operator closing that window: it goes at once, whatever the program
// would do with a posted close. The desktop helper registers the same name.
constexpr wchar_t kOperatorCloseMessage[] = L"OvreltDesktopHelper.OperatorClose";
// Posted to a stand-in's threads: the operator ends the program, its windows and those it has yet to open.
constexpr wchar_t kOperatorEndMessage[] = L"OvreltDesktopHelper.OperatorEnd";

// Closes the topmost visible window titled `title` (UTF-8), never `keep` (the host's window); true when
// there was one. A window of this process is destroyed; another program's is told to close at once.
bool CloseWindowByOperator(const std::string& title, HWND keep);

// Ends every running process started by this one (its job) whose program is `token`: a file name matches
// the program's file name, a full path its whole path, both without case. Returns how many ended.
int EndProgramByOperator(const std::string& token);

}  // namespace ovrelt::winhost
