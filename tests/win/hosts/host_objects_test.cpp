// The control's host objects on COM, against OvreltTestHosts.dll registered per user: what each call
// passes and gets back, by our interfaces and by name, and how failures come back.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "backends/win32/com_host.h"
#include "backends/win32/com_support.h"
#include "backends/win32/host_progids.h"

namespace {

using namespace ovrelt;
using ovrelt::win::ComHostObjects;
using ovrelt::win::ComLanguageTexts;
using Record = std::vector<std::string>;

// Set once by Registration::SetUp and kept loaded, so that tests and TearDown can still call the
// DLL's entry points.
HMODULE g_hosts = nullptr;

// For entry points without arguments only, since the cast fixes the signature. A missing export
// gives E_NOTIMPL, which fails the callers' comparison with S_OK.
HRESULT CallEntry(const char* name) {
  auto entry = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(g_hosts, name)));
  return entry ? entry() : E_NOTIMPL;
}

HRESULT CallInstall(BOOL install, const wchar_t* cmdLine) {
  auto entry = reinterpret_cast<HRESULT(WINAPI*)(BOOL, LPCWSTR)>(
      reinterpret_cast<void*>(GetProcAddress(g_hosts, "DllInstall")));
  return entry ? entry(install, cmdLine) : E_NOTIMPL;
}

// False means that the key could not be opened for reading, whatever the reason. The default root
// is where Registration puts its keys.
bool KeyExists(const std::wstring& key, HKEY root = HKEY_LOCAL_MACHINE) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// The order is relied on: the failed-creation test matches these by position with the list from
// Creation::Creations.
const wchar_t* const kProgIds[] = {win::kVariableServerProgId, win::kPathResolverProgId, win::kLanguageTextsProgId,
                                   win::kErrorReportProgId};

// Registers the test hosts for the whole run (per machine: Wine 8 looks classes up in HKLM only) and
// checks that unregistering leaves nothing.
class Registration : public ::testing::Environment {
 public:
  void SetUp() override {
    // The hosts are registered with the Apartment threading model, so this thread joins a
    // single-threaded apartment and can call them directly.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dll(path, n);
    // Keeps the backslash: from C:\\t\\tests.exe the folder part is C:\\t\\, and the DLL's name
    // follows it.
    dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"OvreltTestHosts.dll";
    g_hosts = LoadLibraryW(dll.c_str());
    ASSERT_NE(g_hosts, nullptr) << "OvreltTestHosts.dll beside the test";
    // Writes under HKEY_LOCAL_MACHINE, so the account running the tests must be allowed to write
    // there.
    ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
  }
  void TearDown() override {
    // A failure here does not stop the function, so the keys are still checked and COM is still
    // closed. The DLL leaves a ProgID in place while its build of the other bitness is registered,
    // so the key check needs that one to be absent.
    EXPECT_EQ(CallEntry("DllUnregisterServer"), S_OK);
    for (const wchar_t* progId : kProgIds)
      EXPECT_FALSE(KeyExists(std::wstring(L"Software\\Classes\\") + progId)) << win::Narrow(progId);
    CoUninitialize();
  }
};

// Turns the four codes the record uses back into characters; any other '%' stays as it is. "100%25
// done" gives "100% done". The text is gone through once, so "%2509" becomes "%09" and not a tab.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    std::string code = s[i] == '%' ? s.substr(i, 3) : std::string();
    char c = code == "%09" ? '\t' : code == "%0A" ? '\n' : code == "%0D" ? '\r' : code == "%25" ? '%' : 0;
    out += c ? c : s[i];
    // Two steps here and one from the loop pass the three characters of the code.
    if (c) i += 2;
  }
  return out;
}

// Each test has its own config folder, so the test hosts build a fresh world for it.
class Hosts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shared by all fixtures built on this one, so no two tests of a run get the same folder name.
    static int counter = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = win::Narrow(temp) + "ovrelt-hosts-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(++counter);
    ASSERT_TRUE(CreateDirectoryW(win::Widen(folder_).c_str(), nullptr));
    // The root of the file area, against which the path tests compare resolved names.
    ASSERT_TRUE(CreateDirectoryW(win::Widen(folder_ + "\\files").c_str(), nullptr));
    // The test hosts are an in-process server, so a variable set in this process is enough to
    // point them at the folder. It has to be set before a test creates its first object.
    SetEnvironmentVariableW(L"OVRELT_TEST_HOSTS", win::Widen(folder_).c_str());
  }
  void TearDown() override {
    // The files go first because only an empty folder can be removed. A file the test never
    // produced is simply not found.
    for (const char* f : {"\\config.txt", "\\record.txt"}) DeleteFileW(win::Widen(folder_ + f).c_str());
    RemoveDirectoryW(win::Widen(folder_ + "\\files").c_str());
    RemoveDirectoryW(win::Widen(folder_).c_str());
  }

  // Replaces the whole file. The fixture tests call it before they create a host object, and each
  // line is a command with its fields separated by tabs.
  void Config(const std::string& text) {
    HANDLE h = CreateFileW(win::Widen(folder_ + "\\config.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
  }

  // The record lines whose first field is `op` (all lines when empty).
  std::vector<Record> Records(const std::string& op = {}) const {
    std::vector<Record> out;
    // Opened with read and write sharing, so a host that still has the record open does not stop
    // the test from reading it.
    HANDLE h = CreateFileW(win::Widen(folder_ + "\\record.txt").c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // No file yet means that nothing was recorded. A test can therefore check for an empty list
    // before the first object exists.
    if (h == INVALID_HANDLE_VALUE) return out;
    std::string text;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
    CloseHandle(h);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      // When the last line has no line end, end is npos and the length is far too large; substr
      // then stops at the end of the text.
      std::string line = text.substr(start, end - start);
      start = end == std::string::npos ? text.size() : end + 2;
      Record fields;
      size_t f = 0;
      for (;;) {
        size_t tab = line.find('\t', f);
        // Fields are split first and unescaped afterwards, so a tab inside a value does not start
        // a new field. Empty fields are kept: two tabs in a row give an empty one between them.
        fields.push_back(Unescape(line.substr(f, tab == std::string::npos ? std::string::npos : tab - f)));
        if (tab == std::string::npos) break;
        f = tab + 1;
      }
      if (op.empty() || fields[0] == op) out.push_back(fields);
    }
    return out;
  }

  std::string folder_;
  ComHostObjects hosts_;
};

// Runs `call` and returns the run-time error it raised.
RuntimeError Raised(const std::function<void()>& call) {
  // Only RuntimeError is caught; any other exception goes on to the test framework.
  try {
    call();
  } catch (const RuntimeError& e) {
    return e;
  }
  // Without an error the failure is recorded and an error numbered 0 is returned, so the caller
  // can go on with its own checks.
  ADD_FAILURE() << "no run-time error";
  return RuntimeError(0, "");
}

// The dual objects, through our interfaces (false) and by name through IDispatch only (true).
class DualObjects : public Hosts, public ::testing::WithParamInterface<bool> {
 protected:
  // Hides the fixture's own Config and adds the byname line for the second parameter, so the same
  // test runs over both ways of calling.
  void Config(const std::string& text) { Hosts::Config(text + (GetParam() ? "byname\t*\n" : "")); }
  // The word the hosts record as the last field of a call. Comparing it shows that the call really
  // took the intended way.
  const char* via() const { return GetParam() ? "dispatch" : "vtable"; }
};

INSTANTIATE_TEST_SUITE_P(Calls, DualObjects, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ByName" : "ByInterface"; });

// Each row serves twice: it writes the variable into the configuration and states what the record
// must show. The type must come back as well as the value, so 70000 is a Long because an Integer
// ends at 32767.
TEST_P(DualObjects, ReadsComeBackAsTheCoresVariants) {
  struct Row {
    const char *name, *type, *text;
    Variant expected;
  };
  const Row rows[] = {
      {"Ch1.T_zyk_linie<.mw_schritt_am>", "Integer", "2003", Integer{2003}},
      {"v.long", "Long", "70000", Long{70000}},
      {"v.negative", "Integer", "-32768", Integer{-32768}},
      {"v.single", "Single", "1.5", Single{1.5f}},
      {"v.double", "Double", "2.25", 2.25},
      {"Ch-1.param_client<.arabisch>", "Boolean", "True", true},
      {"v.false", "Boolean", "False", false},
      {"parameter<.maschinenbez_2>", "String", "M2 Presse \xC3\xBC", std::string("M2 Presse \xC3\xBC")},
      {"v.empty", "Empty", "", Empty{}},
  };
  std::string config;
  for (const auto& r : rows) config += std::string("var\t") + r.name + "\t" + r.type + "\t" + r.text + "\n";
  Config(config);
  auto server = hosts_.CreateVariableServer();
  for (const auto& r : rows) EXPECT_EQ(server->ReadVariable(r.name), r.expected) << r.name;

  auto reads = Records("read");
  // Stops the test on a mismatch, because the loop below uses the same index for both lists.
  ASSERT_EQ(reads.size(), std::size(rows));
  for (size_t i = 0; i < reads.size(); ++i)
    EXPECT_EQ(reads[i], (Record{"read", "ok", rows[i].name, rows[i].type, rows[i].text, via()}));
}

// The port keeps each name's BSTR and looks first where the order of the last reads points: whatever the
// order, and past the bound of kept names, each read reaches the server as the name it was asked for.
TEST_P(DualObjects, EachReadNamesItsOwnVariableInAnyOrder) {
  // Each name's value is its position in this list, so a read that reached the server under
  // another name would return the wrong number.
  const std::vector<std::string> cycle = {"a.schritt", "a.hand", "a.kunde", "a.funktion", "a.hand2", "a.quittung"};
  std::string config;
  for (size_t i = 0; i < cycle.size(); ++i) config += "var\t" + cycle[i] + "\tInteger\t" + std::to_string(i) + "\n";
  Config(config);
  auto server = hosts_.CreateVariableServer();
  std::vector<std::string> asked;
  auto read = [&](const std::string& name) {
    // Noted before the call, because a read that fails is recorded by the server too and has to be
    // counted.
    asked.push_back(name);
    const auto at = std::find(cycle.begin(), cycle.end(), name);
    if (at != cycle.end())
      EXPECT_EQ(server->ReadVariable(name), Variant{Integer(at - cycle.begin())}) << name;
    else
      EXPECT_THROW(server->ReadVariable(name), RuntimeError) << name;
  };
  // Two rounds in one order let the port learn it. The reversed round, the one over every second
  // name and the 300 unknown names then break it. With the last round that makes 12 + 6 + 3 + 300
  // + 6 = 327 reads.
  for (int tick = 0; tick < 2; ++tick)
    for (const auto& n : cycle) read(n);
  for (auto n = cycle.rbegin(); n != cycle.rend(); ++n) read(*n);
  for (size_t i = 0; i < cycle.size(); i += 2) read(cycle[i]);
  for (int i = 0; i < 300; ++i) read("b.unknown" + std::to_string(i));  // more names than are kept
  for (const auto& n : cycle) read(n);

  auto reads = Records("read");
  ASSERT_EQ(reads.size(), asked.size());
  // Field 2 is the name as the server received it, after the operation and its outcome.
  for (size_t i = 0; i < reads.size(); ++i) EXPECT_EQ(reads[i].at(2), asked[i]) << "read " << i;
}

TEST_P(DualObjects, WritesAreRecordedAndChangeTheTable) {
  Config("var\tCh1.M2_T_zyk_allge<.mM2_mw_visubits>\tInteger\t257\n");
  auto server = hosts_.CreateVariableServer();
  // A value the server would not choose itself. The record shows 77 going in with the first write
  // and 0 with the second, so the argument travels both ways.
  Integer result = 77;
  server->WriteVariable("Ch1.M2_T_zyk_allge<.mM2_mw_visubits>", Integer{265}, result);
  EXPECT_EQ(result, 0) << "the scratch argument is passed by reference";
  EXPECT_EQ(server->ReadVariable("Ch1.M2_T_zyk_allge<.mM2_mw_visubits>"), Variant{Integer{265}});
  // This name is not in the configuration: writing it is enough for the following read to find it.
  server->WriteVariable("Ch-1.intern<.passwort>", Integer{-3}, result);
  EXPECT_EQ(server->ReadVariable("Ch-1.intern<.passwort>"), Variant{Integer{-3}});

  auto writes = Records("write");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], (Record{"write", "ok", "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>", "Integer", "265", "77", via()}));
  EXPECT_EQ(writes[1], (Record{"write", "ok", "Ch-1.intern<.passwort>", "Integer", "-3", "0", via()}));
}

TEST_P(DualObjects, ResolvesNamesInsideTheFileAreaAndChangesPictures) {
  Config("");
  auto paths = hosts_.CreatePathResolver();
  const std::string root = folder_ + "\\files";
  EXPECT_EQ(paths->ResolvePath("MaterialChange\\MaterialChange.dat"), root + "\\MaterialChange\\MaterialChange.dat");
  // A step up that stays inside the area is allowed and is folded away in the result.
  EXPECT_EQ(paths->ResolvePath("Standard\\x\\..\\Empty.gif"), root + "\\Standard\\Empty.gif");
  // One name climbs out at once, one has a drive, one starts at the root of the drive, one goes
  // down before climbing out, and one is empty. Each has to fail with the same error.
  for (const char* outside : {"..\\secret.ini", "C:\\Windows\\win.ini", "\\boot.ini", "Standard\\..\\..\\x.gif", ""}) {
    RuntimeError e = Raised([&] { paths->ResolvePath(outside); });
    EXPECT_EQ(e.number, err::kPathNotFound) << outside;
    EXPECT_NE(e.description.find("outside the file area"), std::string::npos) << e.description;
  }
  paths->ChangePicture("MaterialChange");

  EXPECT_EQ(Records("resolve")[0],
            (Record{"resolve", "ok", "MaterialChange\\MaterialChange.dat", root + "\\MaterialChange\\MaterialChange.dat",
                    via()}));
  // Index 2 is the first of the outside names, after the two that were resolved.
  EXPECT_EQ(Records("resolve")[2][1], "fail 76");
  EXPECT_EQ(Records("changePicture"), (std::vector<Record>{{"changePicture", "ok", "MaterialChange", via()}}));
}

TEST_P(DualObjects, LanguageTextsAreCreatedOnTheFirstLookUpAndKept) {
  // The literal is split before "fen" because f and e are hex digits and would otherwise be read
  // as part of the escape \\xBC.
  Config("text\t@MaterialChange.M2.3\tPresse pr\xC3\xBC" "fen\n");
  ComLanguageTexts texts;
  // Constructing the object must not create the COM host; only the look-up below may.
  EXPECT_TRUE(Records("create").empty());
  EXPECT_EQ(texts.LookupText("@MaterialChange.M2.3"),
            "Presse pr\xC3\xBC"
            "fen");
  EXPECT_EQ(texts.LookupText("@MaterialChange.M2.4"), "@MaterialChange.M2.4") << "a key without a text shows itself";
  // Two look-ups and a single creation: the second one used the object that was kept.
  EXPECT_EQ(Records("create"), (std::vector<Record>{{"create", "ok", "LanguageTexts"}}));
  EXPECT_EQ(Records("lookup"),
            (std::vector<Record>{{"lookup", "ok", "@MaterialChange.M2.3",
                                  "Presse pr\xC3\xBC"
                                  "fen",
                                  via()},
                                 {"lookup", "ok", "@MaterialChange.M2.4", "@MaterialChange.M2.4", via()}}));
}

TEST_P(DualObjects, ScriptedFailuresComeBackAsRunTimeErrorsOnce) {
  // A fail line gives the operation, what it applies to, the number and the description. An empty
  // second field applies to any argument, as for WriteVariable. With no count given, the failure
  // happens once.
  Config(
      "var\tv\tInteger\t1\n"
      "fail\tReadVariable\tv\t1001\tLine controller offline\n"
      "fail\tWriteVariable\t\t-2147220990\tVariable is read-only\n"
      "fail\tResolvePath\tStandard\\Empty.gif\t1002\tProject not loaded\n"
      "fail\tChangePicture\t\t1003\tNo such screen\n"
      "fail\tLookupText\t@k\t1004\tNo language loaded\n");
  auto server = hosts_.CreateVariableServer();
  auto paths = hosts_.CreatePathResolver();
  ComLanguageTexts texts;
  Integer scratch = 0;
  struct Row {
    const char* op;
    std::function<void()> call;
    Long number;
    const char* description;
    const char* source;
  };
  // The calls are stored, not made, so that each can be run twice: once to fail and once to
  // succeed.
  const Row rows[] = {
      {"ReadVariable", [&] { server->ReadVariable("v"); }, 1001, "Line controller offline", "VariableServer"},
      {"WriteVariable", [&] { server->WriteVariable("v", Integer{2}, scratch); }, -2147220990,
       "Variable is read-only", "VariableServer"},
      {"ResolvePath", [&] { paths->ResolvePath("Standard\\Empty.gif"); }, 1002, "Project not loaded",
       "PathResolver"},
      {"ChangePicture", [&] { paths->ChangePicture("Screen"); }, 1003, "No such screen", "PathResolver"},
      {"LookupText", [&] { texts.LookupText("@k"); }, 1004, "No language loaded", "LanguageTexts"},
  };
  for (const auto& r : rows) {
    RuntimeError e = Raised(r.call);
    EXPECT_EQ(e.number, r.number) << r.op;
    EXPECT_EQ(e.description, r.description) << r.op;
    // The source names the object that failed, so errors of the server, the resolver and the texts
    // can be told apart.
    EXPECT_EQ(e.source, std::string("OvreltSchrittleiste.") + r.source) << r.op;
    EXPECT_NO_THROW(r.call()) << r.op << ": a count of 1 fails once";
  }
  // Not a scripted failure: this is the server's own answer to a name it does not know.
  RuntimeError unknown = Raised([&] { server->ReadVariable("nope"); });
  EXPECT_EQ(unknown.number, -2147220991);
  EXPECT_EQ(unknown.description, "Unknown variable 'nope'");
  EXPECT_EQ(server->ReadVariable("v"), Variant{Integer{2}}) << "the failed write left the value, the next one set it";
}

class ErrorReport : public Hosts {};

// The text and the flag go by value, the other three by reference, and the kinds field in the
// record shows how each argument arrived.
TEST_F(ErrorReport, ErrMessageIsCalledByNameWithItsFiveArguments) {
  Config("");
  auto report = hosts_.CreateErrorReportObject();
  double number = 13;
  std::string description = "Type mismatch", source = "OvreltSchrittleiste";
  const std::string text = "###U:### ###B:false### ###F:0###WerteLesen";
  report->ErrMessage(number, description, source, text, True);
  report->ErrMessage(number, description, source, text + "2", False);
  // Contains a line break, a tab and a percent sign, the characters that are escaped in the
  // record. They must come back unchanged and not split the line into more fields.
  std::string multiLine = "Line 1\r\n\t100% done", noSource;
  report->ErrMessage(number, multiLine, noSource, text, False);
  report->CloseMe();

  const std::string kinds = "R8&,BSTR&,BSTR&,BSTR,BOOL";
  EXPECT_EQ(Records(), (std::vector<Record>{
                           {"create", "ok", "ErrorReport"},
                           {"report", "ok", "13", "Type mismatch", "OvreltSchrittleiste", text, "True", kinds},
                           {"report", "ok", "13", "Type mismatch", "OvreltSchrittleiste", text + "2", "False", kinds},
                           {"report", "ok", "13", "Line 1\r\n\t100% done", "", text, "False", kinds},
                           {"closeMe", "ok"},
                       }));
  // Without a reportsets line the object changes nothing, so the referenced values must be as they
  // were.
  EXPECT_EQ(number, 13);
  EXPECT_EQ(description, "Type mismatch");
}

// The empty source has to come back filled, so the caller's strings take on whatever text and
// length the object put there.
TEST_F(ErrorReport, WhatTheObjectWritesIntoItsReferencesReachesTheCaller) {
  Config("reportsets\t-1\tHandled\tReportObject\n");
  auto report = hosts_.CreateErrorReportObject();
  double number = 5;
  std::string description = "Invalid procedure call", source = "";
  report->ErrMessage(number, description, source, "###U:### ###B:false### ###F:0###PosObjekt", True);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(description, "Handled");
  EXPECT_EQ(source, "ReportObject");
}

TEST_F(ErrorReport, FailuresOfTheReportAndOfCloseMeAreRunTimeErrors) {
  // The ErrMessage failure applies to texts containing WerteLesen and, with '*' as its count, is
  // not used up by one call. The later call with PosObjekt therefore succeeds because of its text.
  Config(
      "reportsets\t7\tchanged\tchanged\n"
      "fail\tErrMessage\tWerteLesen\t1010\tReport store full\t*\n"
      "fail\tCloseMe\t\t-2147467259\tStill busy\n");
  auto report = hosts_.CreateErrorReportObject();
  double number = 5;
  std::string description = "d", source = "s";
  // The three dots are literal text; only the ending matters to the scripted failure.
  RuntimeError e = Raised([&] { report->ErrMessage(number, description, source, "###...###WerteLesen", True); });
  EXPECT_EQ(e.number, 1010);
  EXPECT_EQ(e.description, "Report store full");
  EXPECT_EQ(e.source, "OvreltSchrittleiste.ErrorReport");
  EXPECT_EQ(number, 7) << "references are copied back also when the report fails";
  EXPECT_NO_THROW(report->ErrMessage(number, description, source, "###...###PosObjekt", False));

  RuntimeError closing = Raised([&] { report->CloseMe(); });
  EXPECT_EQ(closing.number, -2147467259);
  EXPECT_EQ(closing.description, "Still busy");
  EXPECT_EQ(Records("report")[0][1], "fail 1010");
  EXPECT_EQ(Records("closeMe")[0], (Record{"closeMe", "fail -2147467259"}));
}

class Creation : public Hosts {
 protected:
  // Each kind's creation, as the core asks for it.
  std::vector<std::pair<std::string, std::function<void()>>> Creations(ComLanguageTexts& texts) {
    // Same order as kProgIds. The texts are created lazily, so a look-up stands for their
    // creation. The calls refer to texts and to the fixture, which both must outlive the list.
    return {{"VariableServer", [&] { hosts_.CreateVariableServer(); }},
            {"PathResolver", [&] { hosts_.CreatePathResolver(); }},
            {"LanguageTexts", [&] { texts.LookupText("k"); }},
            {"ErrorReport", [&] { hosts_.CreateErrorReportObject(); }}};
  }
};

TEST_F(Creation, AFailedCreationIsError429WithTheProgIdAndIsTriedAgain) {
  Config(
      "fail\tCreate\tVariableServer\t1\tno\n"
      "fail\tCreate\tPathResolver\t1\tno\n"
      "fail\tCreate\tLanguageTexts\t1\tno\n"
      "fail\tCreate\tErrorReport\t1\tno\n");
  ComLanguageTexts texts;
  size_t i = 0;
  for (const auto& [kind, create] : Creations(texts)) {
    RuntimeError e = Raised(create);
    EXPECT_EQ(e.number, err::kCannotCreate) << kind;
    EXPECT_EQ(e.description, "ActiveX component can't create object");
    // The index moves once per kind and relies on the two lists having the same order.
    EXPECT_EQ(e.source, win::Narrow(kProgIds[i++]));
    EXPECT_NO_THROW(create()) << kind;
  }
  // Four kinds, each with one failed and one successful attempt, make 8 records.
  EXPECT_EQ(Records("create").size(), 8u);
}

TEST_F(Creation, AnUnregisteredProgIdIsError429) {
  Config("");
  ASSERT_EQ(CallEntry("DllUnregisterServer"), S_OK);
  // These checks do not stop the test on failure, so the registration below is still restored.
  for (const wchar_t* progId : kProgIds) EXPECT_FALSE(KeyExists(std::wstring(L"Software\\Classes\\") + progId));
  ComLanguageTexts texts;
  for (const auto& [kind, create] : Creations(texts)) EXPECT_EQ(Raised(create).number, err::kCannotCreate) << kind;
  // The tests that follow and the final unregistering need the keys back.
  ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
  // The same object that has just failed now works, so a failed creation is not remembered.
  EXPECT_NO_THROW(texts.LookupText("k"));
  EXPECT_EQ(Records("create").size(), 1u) << "nothing was created while unregistered";
}

TEST(Registration, PerUserRegistrationWritesAndRemovesOnlyCurrentUserKeys) {
  const std::wstring progKey = std::wstring(L"Software\\Classes\\") + win::kVariableServerProgId;
  // Keys already present for the current user would make the later checks meaningless, so the test
  // stops here if there are any.
  ASSERT_FALSE(KeyExists(progKey, HKEY_CURRENT_USER));
  ASSERT_EQ(CallInstall(TRUE, L"user"), S_OK);
  for (const wchar_t* progId : kProgIds)
    EXPECT_TRUE(KeyExists(std::wstring(L"Software\\Classes\\") + progId + L"\\CLSID", HKEY_CURRENT_USER));
  ASSERT_EQ(CallInstall(FALSE, L"user"), S_OK);
  for (const wchar_t* progId : kProgIds)
    EXPECT_FALSE(KeyExists(std::wstring(L"Software\\Classes\\") + progId, HKEY_CURRENT_USER));
  // Removing the user's keys must not touch those under HKEY_LOCAL_MACHINE, which the other tests
  // use.
  EXPECT_TRUE(KeyExists(progKey)) << "the machine's registration stays";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new Registration);
  // The environment has to be added before this call, which runs its SetUp before the first test
  // and its TearDown after the last. GoogleTest owns and deletes it.
  return RUN_ALL_TESTS();
}
