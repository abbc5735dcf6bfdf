#pragma once
// The world the recording host objects serve: read from the folder that OVRELT_TEST_HOSTS names, shared by
// every object of the process, and written back as one record line per call.
//
// Folder layout
//   config.txt   what the objects do (below); read at every object creation. The world is rebuilt when
//                the folder or the file's text changed since the last creation, else kept (writes and
//                used-up failures persist across objects of one process).
//   record.txt   appended by every call, one line each, flushed at once (readable from other processes).
//   files\       the default file-area root of ResolvePath.
// Without OVRELT_TEST_HOSTS the world is empty and nothing is recorded.
//
// Both files: UTF-8, one entry per line (record.txt ends lines with CR LF), fields separated by TAB; in a
// field %09 %0A %0D and %25 stand for TAB, LF, CR and '%' (decode %25 last); backslashes are literal.
// config.txt ignores empty lines and lines starting with '#'.
//
// config.txt lines
//   var         <name> <type> <value>     type: Empty Integer Long Single Double Boolean String
//                                         (Boolean value True/False or -1/0)
//   text        <key> <text>              LookupText; an unknown key gives the
//   key itself root        <folder>                  ResolvePath root (default
//   <config folder>\files) record      off                       record.txt is
//   not written (a listener still sees every call) byname      <kind> the
//   object offers IDispatch only; kind or * reportsets  <number> <description>
//   <source>
//                                         ErrMessage writes these into its
//                                         by-reference arguments
//   fail        <op> <name> <number> <description> [<count>]
//       op: ReadVariable WriteVariable ResolvePath ChangePicture LookupText
//       ErrMessage CloseMe Create name: the variable, relative name, picture or
//       key; for Create the kind; for ErrMessage the end of the report text
//       (the procedure name); empty = any. number: a run-time error number
//       (1..65535, raised as 0x800A0000 | number) or a negative HRESULT; the
//       error's source is the object's ProgID (backends/portable/host_names.h).
//       count: calls that fail (default 1), * = all. Counts are used up across
//       the objects of one process, until config.txt changes.
//   kinds: VariableServer PathResolver LanguageTexts ErrorReport
//
// record.txt lines: <op> <outcome> <fields...>; outcome is "ok" or "fail <number>"
//   create         <outcome> <kind>
//   read           <outcome> <name> <type> <value> <via> [<description>]
//                  type/value as in config.txt (empty on failure); a failure
//                  adds its description
//   write          <outcome> <name> <type> <value> <result> <via>  result: the
//   scratch value passed in resolve        <outcome> <relative> <full> <via>
//   changePicture  <outcome> <name> <via>
//   lookup         <outcome> <key> <text> <via>
//   report         <outcome> <number> <description> <source> <text> <first> <kinds>
//                  values as passed in; first True/False; kinds of the five arguments, comma-separated
//                  (R8&, BSTR&, BSTR, BOOL, VARIANT&>R8 for a variant by reference holding R8, ...)
//   closeMe        <outcome>
//   via: "vtable" (our interface) or "dispatch" (called by name through IDispatch).
// An unknown variable fails with -2147220991; a name that leaves the file area fails with 76.
#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backends/win32/com_support.h"

namespace testhosts {

enum class Kind { VariableServer, PathResolver, LanguageTexts, ErrorReport };
const char* KindName(Kind k);

// A failure with the number and description a scripted entry gives.
struct Failure {
  long number = 0;
  std::string description;
  HRESULT hresult() const;
};

// UTF-8 and UTF-16 as the control converts them.
using ovrelt::win::Widen;
inline std::string Narrow(const wchar_t* w, size_t n) { return ovrelt::win::Narrow(w, static_cast<int>(n)); }
inline std::string Narrow(BSTR b) { return ovrelt::win::FromBstr(b); }
std::string Escape(const std::string& field);

// The type name and text of a value, as config.txt and record.txt write them.
std::pair<std::string, std::string> Describe(const VARIANT& v);
// The kind of one argument as passed: "R8&", "BSTR", "VARIANT&>BSTR", ...
std::string KindOf(const VARIANT& v);

class World {
 public:
  // The process's world for the current folder and config.txt.
  static std::shared_ptr<World> Current();

  bool ByName(Kind k) const;
  // The scripted failure for this call, used up by one.
  std::optional<Failure> Check(const std::string& op, const std::string& name);

  std::optional<Failure> Read(const std::string& name, VARIANT* out);  // unknown names fail
  void Write(const std::string& name, const VARIANT& value);
  std::optional<Failure> Resolve(const std::string& relative, std::string& full) const;
  std::string Text(const std::string& key) const;
  // What ErrMessage writes back into its by-reference arguments, when configured.
  struct ReportSets {
    double number;
    std::string description, source;
  };
  const std::optional<ReportSets>& reportSets() const { return reportSets_; }

  // Appends one record line of fields (escaped here).
  void Record(const std::vector<std::string>& fields);
  // A failure scripted while the world runs, as a `fail` line of config.txt would (count < 0: every call).
  void AddFailure(const std::string& op, const std::string& name, const Failure& failure, int count);

  // A program that serves these objects itself sees every record as it is made, folder or not.
  using RecordListener = std::function<void(const std::vector<std::string>& fields)>;
  static void SetRecordListener(RecordListener listener);
  static std::string Outcome(const std::optional<Failure>& f);

  ~World();

 private:
  struct Scripted {
    std::string op, name;
    Failure failure;
    int count = 1;  // < 0: every call
  };
  void Load(const std::string& text);

  std::wstring folder_;
  std::string root_;
  std::mutex mutex_;
  std::map<std::string, VARIANT> variables_;
  std::map<std::string, std::string> texts_;
  std::vector<Scripted> failures_;
  std::vector<std::string> byName_;
  std::optional<ReportSets> reportSets_;
  bool recordFile_ = true;
};

}  // namespace testhosts
