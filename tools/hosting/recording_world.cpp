// The recording host objects' world: config.txt parsed, variables, failures, file area, record.txt.
#include "tools/hosting/recording_world.h"

#include <charconv>
#include <cstdlib>

#include "tools/hosting/text_lines.h"

namespace testhosts {

// ByName compares these strings with the `byname` lines of config.txt, case included, so changing
// one changes what the file must say.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::VariableServer:
      return "VariableServer";
    case Kind::PathResolver:
      return "PathResolver";
    case Kind::LanguageTexts:
      return "LanguageTexts";
    case Kind::ErrorReport:
      return "ErrorReport";
  }
  return "?";
}

// A negative number already is an HRESULT and passes unchanged. 1 to 65535 goes into the low word:
// 76 (0x4C) becomes 0x800A004C. Zero and anything larger have no such form and become E_FAIL.
HRESULT Failure::hresult() const {
  if (number < 0) return static_cast<HRESULT>(number);
  if (number > 0 && number <= 0xFFFF) return static_cast<HRESULT>(0x800A0000UL | static_cast<unsigned long>(number));
  return E_FAIL;
}

// '%' is escaped too, so a field that literally contains "%09" is written as "%2509" and doesn't
// come back as a TAB.
std::string Escape(const std::string& field) {
  std::string out;
  for (char c : field) {
    switch (c) {
      case '\t':
        out += "%09";
        break;
      case '\n':
        out += "%0A";
        break;
      case '\r':
        out += "%0D";
        break;
      case '%':
        out += "%25";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// One pass from left to right, so decoded text is never decoded again: "%2509" gives '%' and then
// the plain characters "09". A '%' that starts none of the four codes stays as it is.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    std::string code = field.compare(i, 1, "%") == 0 ? field.substr(i, 3) : std::string();
    char c = code == "%09" ? '\t' : code == "%0A" ? '\n' : code == "%0D" ? '\r' : code == "%25" ? '%' : 0;
    if (c) {
      out += c;
      // The loop's own ++i steps over the third character of the code.
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Splits at the raw TABs first and decodes each field afterwards, so a %09 inside a field doesn't
// split it. There is always at least one field, and a TAB at the end adds an empty one.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    out.push_back(Unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

bool SameText(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}

// to_chars ignores the locale and writes the shortest digits that read back as the same value, so
// records look alike on every machine.
template <class T>
std::string Number(T value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// A VARIANT_BOOL that is neither -1 nor 0 is shown as its number, so a caller passing 1 gets "1"
// and not "True".
std::string BoolText(VARIANT_BOOL b) {
  return b == VARIANT_TRUE ? "True" : b == VARIANT_FALSE ? "False" : Number(static_cast<int>(b));
}

// config.txt's value of a type; false when it does not parse.
bool MakeValue(const std::string& type, const std::string& text, VARIANT& out) {
  VariantInit(&out);
  char* end = nullptr;
  if (type == "Empty") return true;
  if (type == "Integer" || type == "Long") {
    long long n = std::strtoll(text.c_str(), &end, 10);
    // strtoll stops at the first character it can't use, so a leftover such as the "x" of "12x"
    // rejects the value.
    if (text.empty() || *end) return false;
    if (type == "Integer") {
      if (n < -32768 || n > 32767) return false;
      V_VT(&out) = VT_I2;
      V_I2(&out) = static_cast<SHORT>(n);
    } else {
      // strtoll clamps at the limits of long long on overflow, so a number far too long fails this
      // range check as well.
      if (n < INT32_MIN || n > INT32_MAX) return false;
      V_VT(&out) = VT_I4;
      V_I4(&out) = static_cast<LONG>(n);
    }
    return true;
  }
  if (type == "Single" || type == "Double") {
    double d = std::strtod(text.c_str(), &end);
    if (text.empty() || *end) return false;
    if (type == "Single") {
      V_VT(&out) = VT_R4;
      V_R4(&out) = static_cast<float>(d);
    } else {
      V_VT(&out) = VT_R8;
      V_R8(&out) = d;
    }
    return true;
  }
  if (type == "Boolean") {
    V_VT(&out) = VT_BOOL;
    if (SameText(text, "True") || text == "-1") V_BOOL(&out) = VARIANT_TRUE;
    else if (SameText(text, "False") || text == "0") V_BOOL(&out) = VARIANT_FALSE;
    else return false;
    return true;
  }
  if (type == "String") {
    std::wstring w = Widen(text);
    V_VT(&out) = VT_BSTR;
    // The BSTR belongs to `out` from here on; the caller has to clear it or hand it over.
    V_BSTR(&out) = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    return V_BSTR(&out) != nullptr;
  }
  return false;
}

std::string EnvFolder() {
  wchar_t buf[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableW(L"OVRELT_TEST_HOSTS", buf, static_cast<DWORD>(std::size(buf)));
  // Zero means unset or empty. When the buffer is too small the call returns the size it needs,
  // which is at least the buffer's size, so a cut-off path is never used.
  if (n == 0 || n >= std::size(buf)) return {};
  std::string s = Narrow(buf, n);
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

std::optional<std::string> ReadFileText(const std::wstring& path) {
  // Sharing read, write and delete lets another process keep the file open, rewrite it or replace
  // it meanwhile.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  CloseHandle(h);
  return text;
}

// A function-local static is built on first use, so the mutex exists even for a call made while
// other statics are still being initialized.
std::mutex& CurrentMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::pair<std::string, std::string> Describe(const VARIANT& in) {
  VARIANT v;
  VariantInit(&v);
  // VariantCopyInd follows by-reference variants, so a Long passed by reference is described as
  // "Long". If it can't copy, only the raw type number is reported.
  if (FAILED(VariantCopyInd(&v, const_cast<VARIANT*>(&in)))) return {"VT" + Number(static_cast<int>(V_VT(&in))), ""};
  std::pair<std::string, std::string> out;
  switch (V_VT(&v)) {
    case VT_EMPTY:
      out = {"Empty", ""};
      break;
    case VT_I2:
      out = {"Integer", Number(static_cast<int>(V_I2(&v)))};
      break;
    case VT_I4:
      out = {"Long", Number(static_cast<long>(V_I4(&v)))};
      break;
    case VT_R4:
      // Formatted as a float: widened to double first, 0.1 would come out with many more digits.
      out = {"Single", Number(V_R4(&v))};
      break;
    case VT_R8:
      out = {"Double", Number(V_R8(&v))};
      break;
    case VT_BOOL:
      out = {"Boolean", BoolText(V_BOOL(&v))};
      break;
    case VT_BSTR:
      out = {"String", Narrow(V_BSTR(&v))};
      break;
    default: {
      VARIANT t;
      VariantInit(&t);
      std::string text;
      // Types without a name here show their number and whatever text OLE can convert them to; the
      // text stays empty if it can't.
      if (SUCCEEDED(VariantChangeType(&t, &v, 0, VT_BSTR))) text = Narrow(V_BSTR(&t));
      VariantClear(&t);
      out = {"VT" + Number(static_cast<int>(V_VT(&v))), text};
    }
  }
  VariantClear(&v);
  return out;
}

// Unlike Describe, this keeps the by-reference layers visible. VT_BYREF | VT_R8 gives "R8&"; a
// by-reference variant holding a Double gives "VARIANT&", then '>' and the inner kind:
// "VARIANT&>R8".
std::string KindOf(const VARIANT& v) {
  auto base = [](VARTYPE t) -> std::string {
    switch (t & VT_TYPEMASK) {
      case VT_EMPTY:
        return "EMPTY";
      case VT_I2:
        return "I2";
      case VT_I4:
        return "I4";
      case VT_R4:
        return "R4";
      case VT_R8:
        return "R8";
      case VT_BOOL:
        return "BOOL";
      case VT_BSTR:
        return "BSTR";
      case VT_VARIANT:
        return "VARIANT";
      default:
        return "VT" + Number(static_cast<int>(t & VT_TYPEMASK));
    }
  };
  VARTYPE t = V_VT(&v);
  std::string s = base(t);
  if (t & VT_BYREF) {
    s += "&";
    if ((t & VT_TYPEMASK) == VT_VARIANT && V_VARIANTREF(&v)) {
      s += '>';
      s += KindOf(*V_VARIANTREF(&v));
    }
  }
  return s;
}

// The lock covers the comparison and the rebuild, so threads creating objects at once share one
// world. Objects holding the previous world's shared_ptr keep it alive after it is replaced.
std::shared_ptr<World> World::Current() {
  std::lock_guard<std::mutex> lock(CurrentMutex());
  static std::shared_ptr<World> current;
  static std::string lastFolder, lastText;
  std::string folder = EnvFolder();
  std::string text;
  if (!folder.empty()) text = ReadFileText(Widen(folder + "\\config.txt")).value_or("");
  if (!current || folder != lastFolder || text != lastText) {
    auto w = std::make_shared<World>();
    w->folder_ = Widen(folder);
    // Set before Load, so that a `root` line can override it.
    w->root_ = folder.empty() ? std::string() : folder + "\\files";
    w->Load(text);
    current = w;
    lastFolder = folder;
    lastText = text;
  }
  return current;
}

World::~World() {
  for (auto& [name, v] : variables_) VariantClear(&v);
}

void World::Load(const std::string& text) {
  for (const std::string& line : ovrelt::hosting::TextLines(text)) {
    if (line.empty() || line[0] == '#') continue;
    auto f = Fields(line);
    // Pads short lines so that f[1] to f[5] can be read without checks. It has to come before the
    // reference to f[0], since a resize may move the strings.
    f.resize(std::max<size_t>(f.size(), 7));
    const std::string& what = f[0];
    if (what == "var") {
      VARIANT v;
      if (MakeValue(f[2], f[3], v)) {
        // The map takes a bitwise copy of the VARIANT and with it the ownership, so `v` must not
        // be cleared here. For a repeated name the old value is freed first and the last line
        // wins.
        auto [it, fresh] = variables_.try_emplace(f[1], v);
        if (!fresh) {
          VariantClear(&it->second);
          it->second = v;
        }
      }
    } else if (what == "text") {
      texts_[f[1]] = f[2];
    } else if (what == "root") {
      root_ = f[1];
      while (!root_.empty() && (root_.back() == '\\' || root_.back() == '/')) root_.pop_back();
    } else if (what == "record") {
      recordFile_ = f[1] != "off";
    } else if (what == "byname") {
      byName_.push_back(f[1]);
    } else if (what == "reportsets") {
      reportSets_ = ReportSets{std::strtod(f[1].c_str(), nullptr), f[2], f[3]};
    } else if (what == "fail") {
      Scripted s;
      s.op = f[1];
      s.name = f[2];
      s.failure.number = std::strtol(f[3].c_str(), nullptr, 10);
      s.failure.description = f[4];
      // "*" gives -1, which Check never counts down; an empty field gives 1; "3" gives 3.
      s.count = f[5] == "*" ? -1 : f[5].empty() ? 1 : std::atoi(f[5].c_str());
      failures_.push_back(std::move(s));
    }
  }
}

bool World::ByName(Kind k) const {
  for (const auto& n : byName_)
    if (n == "*" || n == KindName(k)) return true;
  return false;
}

// The first matching entry that isn't used up wins, in file order. Two entries for the same call
// with counts 1 and 2 give the first failure once, the second twice, and then none.
std::optional<Failure> World::Check(const std::string& op, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& s : failures_) {
    if (s.op != op || s.count == 0) continue;
    // For ErrMessage `name` is the whole report text and the entry's name only has to be its end.
    // The length test comes first because the subtraction would wrap around for a shorter text.
    bool match = s.name.empty() || s.name == name ||
                 (op == "ErrMessage" && name.size() >= s.name.size() &&
                  name.compare(name.size() - s.name.size(), s.name.size(), s.name) == 0);
    if (!match) continue;
    if (s.count > 0) --s.count;
    return s.failure;
  }
  return std::nullopt;
}

std::optional<Failure> World::Read(const std::string& name, VARIANT* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = variables_.find(name);
  if (it == variables_.end()) return Failure{-2147220991, "Unknown variable '" + name + "'"};
  // VariantCopy clears the destination first, so `out` must be an initialized VARIANT.
  if (FAILED(VariantCopy(out, &it->second))) return Failure{7, "Out of memory"};
  return std::nullopt;
}

void World::Write(const std::string& name, const VARIANT& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  VARIANT copy;
  VariantInit(&copy);
  // Stores the value itself and not a reference into the caller's memory, which may be gone by the
  // next Read.
  if (FAILED(VariantCopyInd(&copy, const_cast<VARIANT*>(&value)))) return;
  auto [it, fresh] = variables_.try_emplace(name, copy);
  if (!fresh) {
    VariantClear(&it->second);
    it->second = copy;
  }
}

// Works on the text alone and never looks at the disk. "a/./b\c" becomes root\a\b\c. `full` is set
// only on success.
std::optional<Failure> World::Resolve(const std::string& relative, std::string& full) const {
  Failure refused{76, "Path not found: '" + relative + "' lies outside the file area"};
  if (relative.empty() || relative[0] == '\\' || relative[0] == '/' || relative.find(':') != std::string::npos)
    return refused;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find_first_of("\\/", start);
    if (end == std::string::npos) end = relative.size();
    std::string part = relative.substr(start, end - start);
    if (part == "..") {
      // Refused as soon as the path climbs above the root, even if it would come back: "a\..\..\b"
      // stops at the second "..".
      if (parts.empty()) return refused;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  // Paths such as "." or "a\.." name the root itself, which isn't accepted.
  if (parts.empty()) return refused;
  full = root_;
  for (const auto& p : parts) full += "\\" + p;
  return std::nullopt;
}

// Needs no lock: texts_ is filled only by Load, before Current hands the world out.
std::string World::Text(const std::string& key) const {
  // As the simulated world's language control: a key without a text shows
  // itself, so that the engineer sees which text is missing.
  auto it = texts_.find(key);
  return it == texts_.end() ? key : it->second;
}

std::string World::Outcome(const std::optional<Failure>& f) { return f ? "fail " + Number(f->number) : "ok"; }

namespace {
World::RecordListener& Listener() {
  static World::RecordListener listener;
  return listener;
}
}  // namespace

void World::SetRecordListener(RecordListener listener) { Listener() = std::move(listener); }

// Goes behind the entries already there, so a matching config.txt entry is used up first. It is
// lost when Current builds a new world.
void World::AddFailure(const std::string& op, const std::string& name, const Failure& failure, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  Scripted s;
  s.op = op;
  s.name = name;
  s.failure = failure;
  s.count = count;
  failures_.push_back(std::move(s));
}

void World::Record(const std::vector<std::string>& fields) {
  // Called before the mutex is taken, so a listener may call Check, Write or AddFailure; the mutex
  // isn't recursive.
  if (Listener()) Listener()(fields);
  if (folder_.empty() || !recordFile_) return;
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    line += Escape(fields[i]);
  }
  line += "\r\n";
  std::lock_guard<std::mutex> lock(mutex_);
  // Opened per line, in append mode: other processes may read or append between two calls.
  HANDLE h = CreateFileW((folder_ + L"\\record.txt").c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  // The line goes out in a single append with its line end, so lines from several writers don't
  // get mixed.
  WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(h);
}

}  // namespace testhosts
