// The file area and programs of a long run of the control (soak_area.h).
#include "tests/win/soak/soak_area.h"

// Before windows.h, whose macros would rename the simulated desktop's constants.
#include "tools/winhost/stand_ins.h"

#include <windows.h>

#include "tests/win/com/host_world.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::wintest {
namespace {

constexpr char kEditor[] = "soak-editor.exe";
constexpr int kCloseWaits = 50, kCloseWaitMs = 20;

std::string GlueProgram(const std::filesystem::path& folder) { return (folder / "bin" / "soak-glue.exe").string(); }

// The example line's functions (examples/line/MaterialChange/MaterialChange.dat) with the soak's programs:
// every function symbol, a program ended on its window's close, one only put back, and a picture change
// that the soak shows but never presses.
std::string Definitions(const std::filesystem::path& folder) {
  return "; The soak's functions: the example line's, with programs of its own.\r\n"
         "[M1_Function_1]\r\nProgram=" +
         std::string(kEditor) +
         "\r\nParameter=recipe.txt\r\nWindowName=*Soak Editor\r\nPosMode=2\r\nPosLeft=100\r\nPosTop=80\r\n"
         "PosWidth=800\r\nPosHeight=600\r\nEndWindowName=*Soak Editor\r\nEndMode=16\r\nEndTime=5\r\n"
         "EndWhenExitWindow=TRUE\r\n"
         "[M2_Function_2]\r\nProgram=" +
         std::string(kEditor) +
         "\r\nSymbolName=Symbols\\Remote.gif\r\nWindowName=*Soak Editor\r\nPosMode=0\r\n"
         "EndWindowName=*Soak Editor\r\nEndMode=16\r\nEndTime=5\r\nEndWhenExitWindow=TRUE\r\n"
         "[M2_Function_3]\r\nSymbolName=Symbols\\Screen.gif\r\nPicture=Maintenance\r\nChangePic=TRUE\r\n"
         "PasswordLevel=2\r\n"
         "[M3_Function_1]\r\nProgram=" +
         GlueProgram(folder) +
         "\r\nSymbolName=Symbols\\Glue.gif\r\nWindowName=Soak Glue*\r\nPosMode=1\r\nPosLeft=200\r\nPosTop=150\r\n"
         "EndWhenExitWindow=FALSE\r\n";
}

}  // namespace

bool MakeSoakArea(const std::filesystem::path& helper, const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  const std::filesystem::path area = folder / "area";
  std::filesystem::create_directories(folder, ec);
  std::filesystem::copy(SourcePath("examples/line"), area, std::filesystem::copy_options::recursive, ec);
  if (ec) return *error = "cannot copy the example line to " + area.string() + ": " + ec.message(), false;
  if (!simtool::WriteWholeFile(area / "MaterialChange" / "MaterialChange.dat", Definitions(folder), error))
    return false;
  simtool::Scenario desktop;
  desktop.programs[kEditor].title = "recipe.txt - Soak Editor";
  desktop.programs[GlueProgram(folder)].title = "Soak Glue 1.0";
  return winhost::PlaceStandIns(desktop, helper, folder, error);
}

void RemoveSoakArea(const std::filesystem::path& folder) {
  for (const wchar_t* title : {kEditorTitle, kGlueTitle})
    while (HWND w = FindWindowW(nullptr, title)) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      HANDLE running = OpenProcess(SYNCHRONIZE, FALSE, process);
      PostMessageW(w, WM_CLOSE, 0, 0);
      // Gone with its last window: wait for the process, so that nothing of the run outlives it.
      if (running) {
        WaitForSingleObject(running, kCloseWaits * kCloseWaitMs);
        CloseHandle(running);
      }
      for (int i = 0; i < kCloseWaits && IsWindow(w); ++i) Sleep(kCloseWaitMs);
      if (IsWindow(w)) break;
    }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace ovrelt::wintest
