// The type library embedded in the .ocx, read back as a client reads it.
#include <windows.h>
#include <oaidl.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/win/com/win_paths.h"

namespace {

// Loads the control's type library without registering it and compares it with the tables below,
// so that a change in names, ids, kinds, flags or member order shows up as a failed test. The
// fixture opens the library before each test and releases it afterwards; its lookup finds a type
// by name and kind and hands the caller a reference to release. From there the tests follow
// references: from the dispatch form to its function table, and from the class to the interfaces
// it lists. Descriptions and attributes go back to the type info that gave them.
struct ExpectedMember {
  const wchar_t* name;
  MEMBERID id;
  INVOKEKIND kind;
  VARTYPE parameter;  // VT_EMPTY: none
  const wchar_t* parameterName;
};

// The dispatch interface in the order of its function table.
const std::vector<ExpectedMember> kMembers = {
    {L"start", 0x68030003, INVOKE_PROPERTYPUT, VT_BOOL, nullptr},
    {L"AktuelleMaschine", 0x68030002, INVOKE_PROPERTYPUT, VT_I2, nullptr},
    {L"BackColor", 0x68030001, INVOKE_PROPERTYPUT, VT_I4, nullptr},
    {L"HandOkErlaubt", 0x68030000, INVOKE_PROPERTYPUT, VT_BOOL, nullptr},
    {L"WerteLesen", 0x60030007, INVOKE_FUNC, VT_EMPTY, nullptr},
    {L"SchrittTextAnzeigen", 0x6003000B, INVOKE_FUNC, VT_BSTR, L"TextStr"},
    {L"KopfzeileGedrueckt", 0x6803000C, INVOKE_PROPERTYPUT, VT_BOOL, nullptr},
};

// The library's types with their kinds and the flags each must carry.
struct ExpectedType {
  const wchar_t* name;
  TYPEKIND kind;
  // The least the type must carry; further flags are accepted.
  WORD flags;
};
const ExpectedType kTypes[] = {
    {L"_Schrittleiste", TKIND_DISPATCH, TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL},
    {L"__Schrittleiste", TKIND_DISPATCH, TYPEFLAG_FHIDDEN},
    {L"Schrittleiste", TKIND_COCLASS, TYPEFLAG_FCONTROL | TYPEFLAG_FCANCREATE},
};

// A dual interface's function table.
constexpr WORD kVtableFlags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION;

// What a dispinterface lists through its base.
const std::set<std::wstring> kDispatchMembers = {L"QueryInterface", L"AddRef",        L"Release", L"GetTypeInfoCount",
                                                 L"GetTypeInfo",    L"GetIDsOfNames", L"Invoke"};

// With MEMBERID_NIL the result is the type's own name, otherwise the member's. A failed call or a
// missing name gives an empty string. The BSTR belongs to the caller and is freed here;
// SysFreeString accepts null.
std::wstring NameOf(ITypeInfo* info, MEMBERID id) {
  BSTR name = nullptr;
  std::wstring out;
  if (SUCCEEDED(info->GetDocumentation(id, &name, nullptr, nullptr, nullptr)) && name) out = name;
  SysFreeString(name);
  return out;
}

class TypeLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // REGKIND_NONE loads the library without writing to the registry.
    ASSERT_HRESULT_SUCCEEDED(LoadTypeLibEx(ovrelt::wintest::WinPath(OVRELT_OCX_PATH).c_str(), REGKIND_NONE, &lib));
  }
  // Also runs when the load in SetUp failed, hence the test for null.
  void TearDown() override {
    if (lib) lib->Release();
  }
  // Returns a reference the caller must release, or null when nothing fits. The name must match in
  // case and the kind must match too.
  ITypeInfo* Info(const wchar_t* name, TYPEKIND kind) {
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
      TYPEKIND k;
      ITypeInfo* info = nullptr;
      // The type info is fetched last, so skipping an entry here leaves no reference behind.
      if (FAILED(lib->GetTypeInfoType(i, &k)) || FAILED(lib->GetTypeInfo(i, &info))) continue;
      if (k == kind && NameOf(info, MEMBERID_NIL) == name) return info;
      info->Release();
    }
    return nullptr;
  }
  ITypeLib* lib = nullptr;
};

TEST_F(TypeLibTest, LibraryHoldsTheClassItsInterfaceAndTheEventSource) {
  BSTR name = nullptr;
  // Index -1 asks for the documentation of the library itself, not of one of its types.
  ASSERT_HRESULT_SUCCEEDED(lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr));
  EXPECT_STREQ(name, L"OvreltSchrittleiste");
  SysFreeString(name);
  // Compared for equality, so a type added to the library fails here even if the three expected
  // ones are intact.
  EXPECT_EQ(lib->GetTypeInfoCount(), std::size(kTypes));
}

TEST_F(TypeLibTest, EachTypeHasItsKindAndFlags) {
  for (const ExpectedType& t : kTypes) {
    SCOPED_TRACE(testing::Message() << "type " << (&t - kTypes));
    ITypeInfo* info = Info(t.name, t.kind);
    ASSERT_NE(info, nullptr);
    TYPEATTR* attr = nullptr;
    ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attr));
    // Masking lets extra flags pass: hidden and dual make 0x50, so 0x1050 is accepted and 0x10 is
    // not.
    EXPECT_EQ(attr->wTypeFlags & t.flags, t.flags);
    info->ReleaseTypeAttr(attr);
    info->Release();
  }
}

TEST_F(TypeLibTest, DispatchInterfaceIsHiddenDualWithTheMembersInOrder) {
  // A dual interface is listed as its dispatch form; its function table is the referenced interface.
  ITypeInfo* dispatch = Info(L"_Schrittleiste", TKIND_DISPATCH);
  ASSERT_NE(dispatch, nullptr);
  TYPEATTR* attr = nullptr;
  HREFTYPE vtable = 0;
  // Index -1 asks for the other half of a dual interface; the call fails if the interface is not
  // dual.
  ASSERT_HRESULT_SUCCEEDED(dispatch->GetRefTypeOfImplType(-1, &vtable));
  ITypeInfo* info = nullptr;
  ASSERT_HRESULT_SUCCEEDED(dispatch->GetRefTypeInfo(vtable, &info));
  // The function table's type info holds its own reference, so the dispatch form can go now.
  dispatch->Release();
  ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attr));
  EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
  EXPECT_EQ(attr->wTypeFlags & kVtableFlags, kVtableFlags);
  // Must stop the test on a mismatch, because the loop uses the same index for kMembers.
  ASSERT_EQ(attr->cFuncs, kMembers.size());
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_HRESULT_SUCCEEDED(info->GetFuncDesc(i, &f));
    const ExpectedMember& m = kMembers[i];
    SCOPED_TRACE(testing::Message() << "member " << i);
    EXPECT_EQ(NameOf(info, f->memid), m.name);
    EXPECT_EQ(f->memid, m.id);
    EXPECT_EQ(f->invkind, m.kind);
    // Function table entries are pure virtual; the dispatch form would describe them as
    // FUNC_DISPATCH.
    EXPECT_EQ(f->funckind, FUNC_PUREVIRTUAL);
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_HRESULT);
    if (m.parameter == VT_EMPTY) {
      EXPECT_EQ(f->cParams, 0);
    } else {
      ASSERT_EQ(f->cParams, 1);
      const ELEMDESC& p = f->lprgelemdescParam[0];
      // The pointed-to type may be read through lptdesc only once the type is known to be VT_PTR.
      ASSERT_EQ(p.tdesc.vt, VT_PTR) << "by reference";
      EXPECT_EQ(p.tdesc.lptdesc->vt, m.parameter);
      EXPECT_EQ(p.paramdesc.wParamFlags & (PARAMFLAG_FIN | PARAMFLAG_FOUT), PARAMFLAG_FIN | PARAMFLAG_FOUT);
      // Rows without a parameter name leave the name unchecked.
      if (m.parameterName) {
        BSTR names[2] = {};
        UINT got = 0;
        ASSERT_HRESULT_SUCCEEDED(info->GetNames(f->memid, names, 2, &got));
        // The member's own name comes first and the parameter's second, so two names are needed
        // before names[1] is compared.
        ASSERT_EQ(got, 2u);
        EXPECT_STREQ(names[1], m.parameterName);
        SysFreeString(names[0]);
        SysFreeString(names[1]);
      }
    }
    info->ReleaseFuncDesc(f);
  }
  info->ReleaseTypeAttr(attr);
  info->Release();
}

TEST_F(TypeLibTest, EventSourceIsAnEmptyDispinterface) {
  ITypeInfo* info = Info(L"__Schrittleiste", TKIND_DISPATCH);
  ASSERT_NE(info, nullptr);
  TYPEATTR* attr = nullptr;
  ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attr));
  // A dispinterface lists the seven IDispatch members only through its base, never its own.
  EXPECT_EQ(attr->cVars, 0);
  // Counts functions by name, so it does not matter how many of the IDispatch members are listed,
  // or in what order.
  UINT own = 0;
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_HRESULT_SUCCEEDED(info->GetFuncDesc(i, &f));
    if (!kDispatchMembers.count(NameOf(info, f->memid))) ++own;
    info->ReleaseFuncDesc(f);
  }
  EXPECT_EQ(own, 0u);
  info->ReleaseTypeAttr(attr);
  info->Release();
}

TEST_F(TypeLibTest, ClassIsAControlWithTheInterfaceAndTheSourceAsDefaults) {
  ITypeInfo* info = Info(L"Schrittleiste", TKIND_COCLASS);
  ASSERT_NE(info, nullptr);
  TYPEATTR* attr = nullptr;
  ASSERT_HRESULT_SUCCEEDED(info->GetTypeAttr(&attr));
  ASSERT_EQ(attr->cImplTypes, 2);
  // With two entries, both flags end up true only if one is a source and the other is not.
  bool sawInterface = false, sawSource = false;
  for (UINT i = 0; i < attr->cImplTypes; ++i) {
    INT flags = 0;
    HREFTYPE ref = 0;
    ITypeInfo* impl = nullptr;
    ASSERT_HRESULT_SUCCEEDED(info->GetImplTypeFlags(i, &flags));
    ASSERT_HRESULT_SUCCEEDED(info->GetRefTypeOfImplType(i, &ref));
    ASSERT_HRESULT_SUCCEEDED(info->GetRefTypeInfo(ref, &impl));
    const std::wstring name = NameOf(impl, MEMBERID_NIL);
    EXPECT_TRUE(flags & IMPLTYPEFLAG_FDEFAULT) << "implemented type " << i;
    // The source flag decides which name is expected, so the order of the two entries is free.
    if (flags & IMPLTYPEFLAG_FSOURCE) {
      EXPECT_EQ(name, L"__Schrittleiste");
      sawSource = true;
    } else {
      EXPECT_EQ(name, L"_Schrittleiste");
      sawInterface = true;
    }
    impl->Release();
  }
  EXPECT_TRUE(sawInterface && sawSource);
  info->ReleaseTypeAttr(attr);
  info->Release();
}

}  // namespace
