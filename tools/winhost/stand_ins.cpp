#include "tools/winhost/stand_ins.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/sim/trace_writer.h"
#include "tools/winhost/program_list.h"

namespace ovrelt::winhost {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t')
      out.emplace_back();
    else
      out.back() += c;
  }
  for (auto& f : out) f = UnescapeField(f);
  return out;
}

long Number(const std::string& s) { return std::strtol(s.c_str(), nullptr, 10); }

}  // namespace

bool PlaceStandIns(const simtool::Scenario& scenario, const std::filesystem::path& helper,
                   const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string helperBytes = ReadAll(helper);
  if (helperBytes.empty()) {
    *error = "the desktop helper is missing: " + helper.string();
    return false;
  }
  std::string list;
  for (const auto& [token, p] : scenario.programs) {
    std::filesystem::path name(token);
    std::filesystem::path target = name.has_parent_path() ? name : folder / name;
    // A program of that name may be real (on a real machine, a full path may well be): never replace it.
    if (std::filesystem::exists(target, ec) && ReadAll(target) != helperBytes) {
      *error = "will not replace " + target.string() + " with a stand-in: the file exists and is not one";
      return false;
    }
    std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::copy_file(helper, target, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      *error = "cannot place the stand-in " + target.string() + ": " + ec.message();
      return false;
    }
    list += EscapeField(token) + "\t" + EscapeField(p.title) + "\t" + std::to_string(p.appearsAfterMs) + "\t" +
            std::to_string(p.closeAfterMs) + "\t" + (p.ignoresClose ? "1" : "0") + "\t" + EscapeField(p.secondTitle) +
            "\t" + std::to_string(p.secondAfterMs) + "\n";
  }
  const std::filesystem::path file = folder / "programs.txt";
  if (!simtool::WriteWholeFile(file, list, error)) return false;
  const std::filesystem::path log = folder / "log.txt";
  std::filesystem::remove(log, ec);
  SetEnvironmentVariableW(L"OVRELT_DESKTOP_PROGRAMS", file.wstring().c_str());
  SetEnvironmentVariableW(L"OVRELT_DESKTOP_LOG", log.wstring().c_str());
  return true;
}

std::vector<sim::TraceEvent> ReadStandInLog(const std::filesystem::path& folder, std::uint64_t start) {
  std::vector<sim::TraceEvent> out;
  std::istringstream in(ReadAll(folder / "log.txt"));
  std::string line;
  bool inKeys = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto f = Fields(line);
    if (f.size() < 2) continue;
    const std::int64_t t =
        static_cast<std::int64_t>(std::strtoull(f[0].c_str(), nullptr, 10)) - static_cast<std::int64_t>(start);
    const std::string& kind = f[1];
    if (kind == "key") {
      if (inKeys) {
        out.back().fields["count"] = out.back().fields["count"].get<int>() + 1;
      } else {
        out.push_back({t, "keys", {{"count", 1}}});
      }
      inKeys = true;
      continue;
    }
    inKeys = false;
    if (kind == "launch" && f.size() >= 8) {
      const long flags = Number(f[3]);
      out.push_back({t, "launch",
                     {{"cmdline", f[2]},
                      {"posMode", (flags & STARTF_USESIZE) ? 2 : (flags & STARTF_USEPOSITION) ? 1 : 0},
                      {"x", Number(f[4])},
                      {"y", Number(f[5])},
                      {"width", Number(f[6])},
                      {"height", Number(f[7])},
                      {"ok", true}}});
    } else if (kind == "moved" && f.size() >= 9) {
      out.push_back({t, "setWindowPos",
                     {{"window", f[2]},
                      {"x", Number(f[3])},
                      {"y", Number(f[4])},
                      {"cx", Number(f[5])},
                      {"cy", Number(f[6])},
                      {"insertAfter", f[7]},
                      {"flags", Number(f[8])}}});
    } else if (kind == "posted" && f.size() >= 4) {
      out.push_back({t, "postMessage", {{"window", f[2]}, {"msg", Number(f[3])}}});
    }
  }
  return out;
}

std::vector<sim::TraceEvent> Merge(std::vector<sim::TraceEvent> host, const std::vector<sim::TraceEvent>& desktop) {
  // A program sees a move while the control's call is still running (the system sends it): within one
  // millisecond, what the control went on to do (its status) came after.
  std::vector<sim::TraceEvent> all(desktop.begin(), desktop.end());
  all.insert(all.end(), host.begin(), host.end());
  std::stable_sort(all.begin(), all.end(), [](const sim::TraceEvent& a, const sim::TraceEvent& b) { return a.t < b.t; });
  return all;
}

}  // namespace ovrelt::winhost
