// The process port starting a real window program with a start-up position and size.
#include <gtest/gtest.h>

#include "backends/win32/com_support.h"
#include "os_fixture.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win::test {
namespace {

class ProcessesTest : public ::testing::Test {
 protected:
  std::string Command(const std::string& title) {
    // The quotes keep a program folder with blanks in one piece. The title is not quoted and the
    // program reads only its first argument, so a title must not contain a blank.
    std::string line = "\"";
    line.append(ProgramFolder()).append("os_test_window.exe\" ").append(title);
    return line;
  }
  HWND WaitForWindow(const std::string& title) {
    HWND found = nullptr;
    // The search covers the top-level windows of the whole desktop by title alone, so each started
    // program needs a title of its own.
    PumpUntil(pump, [&] { return (found = FindWindowW(nullptr, Widen(title).c_str())) != nullptr; });
    return found;
  }
  // Closes the program's window and waits, as the control does, until the process has ended.
  Long CloseAndWait(HWND window, const ProcessInformation& info) {
    platform.ports().windows.PostMessageA(FromHwnd(window), WM_CLOSE, 0, 0);
    Long result = WAIT_TIMEOUT;
    // At most 100 waits of 100 ms, about ten seconds. Pumping between them keeps this thread's own
    // messages moving. If the process still runs after that, the caller gets WAIT_TIMEOUT.
    for (int i = 0; i < 100 && result == static_cast<Long>(WAIT_TIMEOUT); ++i) {
      result = processes.WaitForSingleObject(info.hProcess, 100);
      pump.DoEvents();
    }
    return result;
  }
  // Declared before the two references below, which are initialized from it.
  TestPlatform platform;
  ProcessLauncher& processes = platform.ports().processes;
  MessagePump& pump = platform.ports().pump;
};

TEST_F(ProcessesTest, StartupPositionAndSizeReachTheProgramsWindow) {
  // The second case leaves out STARTF_USESIZE. The system then chooses the size, so only the
  // position is compared.
  struct Case {
    const char* title;
    Long flags;
    bool sized;
  } cases[] = {
      {"OsChild-PositionAndSize", STARTF_USEPOSITION | STARTF_USESIZE, true},
      {"OsChild-PositionOnly", STARTF_USEPOSITION, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    StartupInfo startup;
    startup.cb = 68;
    startup.dwX = 120;
    startup.dwY = 90;
    startup.dwXSize = c.sized ? 333 : 0;
    startup.dwYSize = c.sized ? 222 : 0;
    startup.dwFlags = c.flags;
    ProcessInformation info;
    ASSERT_TRUE(processes.CreateProcessA(Command(c.title), true, NORMAL_PRIORITY_CLASS, startup, info));
    EXPECT_NE(info.hProcess, 0);
    EXPECT_NE(info.hThread, 0);
    EXPECT_NE(info.dwProcessId, 0);
    HWND window = WaitForWindow(c.title);
    ASSERT_NE(window, nullptr);

    WindowRect r;
    ASSERT_TRUE(platform.ports().windows.GetWindowRect(FromHwnd(window), r));
    // The child creates its window with CW_USEDEFAULT, which makes the system take these values
    // from the start-up information. The rectangle includes the frame, so 333 by 222 is the outer
    // size.
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
    if (c.sized) {
      EXPECT_EQ(r.right - r.left, 333);
      EXPECT_EQ(r.bottom - r.top, 222);
    }
    // Still running: the wait ends by its time-out.
    EXPECT_EQ(processes.WaitForSingleObject(info.hProcess, 100), 258);
    // The process handle is needed for this wait, so both handles are closed only afterwards.
    EXPECT_EQ(CloseAndWait(window, info), static_cast<Long>(WAIT_OBJECT_0));
    EXPECT_TRUE(processes.CloseHandle(info.hProcess));
    EXPECT_TRUE(processes.CloseHandle(info.hThread));
  }
}

TEST_F(ProcessesTest, CommandLineReachesTheProgramInTheAnsiCodePage) {
  // The title is UTF-8 here, while in code page 1252 each of the three special characters is a
  // single byte. Finding the window by its wide title and reading the same text back checks the
  // conversion in both directions.
  const std::string title = "OsChild-Gr\u00f6\u00dfe-\u20ac";
  StartupInfo startup;
  ProcessInformation info;
  ASSERT_TRUE(processes.CreateProcessA(Command(title), true, NORMAL_PRIORITY_CLASS, startup, info));
  HWND window = WaitForWindow(title);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(platform.ports().windows.GetWindowTextA(FromHwnd(window), 254), title);
  EXPECT_EQ(CloseAndWait(window, info), static_cast<Long>(WAIT_OBJECT_0));
  processes.CloseHandle(info.hProcess);
  processes.CloseHandle(info.hThread);
}

TEST_F(ProcessesTest, AProgramThatCannotStartFailsWithoutHandles) {
  StartupInfo startup;
  ProcessInformation info;
  EXPECT_FALSE(processes.CreateProcessA("\"Z:\\no\\such\\program.exe\" x", true, NORMAL_PRIORITY_CLASS, startup, info));
  // A failed start leaves both handles zero, and closing a zero handle reports false rather than
  // throwing.
  EXPECT_EQ(info.hProcess, 0);
  EXPECT_EQ(info.hThread, 0);
  EXPECT_FALSE(processes.CloseHandle(0));
}

TEST_F(ProcessesTest, ACommandLineWithoutAnsiFormIsARunTimeError) {
  StartupInfo startup;
  ProcessInformation info;
  // Omega has no byte in code page 1252. Unlike the message box, which shows a question mark for
  // it, the launcher must refuse the command line rather than pass on a changed one.
  EXPECT_THROW(processes.CreateProcessA(Command("OsChild-\u03a9"), true, NORMAL_PRIORITY_CLASS, startup, info),
               RuntimeError);
}

}  // namespace
}  // namespace ovrelt::win::test
