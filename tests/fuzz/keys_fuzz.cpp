// The key-string parser typing into the simulated keyboard. One input is an options byte (layout, code
// page, the OEM look-up's Ctrl+Alt answer), a byte of lock-key states and the key string. Properties: it
// ends; every key it presses it releases, modifiers included, and no key goes down twice; the lock keys
// that were on and not held are off after the reset and held ones untouched; no report names the string;
// a plain string of letters, digits and blanks is typed one key per character without a report.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "backends/sim/sim_world.h"
#include "src/external/keystrokes.h"
#include "tests/fuzz/fuzz_target.h"

namespace ovrelt::fuzz {
namespace {

constexpr int kShift = 16, kAlt = 18;
constexpr int kLocks[] = {0x90, 0x91, 0x14};  // Num, Scroll, Caps
constexpr int kCodePages[] = {1252, 1250, 1251, 1252};

bool PlainText(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ' '; });
}

}  // namespace

int FuzzKeys(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t options = data[0], locks = data[1];
  const std::string keys(reinterpret_cast<const char*>(data + 2), size - 2);

  sim::SimWorld world;
  const bool german = (options & 1) != 0;
  world.keyboard.SetLayout(german ? sim::KeyboardLayout::kGerman : sim::KeyboardLayout::kUs);
  world.keyboard.oemKeyScanTypesCtrlAlt = (options & 2) != 0;
  const int codePage = kCodePages[(options >> 2) & 3];
  world.text.SetCodePage(codePage);
  for (int i = 0; i < 3; ++i) world.keyboard.SetKeyState(kLocks[i], (locks >> (2 * i)) & 1, (locks >> (2 * i + 1)) & 1);

  Module& m = world.module();
  KeysResetten(m);
  for (int i = 0; i < 3; ++i) {
    const bool wasOn = (locks >> (2 * i)) & 1, held = (locks >> (2 * i + 1)) & 1;
    FUZZ_CHECK(world.keyboard.Toggled(kLocks[i]) == (held && wasOn), "lock key " + std::to_string(kLocks[i]));
  }
  world.keyboard.ClearEvents();

  KeysSenden(m, keys);

  std::map<int, int> down;
  std::size_t presses = 0;
  for (const sim::KeyEvent& e : world.keyboard.events()) {
    int& d = down[e.vk];
    d += e.up ? -1 : 1;
    FUZZ_CHECK(d == 0 || d == 1, "key " + std::to_string(e.vk) + (e.up ? " released while up" : " pressed twice"));
    if (!e.up && e.vk != kShift && e.vk != kAlt) ++presses;
  }
  for (const auto& [vk, d] : down) FUZZ_CHECK(d == 0, "key " + std::to_string(vk) + " left down");

  for (const auto& r : world.host.reports()) {
    if (keys.size() >= 4) {
      FUZZ_CHECK(r.description.find(keys) == std::string::npos && r.text.find(keys) == std::string::npos,
                 "a report names the key string");
    }
  }
  if (PlainText(keys)) {
    FUZZ_CHECK(world.host.reports().empty(), "a report for a plain string");
    FUZZ_CHECK(presses == keys.size(), std::to_string(presses) + " keys for " + std::to_string(keys.size()));
  }
  return 0;
}

}  // namespace ovrelt::fuzz

OVRELT_FUZZ_TARGET(FuzzKeys)
