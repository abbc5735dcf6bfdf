#include "tools/winhost/stand_ins.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "backends/portable/command_line.h"
#include "tools/scenario/trace_writer.h"
#include "tools/winhost/program_list.h"

namespace ovrelt::winhost {
namespace {

// A file that cannot be opened gives an empty string, so callers see missing and empty alike:
// PlaceStandIns takes it as a missing helper, ReadStandInLog as a log with no events.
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
  // Unescaping has to wait until the line is split, or a TAB inside a title would count as a
  // separator. Empty fields survive the split: two TABs in a row enclose one.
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
  auto numbers = [](const std::vector<Long>& messages) {
    std::string out;
    for (Long m : messages) out += (out.empty() ? "" : ",") + std::to_string(m);
    return out;
  };
  for (const auto& [token, p] : scenario.programs) {
    const std::filesystem::path name(portable::ProgramFile(token));
    // A plain name goes into the stand-ins' folder, a full path to that path; a relative folder (..\x.exe)
    // or a path from the drive's root would put a copy wherever it leads.
    if (!name.is_absolute() && (name.has_parent_path() || name.has_root_path())) {
      *error = "cannot place a stand-in for the program \"" + token +
               "\": name a program by its file name or by its full path";
      return false;
    }
    const std::filesystem::path target = name.is_absolute() ? name.lexically_normal() : folder / name;
    // A program of that name may be real (on a real machine, a full path may well be): never replace it. A
    // file of another size is no copy, however large it is.
    const bool exists = std::filesystem::exists(target, ec);
    if (exists) {
      std::error_code sizeError;
      const auto size = std::filesystem::is_regular_file(target, sizeError) ? std::filesystem::file_size(target, sizeError)
                                                                           : std::uintmax_t{0};
      if (sizeError || size != helperBytes.size() || ReadAll(target) != helperBytes) {
        *error = "will not replace " + target.string() + " with a stand-in: the file exists and is not one";
        return false;
      }
    }
    // A copy already there is the one wanted.
    if (!exists) {
      std::filesystem::create_directories(target.parent_path(), ec);
      std::filesystem::copy_file(helper, target, ec);
    }
    if (ec) {
      *error = "cannot place the stand-in " + target.string() + ": " + ec.message();
      return false;
    }
    list += EscapeField(token) + "\t" + EscapeField(p.title) + "\t" + std::to_string(p.appearsAfterMs) + "\t" +
            std::to_string(p.closeAfterMs) + "\t" + (p.ignoresClose ? "1" : "0") + "\t" + EscapeField(p.secondTitle) +
            "\t" + std::to_string(p.secondAfterMs) + "\t" + (p.minimized ? "1" : "0") + "\t" +
            numbers(p.closeMessages) + "\t" + numbers(p.endMessages) + "\t" + std::to_string(p.rect.left) + "\t" +
            std::to_string(p.rect.top) + "\t" + std::to_string(p.rect.right - p.rect.left) + "\t" +
            std::to_string(p.rect.bottom - p.rect.top) + "\n";
  }
  const std::filesystem::path file = folder / "programs.txt";
  if (!simtool::WriteWholeFile(file, list, error)) return false;
  const std::filesystem::path log = folder / "log.txt";
  std::filesystem::remove(log, ec);
  SetEnvironmentVariableW(L"OVRELT_DESKTOP_PROGRAMS", file.wstring().c_str());
  SetEnvironmentVariableW(L"OVRELT_DESKTOP_LOG", log.wstring().c_str());
  return true;
}

std::int64_t Microseconds() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? f.QuadPart : 1;
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Whole seconds and the remainder are scaled apart, because now * 1000000 would overflow 64 bits
  // after days of uptime. At 10,000,000 ticks a second, 123,456,789 ticks give 12,000,000 +
  // 345,678 = 12,345,678.
  return static_cast<std::int64_t>(now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency);
}

std::vector<TimedEvent> ReadStandInLog(const std::filesystem::path& folder, std::int64_t startUs,
                                       std::int64_t* keysReceived) {
  std::vector<TimedEvent> out;
  std::istringstream in(ReadAll(folder / "log.txt"));
  std::string line;
  if (keysReceived) *keysReceived = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto f = Fields(line);
    if (f.size() < 2) continue;
    const std::int64_t us = std::strtoll(f[0].c_str(), nullptr, 10) - startUs;
    const std::int64_t t = us / 1000;
    const std::string& kind = f[1];
    auto add = [&](const char* ev, nlohmann::json fields) { out.push_back({{t, ev, std::move(fields)}, us}); };
    // What was typed and started is the control's to tell (its watcher), as it sends it: a stand-in takes
    // a key from its queue after what the control did next, and never sees a start that failed.
    if (kind == "key") {
      if (keysReceived) ++*keysReceived;
      continue;
    }
    if (kind == "launch") continue;
    if ((kind == "opened" || kind == "closed") && f.size() >= 3) {
      add(kind == "opened" ? "windowOpened" : "windowClosed", {{"window", f[2]}});
    } else if (kind == "moved" && f.size() >= 9) {
      add("setWindowPos", {{"window", f[2]},
                           {"x", Number(f[3])},
                           {"y", Number(f[4])},
                           {"cx", Number(f[5])},
                           {"cy", Number(f[6])},
                           {"insertAfter", f[7]},
                           {"flags", Number(f[8])}});
    }
  }
  return out;
}

// `host` is taken in the order given and must already ascend in time; only the programs' events
// are sorted here. The sort is stable, so lines with equal microseconds keep their log order.
std::vector<sim::TraceEvent> Merge(const std::vector<TimedEvent>& host, const std::vector<TimedEvent>& desktop) {
  std::vector<TimedEvent> programs(desktop);
  std::stable_sort(programs.begin(), programs.end(),
                   [](const TimedEvent& a, const TimedEvent& b) { return a.us < b.us; });
  std::vector<sim::TraceEvent> all;
  all.reserve(host.size() + programs.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < host.size();) {
    // One poll: a tick and the reads right after it, or reads alone; anything else is a block of its own.
    std::size_t end = i + 1;
    if (host[i].event.ev == "tick" || host[i].event.ev == "read")
      while (end < host.size() && host[end].event.ev == "read") ++end;
    // The block's last read sets the limit. With a tick at 5,900 us (t 5) and its read at 6,100, a
    // program's line at 6,050 (t 6) goes before the tick, and its t is lowered to 5 so that times
    // do not run backwards.
    const std::int64_t last = host[end - 1].us;
    // A program sees a move while the control's call still runs (the system sends it), so a line at the
    // same microsecond as the control's next event came before it.
    for (; next < programs.size() && programs[next].us <= last; ++next) {
      all.push_back(programs[next].event);
      all.back().t = std::min(all.back().t, host[i].event.t);  // moved before the poll, never after it in time
    }
    for (; i < end; ++i) all.push_back(host[i].event);
  }
  // What happened after the host's last event follows with its own times; with no host events,
  // this is the whole result.
  for (; next < programs.size(); ++next) all.push_back(programs[next].event);
  return all;
}

}  // namespace ovrelt::winhost
