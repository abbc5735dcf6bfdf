// The boundary between the host and the core: whatever kind of exception escapes the core in a member,
// the caller gets a failure status of its own (never S_OK, never a plain E_FAIL) and error information
// that describes it, through the dual interface and by name, and the control goes on working. The
// control is built in this process from the server's objects, with a probe that throws inside the
// boundary.
#include <windows.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "backends/com/boundary_probe.h"
#include "backends/com/class_factory.h"
#include "backends/com/server.h"
#include "tests/win/com/dual_members.h"
#include "tests/win/com/host_world.h"
#include "tests/win/com/stale_error_info.h"
#include "tools/hosting/dispatch_call.h"

namespace {

using namespace ovrelt::wintest;
using ovrelt::RuntimeError;

constexpr int kStep3OfMachine2 = 2003, kHandAndOk = 0x101;
constexpr HRESULT kUnknownVariable = static_cast<HRESULT>(0x80040201);

enum class Kind { kRunTimeNumber, kRunTimeStatus, kBadAlloc, kStdException, kOther };
Kind g_kind = Kind::kOther;

void Throw() {
  switch (g_kind) {
    case Kind::kRunTimeNumber:
      throw RuntimeError(1234, "Lesefehler", "OvreltTestHosts.VariableServer");
    case Kind::kRunTimeStatus:
      throw RuntimeError(kUnknownVariable, "Unknown variable", "OvreltTestHosts.VariableServer");
    case Kind::kBadAlloc:
      throw std::bad_alloc();
    case Kind::kStdException:
      throw std::logic_error("broken invariant");
    case Kind::kOther:
      throw 42;
  }
}

struct KindCase {
  const char* name;
  Kind kind;
  HRESULT status;
  std::wstring description;  // "@" stands for the member's name
  const wchar_t* source;
};
const KindCase kKinds[] = {
    {"a run-time error", Kind::kRunTimeNumber, static_cast<HRESULT>(0x800A04D2), L"Lesefehler",
     L"OvreltTestHosts.VariableServer"},
    {"a run-time error with a status", Kind::kRunTimeStatus, kUnknownVariable, L"Unknown variable",
     L"OvreltTestHosts.VariableServer"},
    {"out of memory", Kind::kBadAlloc, E_OUTOFMEMORY, L"Out of memory", L"OvreltSchrittleiste"},
    {"another std::exception", Kind::kStdException, E_UNEXPECTED, L"The control failed unexpectedly in @",
     L"OvreltSchrittleiste"},
    {"a non-standard exception", Kind::kOther, E_UNEXPECTED, L"The control failed unexpectedly in @",
     L"OvreltSchrittleiste"},
};

std::wstring Expand(std::wstring text, const char* member) {
  const size_t at = text.find(L'@');
  if (at != std::wstring::npos) text.replace(at, 1, std::wstring(member, member + strlen(member)));
  return text;
}

struct SeenError {
  std::wstring description, source;
};

SeenError ReadError() {
  SeenError seen;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return seen;
  BSTR text = nullptr;
  if (SUCCEEDED(info->GetDescription(&text)) && text) seen.description = text;
  SysFreeString(text);
  text = nullptr;
  if (SUCCEEDED(info->GetSource(&text)) && text) seen.source = text;
  SysFreeString(text);
  info->Release();
  return seen;
}

class Boundary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = new HostWorld("boundary");
    world_->TypicalLine(kStep3OfMachine2, kHandAndOk);
    // The type library is this program's own resource, as it is the server's.
    ovrelt::com::Server::SetModuleHandle(GetModuleHandleW(nullptr));
  }
  static void TearDownTestSuite() { delete world_; }
  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(OleInitialize(nullptr));
    IClassFactory* factory = nullptr;
    ASSERT_HRESULT_SUCCEEDED(ovrelt::com::GetControlClassObject(IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    const HRESULT hr = factory->CreateInstance(nullptr, IID__Schrittleiste, reinterpret_cast<void**>(&dual_));
    factory->Release();
    ASSERT_HRESULT_SUCCEEDED(hr);
  }
  void TearDown() override {
    if (dual_) dual_->Release();
    OleUninitialize();
  }

  _Schrittleiste* dual_ = nullptr;
  static HostWorld* world_;
};
HostWorld* Boundary::world_ = nullptr;

TEST_F(Boundary, EachKindOfEscapeThroughEachMemberOfTheDualInterface) {
  // start stays off: switched on, the first tick would run in the setter and the control would run on.
  DualArguments args;
  args.text = SysAllocString(L"1:Grenze");
  _Schrittleiste* d = dual_;
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    g_kind = k.kind;
    for (const DualMember& m : DualMembers(d, args)) {
      SCOPED_TRACE(m.name);
      HRESULT hr = S_OK;
      {
        ovrelt::com::boundary_probe::Scoped probe(Throw);
        hr = m.call();
      }
      EXPECT_EQ(hr, k.status);
      const SeenError seen = ReadError();
      EXPECT_EQ(seen.description, Expand(k.description, m.name));
      EXPECT_EQ(seen.source, k.source);
    }
  }
  SysFreeString(args.text);
  // Nothing escaped into the control's state: it still works.
  EXPECT_EQ(d->WerteLesen(), S_OK);
  VARIANT_BOOL off = VARIANT_FALSE;
  EXPECT_EQ(d->put_HandOkErlaubt(&off), S_OK);
}

// Memory running out, or anything else escaping, as a member begins and before the core is called (while it
// reads its arguments): the caller reads a description of that failure, never what an earlier call left.
TEST_F(Boundary, AnEscapeBeforeTheCoresCallIsDescribedToo) {
  const KindCase cases[] = {
      {"out of memory", Kind::kBadAlloc, E_OUTOFMEMORY, L"Out of memory", L"OvreltSchrittleiste"},
      {"another std::exception", Kind::kStdException, E_UNEXPECTED, L"The control failed unexpectedly in @",
       L"OvreltSchrittleiste"},
  };
  DualArguments args;
  args.text = SysAllocString(L"1:Grenze");
  _Schrittleiste* d = dual_;
  for (const KindCase& k : cases) {
    SCOPED_TRACE(k.name);
    g_kind = k.kind;
    for (const DualMember& m : DualMembers(d, args)) {
      SCOPED_TRACE(m.name);
      LeaveStaleErrorInfo();
      HRESULT hr = S_OK;
      {
        ovrelt::com::boundary_probe::Scoped probe(Throw, &ovrelt::com::boundary_probe::g_entering);
        hr = m.call();
      }
      EXPECT_EQ(hr, k.status);
      const SeenError seen = ReadError();
      EXPECT_EQ(seen.description, Expand(k.description, m.name));
      EXPECT_EQ(seen.source, k.source);
    }
  }
  SysFreeString(args.text);
  EXPECT_EQ(d->WerteLesen(), S_OK);
}

TEST_F(Boundary, EachKindOfEscapeByName) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    g_kind = k.kind;
    EXCEPINFO info{};
    HRESULT hr = S_OK;
    {
      ovrelt::com::boundary_probe::Scoped probe(Throw);
      hr = Method(dual_, kWerteLesen, nullptr, 0, &info);
    }
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, k.status);
    EXPECT_EQ(info.bstrDescription ? std::wstring(info.bstrDescription) : L"", Expand(k.description, "WerteLesen"));
    SysFreeString(info.bstrSource), SysFreeString(info.bstrDescription), SysFreeString(info.bstrHelpFile);
  }
  EXPECT_EQ(Method(dual_, kWerteLesen, nullptr, 0), S_OK);
}

}  // namespace
