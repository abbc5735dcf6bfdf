// Error information for callers of the dual interface: a failing member returns
// the error's own status, and the caller reads its description and source as
// early-bound hosts do (ISupportErrorInfo, then GetErrorInfo).
#include <gtest/gtest.h>
#include <ocidl.h>
#include <windows.h>

#include <functional>
#include <string>

#include "schrittleiste.h"
#include "tests/win/com/dual_members.h"
#include "tests/win/com/host_world.h"
#include "tests/win/com/stale_error_info.h"
#include "tools/hosting/dispatch_call.h"

namespace {

using namespace ovrelt::wintest;

// _Schrittleiste, the dual interface.
const IID kDual = {0x22761b22, 0xc306, 0x4ba8, {0x84, 0x57, 0x91, 0xc0, 0x35, 0x1b, 0x55, 0x98}};
constexpr wchar_t kProgId[] = L"OvreltSchrittleiste.Schrittleiste";
constexpr int kStep3OfMachine2 = 2003, kStep3OfMachine6 = 6003, kHandAndOk = 0x101;
constexpr char kSchrittAm[] = "Ch1.T_zyk_linie<.mw_schritt_am>";
// The classic run-time error n as a status.
constexpr HRESULT RunTime(unsigned n) { return static_cast<HRESULT>(0x800A0000u | n); }

struct SeenError {
  bool supported = false;  // ISupportErrorInfo answered for the interface
  std::wstring description, source;
  GUID guid{};
};

// What a host that calls through the dual interface reads after a failure.
SeenError ReadError(IUnknown *object) {
  SeenError seen;
  ISupportErrorInfo *support = nullptr;
  if (FAILED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void **>(&support)))) return seen;
  seen.supported = support->InterfaceSupportsErrorInfo(kDual) == S_OK;
  support->Release();
  IErrorInfo *info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return seen;
  BSTR text = nullptr;
  if (SUCCEEDED(info->GetDescription(&text)) && text) seen.description = text;
  SysFreeString(text);
  text = nullptr;
  if (SUCCEEDED(info->GetSource(&text)) && text) seen.source = text;
  SysFreeString(text);
  info->GetGUID(&seen.guid);
  info->Release();
  return seen;
}

class ErrorInfo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = new HostWorld("error-info");
    world_->TypicalLine(kStep3OfMachine2, kHandAndOk);
    // The text of machine 2's step cannot be looked up (the refresh reports it;
    // KopfzeileGedrueckt hands it on).
    world_->Config({"fail", "LookupText", "@MaterialChange.M2.3", "5555", "Kein Text", "*"});
  }
  static void TearDownTestSuite() { delete world_; }
  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(OleInitialize(nullptr));
    CLSID clsid;
    ASSERT_HRESULT_SUCCEEDED(CLSIDFromProgID(kProgId, &clsid));
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kDual, reinterpret_cast<void **>(&dual_)));
  }
  void TearDown() override {
    if (dual_) dual_->Release();
    OleUninitialize();
  }
  _Schrittleiste *dual_ = nullptr;
  static HostWorld *world_;
};
HostWorld *ErrorInfo::world_ = nullptr;

TEST_F(ErrorInfo, TheDispatchInterfacesSupportErrorInformation) {
  ISupportErrorInfo *support = nullptr;
  ASSERT_HRESULT_SUCCEEDED(dual_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void **>(&support)));
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(kDual), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IOleObject), S_FALSE);
  // One object: the ladder leads back to the same identity.
  IUnknown *a = nullptr, *b = nullptr;
  ASSERT_HRESULT_SUCCEEDED(support->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&a)));
  ASSERT_HRESULT_SUCCEEDED(dual_->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&b)));
  EXPECT_EQ(a, b);
  a->Release(), b->Release();
  support->Release();
}

// KopfzeileGedrueckt hands its failure to its caller: the error's own number,
// description and source.
TEST_F(ErrorInfo, AFailingKopfzeileGedruecktGivesTheErrorItself) {
  struct Case {
    const char *what;
    short step;
    HRESULT status;
    const wchar_t *description, *source;
  } cases[] = {
      {"machine 6 has no designation", kStep3OfMachine6, RunTime(9), L"Subscript out of range", L"OvreltSchrittleiste"},
      {"the text look-up fails", kStep3OfMachine2, RunTime(5555), L"Kein Text", L"OvreltSchrittleiste.LanguageTexts"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(world_->SetInteger(kSchrittAm, c.step));
    ASSERT_EQ(dual_->WerteLesen(), S_OK);
    VARIANT_BOOL pressed = VARIANT_TRUE;
    EXPECT_EQ(dual_->put_KopfzeileGedrueckt(&pressed), c.status);
    const SeenError seen = ReadError(dual_);
    EXPECT_TRUE(seen.supported);
    EXPECT_EQ(seen.description, c.description);
    EXPECT_EQ(seen.source, c.source);
    EXPECT_TRUE(IsEqualGUID(seen.guid, kDual));
  }
}

// After the container closed the control every member fails, and says why.
TEST_F(ErrorInfo, EveryMemberOfAClosedControlSaysSo) {
  IOleObject *ole = nullptr;
  ASSERT_HRESULT_SUCCEEDED(dual_->QueryInterface(IID_IOleObject, reinterpret_cast<void **>(&ole)));
  ASSERT_HRESULT_SUCCEEDED(ole->Close(OLECLOSE_NOSAVE));
  ole->Release();
  DualArguments args;
  args.start = VARIANT_TRUE;
  args.text = SysAllocString(L"1:closed");
  _Schrittleiste *d = dual_;
  for (const DualMember &m : DualMembers(d, args)) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(m.call(), E_UNEXPECTED);
    const SeenError seen = ReadError(d);
    EXPECT_EQ(seen.description, L"The control is closed");
    EXPECT_EQ(seen.source, L"OvreltSchrittleiste");
  }
  SysFreeString(args.text);
}

// A null pointer fails each member as it comes in, before the core is called: the caller still reads a
// description of that failure, never what an earlier call left.
TEST_F(ErrorInfo, ANullPointerIsDescribedAsItself) {
  _Schrittleiste *d = dual_;
  IDispatch *dispatch = dual_;
  struct Case {
    const char *name;
    std::function<HRESULT()> call;
  } cases[] = {
      {"start", [d] { return d->put_start(nullptr); }},
      {"AktuelleMaschine", [d] { return d->put_AktuelleMaschine(nullptr); }},
      {"BackColor", [d] { return d->put_BackColor(nullptr); }},
      {"HandOkErlaubt", [d] { return d->put_HandOkErlaubt(nullptr); }},
      {"SchrittTextAnzeigen", [d] { return d->SchrittTextAnzeigen(nullptr); }},
      {"KopfzeileGedrueckt", [d] { return d->put_KopfzeileGedrueckt(nullptr); }},
      {"GetTypeInfoCount", [dispatch] { return dispatch->GetTypeInfoCount(nullptr); }},
      {"GetTypeInfo", [dispatch] { return dispatch->GetTypeInfo(0, 0, nullptr); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LeaveStaleErrorInfo();
    EXPECT_EQ(c.call(), E_POINTER);
    const SeenError seen = ReadError(d);
    EXPECT_EQ(seen.description, L"Invalid pointer");
    EXPECT_EQ(seen.source, L"OvreltSchrittleiste");
  }
}

// IDispatch's refusals of a call's shape: the status is all a caller reads, not an earlier description.
TEST_F(ErrorInfo, ARefusedCallByNameLeavesNoEarlierDescription) {
  IDispatch *dispatch = dual_;
  VARIANT extra = Int(1);
  struct Case {
    const char *what;
    std::function<HRESULT()> call;
    HRESULT status;
  } cases[] = {
      {"an unknown name",
       [dispatch] {
         LPOLESTR names[] = {const_cast<LPOLESTR>(L"NoSuchMember")};
         DISPID id = 0;
         return dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
       },
       DISP_E_UNKNOWNNAME},
      {"a second type information",
       [dispatch] {
         ITypeInfo *info = nullptr;
         return dispatch->GetTypeInfo(1, 0, &info);
       },
       DISP_E_BADINDEX},
      {"an argument too many", [dispatch, &extra] { return Method(dispatch, kWerteLesen, &extra, 1); },
       DISP_E_BADPARAMCOUNT},
      {"an unknown member", [dispatch] { return Method(dispatch, 12345, nullptr, 0); }, DISP_E_MEMBERNOTFOUND},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LeaveStaleErrorInfo();
    EXPECT_EQ(c.call(), c.status);
    IErrorInfo *info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    if (info) info->Release();
  }
}

}  // namespace
