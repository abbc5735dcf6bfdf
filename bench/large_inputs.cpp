// Writes the large generated inputs that scripts/bench plays through schrittleiste-sim, so that the bounds
// of time and memory are measured on the tool as a user runs it. Nothing of it is kept in the repository.
//   large_inputs DIR
// DIR/day.json          24 hours of virtual time on the example line: every 10 s a random valid step of
//                       M1..M3, hand word and acknowledgement word; no snapshots
// DIR/busy-day.json     the same with a change every 2-8 s
// DIR/operator-day.json a change every 2-6 s, each offering the OK key pressed by the operator before the next
// DIR/variables.json    a scenario with 160,000 variables
// DIR/long-text.json    SchrittTextAnzeigen with a text of 16,000 words
// DIR/sections/         a file area whose definitions file has 10,000 sections (for check)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

constexpr long long kDay = 24LL * 3600 * 1000;
constexpr int kChangeEvery = 10000;                   // the day of the goals
constexpr int kBusyGapMin = 2000, kBusyGapMax = 8000;  // a busier one
constexpr int kOperatorGapMin = 2000, kOperatorGapMax = 6000;
// The operator presses OK from this long after the change until this long before the next one.
constexpr int kPressAfter = 600, kPressBefore = 100;
constexpr int kOkOffered = 0x100;
constexpr int kVariables = 160000;
constexpr int kWords = 16000;
constexpr int kSections = 10000;

ordered_json LineVariables() {
  ordered_json v = ordered_json::object();
  v["parameter<.maschinenanzahl>"] = 3;
  for (int m = 1; m <= 3; ++m) v["parameter<.maschinenbez_" + std::to_string(m) + ">"] = "M" + std::to_string(m);
  v["parameter<.aufloesung>"] = 1280;
  v["Ch-1.param_client<.arabisch>"] = false;
  for (const char* member : {"mw_schritt_am", "mw_handein", "mw_schritt_customer", "mw_funktion", "mw_handein2"})
    v[std::string("Ch1.T_zyk_linie<.") + member + ">"] = 0;
  for (int m = 1; m <= 3; ++m) v["Ch1.M" + std::to_string(m) + "_T_zyk_allge<.mM" + std::to_string(m) + "_mw_visubits>"] = 0;
  return v;
}

ordered_json Scenario(const ordered_json& variables, long long until) {
  ordered_json s;
  s["fileArea"] = OVRELT_EXAMPLE_LINE;
  s["language"] = "en";
  s["screen"] = {{"widthPixels", 1280}, {"heightPixels", 1024}, {"twipsPerPixel", 15}};
  s["variables"] = variables;
  s["until"] = until;
  s["events"] = ordered_json::array();
  s["events"].push_back({{"at", 0}, {"set", {{"HandOkErlaubt", true}, {"start", true}}}});
  return s;
}

void Write(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// A day of random line values, each change `gapMin` to `gapMax` ms after the one before. With `presses`
// the step is never acknowledged yet, and the operator presses OK on every step that offers it.
void Day(const fs::path& file, int gapMin, int gapMax, bool presses = false) {
  ordered_json s = Scenario(LineVariables(), kDay);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> gap(gapMin, gapMax), machine(1, 3), step(0, 9), hand(0, 3), ack(0, 1);
  for (long long at = 200, next = 0; at < kDay; at = next) {
    const int m = machine(random);
    const std::string ackName = "Ch1.M" + std::to_string(m) + "_T_zyk_allge<.mM" + std::to_string(m) + "_mw_visubits>";
    const int stepCode = 1000 * m + step(random), handWord = hand(random) << 8, ackWord = ack(random) * 8;
    s["events"].push_back({{"at", at},
                           {"variables",
                            {{"Ch1.T_zyk_linie<.mw_schritt_am>", stepCode},
                             {"Ch1.T_zyk_linie<.mw_handein>", handWord},
                             {ackName, presses ? 0 : ackWord}}}});
    const int wait = gap(random);
    next = at + wait;
    if (presses && (handWord & kOkOffered))
      s["events"].push_back({{"at", at + std::uniform_int_distribution<int>(kPressAfter, wait - kPressBefore)(random)},
                             {"press", "SchrittOkKey"}});
  }
  Write(file, s.dump(1));
}

void Variables(const fs::path& dir) {
  ordered_json v = LineVariables();
  for (int i = 0; i < kVariables; ++i) v["Ch1.generated<.v" + std::to_string(i) + ">"] = i % 32768;
  ordered_json s = Scenario(v, 2000);
  s["events"].push_back({{"at", 200}, {"variables", {{"Ch1.T_zyk_linie<.mw_schritt_am>", 2003}}}});
  Write(dir / "variables.json", s.dump(1));
}

void LongText(const fs::path& dir) {
  std::string text;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(2, 11), letter(0, 25);
  for (int w = 0; w < kWords; ++w) {
    if (w) text += ' ';
    for (int n = length(random); n > 0; --n) text += static_cast<char>('a' + letter(random));
  }
  ordered_json s = Scenario(LineVariables(), 2000);
  s["events"].push_back({{"at", 200}, {"variables", {{"Ch1.T_zyk_linie<.mw_schritt_am>", 2003}}}});
  s["events"].push_back({{"at", 1000}, {"call", "SchrittTextAnzeigen"}, {"text", text}});
  Write(dir / "long-text.json", s.dump(1));
}

void Sections(const fs::path& dir) {
  const fs::path area = dir / "sections";
  fs::remove_all(area);
  fs::copy(OVRELT_EXAMPLE_LINE, area, fs::copy_options::recursive);
  std::string dat = "; generated: one section per machine and function\n";
  for (int i = 0; i < kSections; ++i) {
    const std::string n = std::to_string(i);
    dat += "\n[M" + std::to_string(1 + i % 3) + "_Function_" + std::to_string(1 + i / 3) + "]\n";
    dat += "Program=tool" + n + ".exe\nParameter=C:\\Line\\file" + n + ".txt\nWindowName=*Tool " + n +
           "\nPosMode=2\nPosLeft=10\nPosTop=20\nPosWidth=800\nPosHeight=600\nEndWindowName=*Tool " + n +
           "\nEndMode=16\nEndTime=5\n";
  }
  Write(area / "MaterialChange" / "MaterialChange.dat", dat);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: large_inputs DIR\n";
    return 2;
  }
  try {
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    Day(dir / "day.json", kChangeEvery, kChangeEvery);
    Day(dir / "busy-day.json", kBusyGapMin, kBusyGapMax);
    Day(dir / "operator-day.json", kOperatorGapMin, kOperatorGapMax, true);
    Variables(dir);
    LongText(dir);
    Sections(dir);
  } catch (const std::exception& e) {
    std::cerr << "large_inputs: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
