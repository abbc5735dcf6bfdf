// Implements ProcessLauncher on CreateProcessA, WaitForSingleObject and CloseHandle.
#include "backends/win32/win_os_ports.h"
#include "backends/win32/win_text.h"

namespace ovrelt::win {

// Of `startup` only position, size and flags reach the new process, and Windows heeds position and
// size only where dwFlags has the matching STARTF_ bit. On failure `info` stays untouched; on
// success the caller owns both handles and must hand each to CloseHandle.
bool WinProcesses::CreateProcessA(const std::string& commandLine, bool inheritHandles, Long creationFlags,
                                  const StartupInfo& startup, ProcessInformation& info) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwX = static_cast<DWORD>(startup.dwX);
  si.dwY = static_cast<DWORD>(startup.dwY);
  si.dwXSize = static_cast<DWORD>(startup.dwXSize);
  si.dwYSize = static_cast<DWORD>(startup.dwYSize);
  si.dwFlags = static_cast<DWORD>(startup.dwFlags);
  // CreateProcessA may write into the command line, so it gets a buffer of its own.
  std::string line = ToCodePage(codePage_, commandLine);
  // Makes the terminator part of the string's own size, so every byte handed over is writable.
  line.push_back('\0');
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, inheritHandles ? TRUE : FALSE,
                        static_cast<DWORD>(creationFlags), nullptr, nullptr, &si, &pi))
    return false;
  info.hProcess = FromHandle(pi.hProcess);
  info.hThread = FromHandle(pi.hThread);
  info.dwProcessId = static_cast<Long>(pi.dwProcessId);
  info.dwThreadId = static_cast<Long>(pi.dwThreadId);
  return true;
}

// A time of -1 becomes 0xFFFFFFFF, which is INFINITE; a failed wait comes back as -1 the same way,
// a timeout as 258.
Long WinProcesses::WaitForSingleObject(Long handle, Long milliseconds) {
  return static_cast<Long>(::WaitForSingleObject(ToHandle(handle), static_cast<DWORD>(milliseconds)));
}

bool WinProcesses::CloseHandle(Long handle) { return ::CloseHandle(ToHandle(handle)) != FALSE; }

}  // namespace ovrelt::win
