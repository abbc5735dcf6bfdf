#include "src/external/keys.h"

#include <array>
#include <cstdint>
#include <optional>

#include "src/platform/err_message.h"

namespace ovrelt {
namespace {

struct Taste {
  std::uint8_t vk = 0;
  std::uint8_t scan = 0;
};

constexpr Taste kTab{9, 15};
constexpr Taste kEnter{13, 28};
constexpr Taste kKeypadMinus{109, 74};
constexpr Taste kShift{16, 42};
constexpr Taste kAlt{18, 56};
constexpr Taste kNumLock{144, 69};
constexpr Taste kScrollLock{145, 70};
constexpr Taste kCapsLock{20, 58};

constexpr Integer kVkShiftBit = 0x100;
constexpr Integer kVkAltBit = 0x400;
constexpr Integer kKeineTaste = -1;

// Descriptions never name the character: the key string may be a password.
constexpr const char* kKeinZeichen = "Character cannot be typed on this keyboard layout";
constexpr const char* kLeereGruppe = "Empty key group";
constexpr const char* kOffeneGruppe = "Key group without closing brace";

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character.
constexpr std::array<char32_t, 32> kCp1252Oben = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Takes one UTF-8 character off the front of `text` and gives its ANSI byte; nullopt when it has none.
std::optional<unsigned char> NaechstesAnsiZeichen(std::string& text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || len > text.size()) {
    text.erase(0, 1);
    return std::nullopt;
  }
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) {
      text.erase(0, i);
      return std::nullopt;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  text.erase(0, len);
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < kCp1252Oben.size(); ++i)
    if (kCp1252Oben[i] == cp && cp != 0) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

bool BeginntMit(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

void KeysSenden(Module& module, const std::string& Keys) {
  ErrorScope on{module, "KeysSenden"};
  KeyboardInput& kb = module.platform().keyboard;
  std::string Rest = Keys;
  while (!Rest.empty()) {
    bool shift = false;
    bool alt = false;
    std::optional<Taste> taste;
    std::optional<unsigned char> zeichen;
    bool gruppe = false;

    const std::size_t zu = Rest.find('}', 1);
    if (Rest[0] == '{' && zu == std::string::npos) {
      // Unclosed: the brace and all after it are typed as ordinary characters, so a login that
      // merely contains a brace is typed as written. Reported once, so the definition gets fixed.
      on.step([] { throw RuntimeError(err::kIllegalCall, kOffeneGruppe); });
      Rest.erase(0, 1);
      zeichen = '{';
    } else if (Rest[0] == '{') {
      gruppe = true;
      std::string G = Rest.substr(1, zu - 1);
      Rest.erase(0, zu + 1);
      if (G.size() >= 2 && BeginntMit(G, "S-")) {
        shift = true;
        G.erase(0, 2);
      }
      if (G.size() >= 4 && BeginntMit(G, "ALT-")) {
        alt = true;
        G.erase(0, 4);
      }
      if (G == "TAB") {
        taste = kTab;
      } else if (G == "ENTER") {
        taste = kEnter;
      } else if (G.empty()) {
        // "{}" (or "{S-}", "{ALT-}") names no key: nothing is typed, not even a modifier.
        on.step([] { throw RuntimeError(err::kIllegalCall, kLeereGruppe); });
        continue;
      } else {
        zeichen = NaechstesAnsiZeichen(G);
        if (!zeichen) {
          on.step([] { throw RuntimeError(err::kIllegalCall, kKeinZeichen); });
          continue;
        }
      }
    } else if (Rest[0] == '-') {
      Rest.erase(0, 1);
      taste = kKeypadMinus;
    } else {
      zeichen = NaechstesAnsiZeichen(Rest);
      if (!zeichen) {
        on.step([] { throw RuntimeError(err::kIllegalCall, kKeinZeichen); });
        continue;
      }
    }

    if (zeichen) {
      on.step([&] {
        const Integer vk = kb.VkKeyScanA(static_cast<char>(*zeichen));
        const Long scan = kb.OemKeyScan(static_cast<Integer>(*zeichen));
        if (vk == kKeineTaste || scan == kKeineTaste) throw RuntimeError(err::kIllegalCall, kKeinZeichen);
        // The Ctrl bits are dropped: such characters are typed with Shift and Alt only.
        if (!gruppe) {
          shift = (vk & kVkShiftBit) != 0;
          alt = (vk & kVkAltBit) != 0;
        }
        taste = Taste{static_cast<std::uint8_t>(vk & 0xFF), static_cast<std::uint8_t>(scan & 0xFFFF)};
      });
      if (!taste) continue;
    }

    auto event = [&](const Taste& t, Long flags) { on.step([&] { kb.keybd_event(t.vk, t.scan, flags, 0); }); };
    if (shift) event(kShift, 0);
    if (alt) event(kAlt, 0);
    event(*taste, 0);
    event(*taste, KEYEVENTF_KEYUP);
    if (shift) event(kShift, KEYEVENTF_KEYUP);
    if (alt) event(kAlt, KEYEVENTF_KEYUP);
  }
}

void KeysResetten(Module& module) {
  ErrorScope on{module, "KeysResetten"};
  KeyboardInput& kb = module.platform().keyboard;
  for (const Taste& t : {kNumLock, kScrollLock, kCapsLock}) {
    // Exactly 1: toggled on and not held; a held key is left to the operator.
    if (on.test([&] { return kb.GetKeyState(t.vk) == 1; })) {
      on.step([&] { kb.keybd_event(t.vk, t.scan, 0, 0); });
      on.step([&] { kb.keybd_event(t.vk, t.scan, KEYEVENTF_KEYUP, 0); });
    }
  }
}

}  // namespace ovrelt
