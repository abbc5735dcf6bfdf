// Nothing leaves the control: calls of every shape a client can get wrong, null pointers through the
// dual interface, host objects that are missing or fail, and a picture that cannot be loaded. Every call
// returns a status, ticks go on, and the test reaching its end shows that the process survived.
//
// The host objects live as long as the process, so the cases with scripted host failures each need a
// process of their own: ctest runs each of them alone (see CMakeLists.txt).
#include <windows.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "schrittleiste.h"
#include "tools/hosting/dispatch_call.h"
#include "tests/win/com/host_world.h"
#include "tests/win/com/message_box_watch.h"
#include "tools/hosting/container.h"

namespace {

using namespace ovrelt::wintest;
using Records = std::vector<std::vector<std::string>>;

constexpr wchar_t kProgId[] = L"OvreltSchrittleiste.Schrittleiste";
constexpr int kWidth = 1276, kHeight = 104;
constexpr int kStep3OfMachine2 = 2003, kHandAndOk = 0x101;
constexpr char kReportPrefix[] = "###U:### ###B:false### ###F:0###";
constexpr char kSchrittAm[] = "Ch1.T_zyk_linie<.mw_schritt_am>";
constexpr char kHandEin[] = "Ch1.T_zyk_linie<.mw_handein>";
const char* const kCyclic[] = {kSchrittAm, kHandEin, "Ch1.T_zyk_linie<.mw_schritt_customer>",
                               "Ch1.T_zyk_linie<.mw_funktion>", "Ch1.T_zyk_linie<.mw_handein2>"};

// Set once a control was made in this process: from then on the host objects exist.
bool g_hostObjectsMade = false;

struct Member {
  const char* name;
  DISPID id;
  bool propertyPut;
  VARTYPE type;  // of its one parameter; VT_EMPTY: none
};
const Member kMembers[] = {
    {"start", kStart, true, VT_BOOL},
    {"AktuelleMaschine", kAktuelleMaschine, true, VT_I2},
    {"BackColor", kBackColor, true, VT_I4},
    {"HandOkErlaubt", kHandOkErlaubt, true, VT_BOOL},
    {"WerteLesen", kWerteLesen, false, VT_EMPTY},
    {"SchrittTextAnzeigen", kSchrittTextAnzeigen, false, VT_BSTR},
    {"KopfzeileGedrueckt", kKopfzeileGedrueckt, true, VT_BOOL},
};

HRESULT Call(IDispatch* d, DISPID id, WORD flags, VARIANT* args, UINT count, bool named,
             EXCEPINFO* info = nullptr) {
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS p{args, named ? &put : nullptr, count, named ? 1u : 0u};
  return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, nullptr, info, nullptr);
}

// The member called the way it is meant to be, with one ordinary value.
HRESULT CallNormally(IDispatch* d, const Member& m, VARIANT& value, EXCEPINFO* info) {
  if (m.type == VT_EMPTY) return Call(d, m.id, DISPATCH_METHOD, nullptr, 0, false, info);
  return m.propertyPut ? Call(d, m.id, DISPATCH_PROPERTYPUT, &value, 1, true, info)
                       : Call(d, m.id, DISPATCH_METHOD, &value, 1, false, info);
}

VARIANT Text(const wchar_t* s) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = SysAllocString(s);
  return v;
}

// A value of the member's own type.
VARIANT GoodValue(const Member& m) {
  if (m.type == VT_BSTR) return Text(L"1:Robust");
  if (m.type == VT_BOOL) return Bool(m.id != kStart);  // start stays off: it would terminate otherwise
  return Int(m.id == kBackColor ? 0x00C0C0C0 : 2);
}

Records Since(const HostWorld& world, size_t from) {
  Records all = world.Records();
  return Records(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
}

size_t CountOf(const Records& records, const std::string& op, const std::string& name) {
  size_t n = 0;
  for (const auto& r : records) n += r.size() > 2 && r[0] == op && r[2] == name;
  return n;
}

// Reports whose text ends in `procedure`, with the outcome the error-report object recorded.
size_t ReportsOf(const Records& records, const std::string& procedure, const std::string& outcome) {
  size_t n = 0;
  for (const auto& r : records)
    n += r.size() > 5 && r[0] == "report" && r[1] == outcome && r[5] == kReportPrefix + procedure;
  return n;
}

void Dump(const HostWorld& world) {
  for (const auto& r : world.Records()) {
    std::string line;
    for (const auto& f : r) line += f + " | ";
    std::printf("%s\n", line.c_str());
  }
}

// The control in our container, as a panel application holds it.
class Sited {
 public:
  Sited() : container_(kWidth, kHeight) {
    g_hostObjectsMade = true;
    created_ = container_.Create(kProgId, RECT{0, 0, kWidth, kHeight});
    if (SUCCEEDED(created_)) control_ = container_.dispatch();
  }
  ~Sited() {
    if (control_) control_->Release();
    container_.Destroy();
  }
  HRESULT created() const { return created_; }
  IDispatch* control() const { return control_; }
  HWND window() const { return container_.window(); }

 private:
  TestContainer container_;
  HRESULT created_ = E_FAIL;
  IDispatch* control_ = nullptr;
};

class OleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_HRESULT_SUCCEEDED(OleInitialize(nullptr)); }
  void TearDown() override { OleUninitialize(); }
};

// ---- Calls of the wrong shape, in one process with the typical line's host objects.

class CallShapes : public OleTest {
 protected:
  static void SetUpTestSuite() {
    world_ = new HostWorld("call-shapes");
    world_->TypicalLine(kStep3OfMachine2, kHandAndOk);
  }
  static void TearDownTestSuite() { delete world_; }

  void SetUp() override {
    OleTest::SetUp();
    sited_ = new Sited;
    ASSERT_HRESULT_SUCCEEDED(sited_->created());
    ASSERT_NE(sited_->control(), nullptr);
    d_ = sited_->control();
  }
  void TearDown() override {
    // After all that, members still work: WerteLesen reads the line again.
    if (d_ && !HasFatalFailure()) {
      const size_t before = world_->Records().size();
      EXPECT_HRESULT_SUCCEEDED(Method(d_, kWerteLesen, nullptr, 0));
      VARIANT text = Text(L"2:Still here");
      EXPECT_HRESULT_SUCCEEDED(Method(d_, kSchrittTextAnzeigen, &text, 1));
      VariantClear(&text);
      const Records since = Since(*world_, before);
      for (const char* name : kCyclic) EXPECT_EQ(CountOf(since, "read", name), 1u) << name;
    }
    delete sited_;
    OleTest::TearDown();
  }

  static HostWorld* world_;
  Sited* sited_ = nullptr;
  IDispatch* d_ = nullptr;
};
HostWorld* CallShapes::world_ = nullptr;

TEST_F(CallShapes, WrongArgumentCountsAndCallKinds) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    const WORD kind = m.propertyPut ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD;
    VARIANT two[2] = {GoodValue(m), GoodValue(m)};
    if (m.type == VT_EMPTY) {
      EXPECT_EQ(Call(d_, m.id, kind, two, 1, false), DISP_E_BADPARAMCOUNT) << "one where none is taken";
    } else {
      EXPECT_EQ(Call(d_, m.id, kind, nullptr, 0, false), DISP_E_BADPARAMCOUNT) << "none where one is needed";
      EXPECT_EQ(Call(d_, m.id, kind, two, 2, m.propertyPut), DISP_E_BADPARAMCOUNT) << "two where one is needed";
      // Rejected before any argument is looked at.
      EXPECT_HRESULT_FAILED(Call(d_, m.id, kind, nullptr, 1, m.propertyPut)) << "no argument array";
    }
    if (m.propertyPut) {
      EXPECT_HRESULT_FAILED(Call(d_, m.id, DISPATCH_PROPERTYPUT, two, 1, false)) << "put without its named argument";
      EXPECT_EQ(Call(d_, m.id, DISPATCH_METHOD, two, 1, false), DISP_E_MEMBERNOTFOUND) << "a property called";
      EXPECT_EQ(Call(d_, m.id, DISPATCH_PROPERTYGET, nullptr, 0, false), DISP_E_MEMBERNOTFOUND) << "write-only";
    } else {
      EXPECT_EQ(Call(d_, m.id, DISPATCH_PROPERTYPUT, two, m.type == VT_EMPTY ? 0 : 1, true), DISP_E_MEMBERNOTFOUND)
          << "a method put as a property";
    }
    for (VARIANT& v : two) VariantClear(&v);
  }
}

TEST_F(CallShapes, ValuesThatDoNotConvertAndNullReferences) {
  IUnknown* object = nullptr;
  ASSERT_HRESULT_SUCCEEDED(d_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&object)));
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 3);
  ASSERT_NE(array, nullptr);

  for (const Member& m : kMembers) {
    if (m.type == VT_EMPTY) continue;
    SCOPED_TRACE(m.name);
    std::vector<std::pair<std::string, VARIANT>> bad;
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_UNKNOWN, V_UNKNOWN(&v) = object;
    bad.push_back({"an object", v});
    V_VT(&v) = VT_ARRAY | VT_I4, V_ARRAY(&v) = array;
    bad.push_back({"an array", v});
    if (m.type != VT_BSTR) {
      V_VT(&v) = VT_BSTR, V_BSTR(&v) = SysAllocString(L"abc");
      bad.push_back({"a text that is no number", v});
    }
    // By reference with no value behind the reference: of its own type and of another one.
    V_VT(&v) = static_cast<VARTYPE>(m.type | VT_BYREF), V_BYREF(&v) = nullptr;
    bad.push_back({"a null reference of its type", v});
    V_VT(&v) = static_cast<VARTYPE>((m.type == VT_I4 ? VT_I2 : VT_I4) | VT_BYREF), V_BYREF(&v) = nullptr;
    bad.push_back({"a null reference of another type", v});
    V_VT(&v) = VT_VARIANT | VT_BYREF, V_VARIANTREF(&v) = nullptr;
    bad.push_back({"a null reference to a variant", v});

    for (auto& [what, value] : bad) {
      SCOPED_TRACE(what);
      const WORD kind = m.propertyPut ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD;
      EXCEPINFO info{};
      EXPECT_HRESULT_FAILED(Call(d_, m.id, kind, &value, 1, m.propertyPut, &info));
      SysFreeString(info.bstrSource), SysFreeString(info.bstrDescription), SysFreeString(info.bstrHelpFile);
      // The way script clients pass their variables: a reference to a variant that holds the value.
      if ((V_VT(&value) & VT_BYREF) == 0) {
        VARIANT byRef;
        VariantInit(&byRef);
        V_VT(&byRef) = VT_VARIANT | VT_BYREF, V_VARIANTREF(&byRef) = &value;
        EXPECT_HRESULT_FAILED(Call(d_, m.id, kind, &byRef, 1, m.propertyPut)) << "in a variant by reference";
      }
    }
    for (auto& [what, value] : bad)
      if (V_VT(&value) == VT_BSTR) VariantClear(&value);
  }
  SafeArrayDestroy(array);
  object->Release();
}

TEST_F(CallShapes, UnknownMembersNamesAndInterfaces) {
  EXPECT_EQ(Call(d_, 0x60030099, DISPATCH_METHOD, nullptr, 0, false), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Call(d_, DISPID_VALUE, DISPATCH_PROPERTYGET, nullptr, 0, false), DISP_E_MEMBERNOTFOUND);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  const IID other = IID_IUnknown;
  EXPECT_HRESULT_FAILED(d_->Invoke(kWerteLesen, other, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr,
                                   nullptr, nullptr));

  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"Gibtsnicht")};
  DISPID id = 0;
  EXPECT_EQ(d_->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  LPOLESTR known[] = {const_cast<LPOLESTR>(L"schritttextanzeigen")};
  EXPECT_HRESULT_SUCCEEDED(d_->GetIDsOfNames(IID_NULL, known, 1, LOCALE_USER_DEFAULT, &id));
  EXPECT_EQ(id, kSchrittTextAnzeigen) << "names are found in any case";
  EXPECT_HRESULT_FAILED(d_->GetIDsOfNames(IID_NULL, known, 1, LOCALE_USER_DEFAULT, nullptr));
  EXPECT_HRESULT_FAILED(d_->GetIDsOfNames(IID_NULL, nullptr, 1, LOCALE_USER_DEFAULT, &id));
  EXPECT_EQ(d_->GetTypeInfoCount(nullptr), E_POINTER);
  EXPECT_EQ(d_->GetTypeInfo(0, LOCALE_USER_DEFAULT, nullptr), E_POINTER);
  ITypeInfo* info = nullptr;
  EXPECT_HRESULT_FAILED(d_->GetTypeInfo(1, LOCALE_USER_DEFAULT, &info));
  EXPECT_EQ(info, nullptr);
}

TEST_F(CallShapes, NullPointersThroughTheDualInterface) {
  IID iid;
  ASSERT_HRESULT_SUCCEEDED(IIDFromString(L"{22761B22-C306-4BA8-8457-91C0351B5598}", &iid));
  _Schrittleiste* dual = nullptr;
  ASSERT_HRESULT_SUCCEEDED(d_->QueryInterface(iid, reinterpret_cast<void**>(&dual)));
  ASSERT_NE(dual, nullptr);
  EXPECT_EQ(dual->put_start(nullptr), E_POINTER);
  EXPECT_EQ(dual->put_AktuelleMaschine(nullptr), E_POINTER);
  EXPECT_EQ(dual->put_BackColor(nullptr), E_POINTER);
  EXPECT_EQ(dual->put_HandOkErlaubt(nullptr), E_POINTER);
  EXPECT_EQ(dual->SchrittTextAnzeigen(nullptr), E_POINTER);
  EXPECT_EQ(dual->put_KopfzeileGedrueckt(nullptr), E_POINTER);
  EXPECT_EQ(dual->QueryInterface(iid, nullptr), E_POINTER);
  // A null string is the empty text, not a null pointer.
  BSTR empty = nullptr;
  EXPECT_EQ(dual->SchrittTextAnzeigen(&empty), S_OK);
  short machine = 2;
  EXPECT_EQ(dual->put_AktuelleMaschine(&machine), S_OK);
  dual->Release();
}

// A container may destroy its window, and the control's child window with it, before it deactivates the
// control: no handle of the gone window is handed out or used, and every member still works.
TEST_F(CallShapes, EveryMemberWorksAfterTheContainerDestroyedItsWindowFirst) {
  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_HRESULT_SUCCEEDED(d_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)));
  HWND before = nullptr;
  ASSERT_HRESULT_SUCCEEDED(inPlace->GetWindow(&before));
  ASSERT_TRUE(DestroyWindow(sited_->window()));
  ASSERT_FALSE(IsWindow(before));

  HWND now = nullptr;
  const HRESULT hr = inPlace->GetWindow(&now);
  EXPECT_TRUE(FAILED(hr) || IsWindow(now)) << "no handle of the gone window";
  for (const Member& m : kMembers) {
    if (m.id == kStart) continue;
    SCOPED_TRACE(m.name);
    VARIANT value = GoodValue(m);
    EXPECT_EQ(CallNormally(d_, m, value, nullptr), S_OK);
    VariantClear(&value);
  }
  RECT pos{0, 0, kWidth, kHeight};
  EXPECT_HRESULT_SUCCEEDED(inPlace->SetObjectRects(&pos, &pos));

  // The timer was the window's; started again, the control refreshes on its ticks.
  EXPECT_HRESULT_SUCCEEDED(Put(d_, kStart, Bool(true)));
  size_t mark = world_->Records().size();
  PumpFor(1300);
  EXPECT_GE(CountOf(Since(*world_, mark), "read", kSchrittAm), 2u) << "ticks after the window went";

  // The container's teardown, late: deactivation leaves the control a window of its own, hidden.
  EXPECT_HRESULT_SUCCEEDED(inPlace->InPlaceDeactivate());
  ASSERT_HRESULT_SUCCEEDED(inPlace->GetWindow(&now));
  EXPECT_TRUE(IsWindow(now));
  EXPECT_FALSE(IsWindowVisible(now));
  mark = world_->Records().size();
  PumpFor(700);
  EXPECT_GE(CountOf(Since(*world_, mark), "read", kSchrittAm), 1u) << "ticks after the deactivation";
  inPlace->Release();
}

// ---- Host objects missing or failing: each case in a process of its own.

struct HostCase {
  const char* name;
  std::vector<std::vector<std::string>> config;  // added to the typical line
  // Records that every tick makes, as (op, name).
  std::vector<std::pair<std::string, std::string>> everyTick;
  // A procedure that reports on every tick, and how the error-report object recorded that; none: "".
  const char* reportingEachTick;
  const char* reportOutcome;
  // A procedure that reported at least once since the control was created; none: "".
  const char* reportedOnce;
  HRESULT kopfzeile;  // what KopfzeileGedrueckt returns: the one member that hands its failure on
};

void PrintTo(const HostCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> Fail(const std::string& op, const std::string& name, const std::string& number,
                              const std::string& description) {
  return {"fail", op, name, number, description, "*"};
}

const auto kHandEinFails = Fail("ReadVariable", kHandEin, "13", "Type mismatch");

const HostCase kHostCases[] = {
    {"VariableServerMissing",
     {Fail("Create", "VariableServer", "429", "ActiveX component can't create object")},
     {{"create", "VariableServer"}},
     "WerteLesen", "ok", "UserControl_Initialize", S_OK},
    {"ReadsFail",
     {Fail("ReadVariable", "", "13", "Type mismatch")},
     {{"read", kSchrittAm}, {"read", kHandEin}},
     "WerteLesen", "ok", "HoleAufloesung", S_OK},
    {"ErrorReportMissing",
     {Fail("Create", "ErrorReport", "429", "ActiveX component can't create object"), kHandEinFails},
     {{"read", kSchrittAm}, {"create", "ErrorReport"}},
     "", "", "", S_OK},
    {"ReportCallFails",
     {Fail("ErrMessage", "", "5", "Invalid procedure call or argument"), kHandEinFails},
     {{"read", kSchrittAm}},
     "WerteLesen", "fail 5", "", S_OK},
    {"LookupFails",
     {Fail("LookupText", "", "5", "Invalid procedure call or argument")},
     {{"read", kSchrittAm}},
     "", "", "SchritteAnzeigen", DISP_E_EXCEPTION},
};

class HostFailure : public OleTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostFailure, MembersAndTicksReturnOrReport) {
  if (g_hostObjectsMade) GTEST_SKIP() << "needs a process of its own; ctest runs it as robustness_" << GetParam().name;
  const HostCase& c = GetParam();
  HostWorld world(std::string("host-") + c.name);
  world.TypicalLine(kStep3OfMachine2, kHandAndOk);
  for (const auto& line : c.config) world.Config(line);
  MessageBoxWatch boxes;
  {
    Sited sited;
    ASSERT_HRESULT_SUCCEEDED(sited.created());
    IDispatch* d = sited.control();
    ASSERT_NE(d, nullptr);

    EXPECT_HRESULT_SUCCEEDED(Put(d, kStart, Bool(true)));
    for (const Member& m : kMembers) {
      if (m.id == kStart) continue;
      SCOPED_TRACE(m.name);
      EXCEPINFO info{};
      VARIANT value = GoodValue(m);
      const HRESULT hr = CallNormally(d, m, value, &info);
      VariantClear(&value);
      EXPECT_EQ(hr, m.id == kKopfzeileGedrueckt ? c.kopfzeile : S_OK);
      if (hr == DISP_E_EXCEPTION) {
        EXPECT_NE(info.bstrDescription, nullptr) << "the failure is described";
        EXPECT_HRESULT_FAILED(info.scode);
      }
      SysFreeString(info.bstrSource), SysFreeString(info.bstrDescription), SysFreeString(info.bstrHelpFile);
    }

    // The timer keeps re-arming: every stretch of pumping brings more ticks.
    PumpFor(700);
    size_t mark = world.Records().size();
    for (int stretch = 0; stretch < 2; ++stretch) {
      PumpFor(1100);
      const Records since = Since(world, mark);
      mark += since.size();
      for (const auto& [op, name] : c.everyTick) EXPECT_GE(CountOf(since, op, name), 1u) << op << " " << name;
      if (*c.reportingEachTick) {
        EXPECT_GE(ReportsOf(since, c.reportingEachTick, c.reportOutcome), 1u) << c.reportingEachTick;
      }
    }
    if (*c.reportedOnce) {
      EXPECT_GE(ReportsOf(world.Records(), c.reportedOnce, "ok"), 1u) << c.reportedOnce;
    }
    EXPECT_HRESULT_SUCCEEDED(Put(d, kStart, Bool(false)));
  }
  EXPECT_TRUE(boxes.seen().empty()) << boxes.seen().front().text;
  if (HasFailure()) Dump(world);
}

INSTANTIATE_TEST_SUITE_P(Each, HostFailure, ::testing::ValuesIn(kHostCases),
                         [](const ::testing::TestParamInfo<HostCase>& i) { return std::string(i.param.name); });

// ---- A picture that cannot be loaded: the operator is told, and the control goes on.

bool CopyTree(const std::string& from, const std::string& to, const std::string& leaveOut) {
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((from + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string source = from + "\\" + name, target = to + "\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ok = CopyTree(source, target, leaveOut) && ok;
    else if (lstrcmpiA(source.c_str(), leaveOut.c_str()) != 0)
      ok = CopyFileA(source.c_str(), target.c_str(), FALSE) && ok;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return ok;
}

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(folder + "\\" + name);
      else
        DeleteFileA((folder + "\\" + name).c_str());
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  RemoveDirectoryA(folder.c_str());
}

class PictureMessage : public OleTest {};

TEST_F(PictureMessage, MissingPictureIsNamedInTheMessageAndTheControlGoesOn) {
  if (g_hostObjectsMade) GTEST_SKIP() << "needs a process of its own; ctest runs it as robustness_picture_message";
  HostWorld world("picture-message");
  const std::string area = world.folder() + "\\area";
  const std::string source = SourcePath("examples/line");
  ASSERT_TRUE(CopyTree(source, area, source + "\\Standard\\OK_1280.gif"));
  world.TypicalLine(kStep3OfMachine2, kHandAndOk);
  world.Config({"root", area});  // the later root line is the one that counts
  const std::string missing = area + "\\Standard\\OK_1280.gif";

  MessageBoxWatch boxes;
  {
    // Before any container puts it in place, the message holds the host's active window all the same.
    TestContainer host(kWidth, kHeight);
    SetForegroundWindow(host.window());
    SetActiveWindow(host.window());
    ASSERT_EQ(GetActiveWindow(), host.window());
    CLSID clsid;
    ASSERT_HRESULT_SUCCEEDED(CLSIDFromProgID(kProgId, &clsid));
    IDispatch* unsited = nullptr;
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&unsited)));
    g_hostObjectsMade = true;
    EXPECT_HRESULT_SUCCEEDED(Put(unsited, kStart, Bool(true)));
    const auto seen = boxes.seen();
    ASSERT_EQ(seen.size(), 1u) << "the message was shown and answered while the control waited in it";
    EXPECT_EQ(seen[0].text, "Picture '" + missing + "' can not be loaded !");
    EXPECT_EQ(seen[0].owner, host.window()) << "owned by the host's window";
    EXPECT_FALSE(seen[0].ownerEnabled) << "the host's window took no input while the message was up";
    EXPECT_TRUE(IsWindowEnabled(host.window())) << "and takes it again after";
    EXPECT_HRESULT_SUCCEEDED(Put(unsited, kStart, Bool(false)));
    unsited->Release();
  }
  {
    Sited sited;
    ASSERT_HRESULT_SUCCEEDED(sited.created());
    IDispatch* d = sited.control();
    const size_t before = world.Records().size();
    // The first tick runs inside the setter and waits in the message until it is answered.
    EXPECT_HRESULT_SUCCEEDED(Put(d, kStart, Bool(true)));
    const auto seen = boxes.seen();
    ASSERT_EQ(seen.size(), 2u) << "the message was shown and answered while the control waited in it";
    EXPECT_EQ(seen[1].text, "Picture '" + missing + "' can not be loaded !");
    EXPECT_EQ(seen[1].owner, sited.window()) << "owned by the top-level window the control sits in";
    EXPECT_FALSE(seen[1].ownerEnabled) << "the host's window took no input while the message was up";
    EXPECT_TRUE(IsWindowEnabled(sited.window()));
    EXPECT_EQ(CountOf(Since(world, before), "resolve", "Standard\\OK_1280.gif"), 2u) << "resolved again for the message";

    const size_t mark = world.Records().size();
    PumpFor(1300);
    EXPECT_GE(CountOf(Since(world, mark), "read", kSchrittAm), 2u) << "ticks go on reading";
    EXPECT_EQ(boxes.seen().size(), 2u) << "the key's picture is not loaded again while its face stays";
    EXPECT_HRESULT_SUCCEEDED(Put(d, kStart, Bool(false)));
  }
  if (HasFailure()) Dump(world);
  RemoveTree(area);
}

}  // namespace
