// The .ocx's class object as a client gets it from DllGetClassObject: it makes no aggregated control,
// whichever interface the outer object asks for, and leaves the outer object alone.
#include <windows.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include "schrittleiste.h"
#include "tests/win/com/win_paths.h"

namespace {

// An outer object that counts what the class object does with it.
class Outer : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    ++queries;
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++addRefs + 1; }
  ULONG STDMETHODCALLTYPE Release() override { return ++releases, 1; }
  int queries = 0, addRefs = 0, releases = 0;
};

class ClassFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ocx_ = LoadLibraryW(ovrelt::wintest::WinPath(OVRELT_OCX_PATH).c_str());
    ASSERT_NE(ocx_, nullptr);
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(ocx_, "DllGetClassObject")));
    ASSERT_NE(get, nullptr);
    ASSERT_HRESULT_SUCCEEDED(get(CLSID_Schrittleiste, IID_IClassFactory, reinterpret_cast<void**>(&factory_)));
  }
  void TearDown() override {
    if (factory_) factory_->Release();
    // The DLL stays loaded: COM may still hold it.
    CoUninitialize();
  }
  IClassFactory* factory_ = nullptr;
  HMODULE ocx_ = nullptr;
};

TEST_F(ClassFactory, RefusesAnOuterObjectWhateverInterfaceItAsksFor) {
  // {9d7c1b2e-5f43-4a8e-b6d1-0c2f3e4a5b6c}: an interface the control does not have.
  constexpr IID kUnknownInterface = {0x9d7c1b2e, 0x5f43, 0x4a8e, {0xb6, 0xd1, 0x0c, 0x2f, 0x3e, 0x4a, 0x5b, 0x6c}};
  const struct {
    const char* name;
    IID iid;
  } cases[] = {
      // The one interface an aggregating client may ask for, and so the one a careless factory lets through.
      {"IUnknown", IID_IUnknown},
      {"IDispatch", IID_IDispatch},
      {"_Schrittleiste", IID__Schrittleiste},
      {"IOleObject", IID_IOleObject},
      {"an interface the control lacks", kUnknownInterface},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outer outer;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory_->CreateInstance(&outer, c.iid, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outer.queries + outer.addRefs + outer.releases, 0) << "the outer object was used";
  }
}

}  // namespace
