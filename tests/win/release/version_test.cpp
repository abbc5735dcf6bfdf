// The release's one version, as Windows reads it from the .ocx: its version resource and its type library.
#include <windows.h>
#include <oaidl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovrelt_version.h"
#include "tests/win/com/win_paths.h"

namespace {

// Opens the built .ocx without registering it and compares the version data stored inside with the
// OVRELT_VERSION macros. The fixture loads the whole version resource into data_ before each
// resource test, and a failed assertion there skips the test body. The type library test needs no
// fixture and loads the file by itself.
const std::wstring kOcx = ovrelt::wintest::WinPath(OVRELT_OCX_PATH);

// Widens byte by byte with no code page, so the text must be plain ASCII.
std::wstring Widen(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

class VersionResource : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(kOcx.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in the .ocx";
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(kOcx.c_str(), 0, size, data_.data()));
  }
  std::wstring String(const wchar_t* name) {
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    // The marker makes a missing entry fail the comparison with a readable value.
    if (!VerQueryValueW(data_.data(), path.c_str(), &value, &length) || !value) return L"<missing>";
    return static_cast<const wchar_t*>(value);
  }
  std::vector<BYTE> data_;
};

TEST_F(VersionResource, FixedVersionsAreTheRelease) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // MAKELONG takes the low word first: release 2.3.4 gives ms 0x00020003 and ls 0x00040000, which
  // Windows shows as 2.3.4.0.
  const DWORD ms = MAKELONG(OVRELT_VERSION_MINOR, OVRELT_VERSION_MAJOR), ls = MAKELONG(0, OVRELT_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, ms);
  EXPECT_EQ(fixed->dwFileVersionLS, ls);
  EXPECT_EQ(fixed->dwProductVersionMS, ms);
  EXPECT_EQ(fixed->dwProductVersionLS, ls);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionResource, NamesTheProductAndItsVersion) {
  EXPECT_EQ(String(L"FileVersion"), Widen(OVRELT_VERSION));
  EXPECT_EQ(String(L"ProductVersion"), Widen(OVRELT_VERSION));
  EXPECT_EQ(String(L"ProductName"), L"OvreltSchrittleiste");
  EXPECT_EQ(String(L"OriginalFilename"), L"OvreltSchrittleiste.ocx");
  EXPECT_NE(String(L"FileDescription").find(L"step display"), std::wstring::npos);
  EXPECT_NE(String(L"LegalCopyright").find(L"OvreltSchrittleiste project"), std::wstring::npos);
}

// A type library version has no patch part, so a patch release leaves these two numbers unchanged.
TEST(TypeLibVersion, IsMajorAndMinorOfTheRelease) {
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLibEx(kOcx.c_str(), REGKIND_NONE, &lib), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->wMajorVerNum, OVRELT_VERSION_MAJOR);
  EXPECT_EQ(attr->wMinorVerNum, OVRELT_VERSION_MINOR);
  // The attributes belong to the library and go back to it before its own release.
  lib->ReleaseTLibAttr(attr);
  lib->Release();
}

}  // namespace
