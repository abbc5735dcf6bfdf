// The recording host objects served from winhost's own process with the scenario's world.
#include "tools/winhost/served_hosts.h"

#include <cstring>
#include <system_error>
#include <utility>
#include <variant>

#include "tools/scenario/trace_writer.h"

#include "tools/hosting/com_object.h"
#include "tools/hosting/recording_classes.h"
#include "tools/hosting/recording_hosts.h"
#include "tools/hosting/recording_world.h"
#include "tools/winhost/recorder.h"

namespace ovrelt::winhost {
namespace {

// config.txt's type and text of a value.
std::pair<std::string, std::string> ConfigValue(const Variant& v) {
  VARIANT var = ToVariant(v);
  auto out = testhosts::Describe(var);
  VariantClear(&var);
  return out;
}

std::string Line(const std::vector<std::string>& fields) {
  std::string s;
  for (size_t i = 0; i < fields.size(); ++i) s += (i ? "\t" : "") + testhosts::Escape(fields[i]);
  return s + "\n";
}

}  // namespace

// Lives as long as the program.
class ServedHosts::Factory final : public hosting::ComObject<hosting::Lifetime::kProgram, IClassFactory> {
 public:
  explicit Factory(testhosts::Kind kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (out) *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return testhosts::CreateHostObject(kind_, riid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  testhosts::Kind kind_;
};

VARIANT ToVariant(const Variant& v) {
  VARIANT out;
  VariantInit(&out);
  if (auto* i = std::get_if<Integer>(&v)) {
    V_VT(&out) = VT_I2;
    V_I2(&out) = *i;
  } else if (auto* l = std::get_if<Long>(&v)) {
    V_VT(&out) = VT_I4;
    V_I4(&out) = *l;
  } else if (auto* s = std::get_if<Single>(&v)) {
    V_VT(&out) = VT_R4;
    V_R4(&out) = *s;
  } else if (auto* d = std::get_if<double>(&v)) {
    V_VT(&out) = VT_R8;
    V_R8(&out) = *d;
  } else if (auto* b = std::get_if<bool>(&v)) {
    V_VT(&out) = VT_BOOL;
    V_BOOL(&out) = *b ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (auto* t = std::get_if<std::string>(&v)) {
    V_VT(&out) = VT_BSTR;
    std::wstring w = testhosts::Widen(*t);
    V_BSTR(&out) = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  }
  return out;
}

ServedHosts::ServedHosts() = default;

ServedHosts::~ServedHosts() {
  for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
  testhosts::World::SetRecordListener(nullptr);
}

bool ServedHosts::WriteWorld(const simtool::Scenario& scenario, const simtool::LanguageTexts& texts,
                             const std::string& areaFull, const std::filesystem::path& folder, std::ostream& err) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    err << "schrittleiste-winhost: cannot create the output folder " << folder.parent_path().string() << ": "
        << ec.message() << "\n";
    return false;
  }
  std::string config = Line({"root", areaFull});
  for (const auto& [name, value] : scenario.variables) {
    auto [type, text] = ConfigValue(value);
    config += Line({"var", name, type, text});
  }
  auto allTexts = texts.texts;
  for (const auto& [key, text] : scenario.texts) allTexts[key] = text;
  for (const auto& [key, text] : allTexts) config += Line({"text", key, text});
  std::string error;
  const std::filesystem::path hosts = std::filesystem::absolute(folder);
  std::filesystem::remove(hosts / "record.txt", ec);
  if (!simtool::WriteWholeFile(hosts / "config.txt", config, &error)) {
    err << "schrittleiste-winhost: " << error << "\n";
    return false;
  }
  SetEnvironmentVariableW(L"OVRELT_TEST_HOSTS", hosts.wstring().c_str());
  testhosts::World::SetRecordListener(OnRecord);
  return true;
}

bool ServedHosts::Serve(std::ostream& err) {
  for (const auto& c : testhosts::kClasses) {
    // The ProgID must lead to our class; the test host DLL's registration writes the same.
    CLSID found;
    if (FAILED(CLSIDFromProgID(c.progId, &found)) || found != c.clsid) {
      std::wstring key = std::wstring(L"Software\\Classes\\") + c.progId + L"\\CLSID";
      if (RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, c.clsidText,
                          static_cast<DWORD>((std::wcslen(c.clsidText) + 1) * sizeof(wchar_t))) != ERROR_SUCCESS) {
        err << "schrittleiste-winhost: cannot register " << Utf8(c.progId) << "\n";
        return false;
      }
    }
    factories_.push_back(std::make_unique<Factory>(c.kind));
    DWORD cookie = 0;
    HRESULT hr =
        CoRegisterClassObject(c.clsid, factories_.back().get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    if (FAILED(hr)) {
      err << "schrittleiste-winhost: cannot serve " << Utf8(c.progId) << "\n";
      return false;
    }
    cookies_.push_back(cookie);
  }
  return true;
}

}  // namespace ovrelt::winhost
