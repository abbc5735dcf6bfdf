// The test host objects' folder (see host_world.h).
#include "tests/win/com/host_world.h"

#include <objbase.h>
#include <oleauto.h>

#include <fstream>
#include <sstream>

namespace ovrelt::wintest {
namespace {

// Works on one field after Records has split the line, so a decoded tab cannot split it again.
// Only %09, %0A, %0D and %25 are decoded; another sequence such as %41 stays as written.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Two characters must follow the percent sign; a cut-off "%0" at the end is copied literally.
    if (s[i] == '%' && i + 2 < s.size()) {
      const std::string code = s.substr(i + 1, 2);
      const char c = code == "09" ? '\t' : code == "0A" ? '\n' : code == "0D" ? '\r' : code == "25" ? '%' : 0;
      if (c) {
        out += c;
        // With the loop's own step this passes the whole sequence, so "%2509" becomes the text
        // "%09" and not a tab.
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

std::string SourcePath(const std::string& relative) {
  std::string p = "Z:";
  for (char c : std::string(OVRELT_SOURCE_DIR) + "/" + relative) p += c == '/' ? '\\' : c;
  return p;
}

HostWorld::HostWorld(const std::string& name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // GetTempPathA ends its result with a backslash, so none is added; the process id keeps parallel
  // runs apart.
  folder_ = std::string(temp) + "ovrelt-" + name + "-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder_.c_str(), nullptr);
  // Config appends and Records reads the whole file, so leftovers in a reused folder would mix
  // into this test.
  DeleteFileA((folder_ + "\\config.txt").c_str());
  DeleteFileA((folder_ + "\\record.txt").c_str());
  SetEnvironmentVariableA("OVRELT_TEST_HOSTS", folder_.c_str());
}

HostWorld::~HostWorld() {
  DeleteFileA((folder_ + "\\config.txt").c_str());
  DeleteFileA((folder_ + "\\record.txt").c_str());
  // Succeeds only on an empty folder: a test that puts more in it has to remove that before the
  // world goes.
  RemoveDirectoryA(folder_.c_str());
}

void HostWorld::Config(const std::vector<std::string>& fields) {
  // Opened and closed on each call, so the line is in the file on return. Fields are written
  // unescaped: a tab or line break inside one would split it.
  std::ofstream out(folder_ + "\\config.txt", std::ios::app | std::ios::binary);
  for (size_t i = 0; i < fields.size(); ++i) out << (i ? "\t" : "") << fields[i];
  out << "\n";
}

void HostWorld::TypicalLine(int stepCode, int handWord) {
  Config({"var", "parameter<.maschinenanzahl>", "Integer", "3"});
  for (int m = 1; m <= 3; ++m)
    Config({"var", "parameter<.maschinenbez_" + std::to_string(m) + ">", "String", "M" + std::to_string(m)});
  Config({"var", "parameter<.aufloesung>", "Integer", "1280"});
  Config({"var", "Ch-1.param_client<.arabisch>", "Boolean", "False"});
  Config({"var", "Ch1.T_zyk_linie<.mw_schritt_am>", "Integer", std::to_string(stepCode)});
  Config({"var", "Ch1.T_zyk_linie<.mw_handein>", "Integer", std::to_string(handWord)});
  Config({"var", "Ch1.T_zyk_linie<.mw_schritt_customer>", "Integer", "0"});
  Config({"var", "Ch1.T_zyk_linie<.mw_funktion>", "Integer", "0"});
  Config({"var", "Ch1.T_zyk_linie<.mw_handein2>", "Integer", "0"});
  for (int m = 1; m <= 3; ++m) {
    const std::string b = "M" + std::to_string(m);
    // For m = 2 the name is Ch1.M2_T_zyk_allge<.mM2_mw_visubits>.
    Config({"var", "Ch1." + b + "_T_zyk_allge<.m" + b + "_mw_visubits>", "Integer", "17"});
  }
  Config({"text", "@MaterialChange.M2.3", "Change the die and confirm with OK"});
  Config({"root", SourcePath("examples/line")});
}

// COM must be initialized on the calling thread; a failure at any step gives false.
bool HostWorld::SetInteger(const std::string& name, short value) {
  CLSID clsid;
  IDispatch* server = nullptr;
  if (FAILED(CLSIDFromProgID(L"OvreltSchrittleiste.VariableServer", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&server))))
    return false;
  LPOLESTR method = const_cast<LPOLESTR>(L"WriteVariable");
  DISPID id = 0;
  bool ok = SUCCEEDED(server->GetIDsOfNames(IID_NULL, &method, 1, LOCALE_USER_DEFAULT, &id));
  if (ok) {
    // Widens char by char, which is right for ASCII names only.
    std::wstring wide(name.begin(), name.end());
    // Backs the by-reference argument, so it must outlive Invoke; its value afterwards is ignored.
    short scratch = 0;
    VARIANT args[3];
    for (VARIANT& a : args) VariantInit(&a);
    V_VT(&args[0]) = VT_I2 | VT_BYREF;  // arguments last first
    V_I2REF(&args[0]) = &scratch;
    V_VT(&args[1]) = VT_I2;
    V_I2(&args[1]) = value;
    V_VT(&args[2]) = VT_BSTR;
    V_BSTR(&args[2]) = SysAllocString(wide.c_str());
    DISPPARAMS p{args, nullptr, 3, 0};
    ok = SUCCEEDED(server->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr));
    // Only the name owns memory; the other two hold a plain number and a pointer to a local.
    VariantClear(&args[2]);
  }
  server->Release();
  return ok;
}

// Rereads the file from its start on each call, so a caller can keep the size as a mark and later
// look only at what follows. No file yet gives an empty result.
std::vector<std::vector<std::string>> HostWorld::Records() const {
  std::ifstream in(folder_ + "\\record.txt", std::ios::binary);
  std::vector<std::vector<std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::stringstream ss(line);
    // Empty fields between tabs are kept, but one after a final tab is dropped.
    std::string f;
    while (std::getline(ss, f, '\t')) fields.push_back(Unescape(f));
    out.push_back(fields);
  }
  return out;
}

std::vector<std::vector<std::string>> HostWorld::Records(const std::string& op, const std::string& name) const {
  std::vector<std::vector<std::string>> out;
  for (auto& r : Records())
    if (r.size() > 2 && r[0] == op && r[2] == name) out.push_back(r);
  return out;
}

}  // namespace ovrelt::wintest
