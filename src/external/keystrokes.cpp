// KeysSenden and KeysResetten: a key string typed as keystrokes, and the held keys let go.
#include "src/external/keystrokes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "src/platform/error_scope.h"
#include "src/platform/utf8.h"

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

// Takes one UTF-8 character off the front of `text`; "" (and one byte dropped) where the bytes are not UTF-8.
std::string NaechstesZeichen(std::string& text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  const std::size_t len = utf8::LeadLength(b0);
  std::size_t gueltig = len != 0 && len <= text.size() ? 1 : 0;
  while (gueltig != 0 && gueltig < len && utf8::IsContinuation(static_cast<unsigned char>(text[gueltig]))) ++gueltig;
  if (gueltig == 0 || gueltig < len) {
    text.erase(0, std::max<std::size_t>(gueltig, 1));
    return {};
  }
  std::string zeichen = text.substr(0, len);
  text.erase(0, len);
  return zeichen;
}

// A character as the two key look-ups take it: VkKeyScanA its code in the ANSI code page, OemKeyScan its
// code in the OEM code page. A conversion fails for a character the code page lacks; one that takes two
// bytes there has no key of its own either.
struct Zeichen {
  unsigned char ansi = 0, oem = 0;
};

Zeichen TastenZeichen(TextConversion& text, const std::string& zeichen) {
  if (zeichen.empty()) throw RuntimeError(err::kIllegalCall, kKeinZeichen);
  const std::string ansi = text.ToAnsi(zeichen);
  const std::string oem = text.ToOem(zeichen);
  if (ansi.size() != 1 || oem.size() != 1) throw RuntimeError(err::kIllegalCall, kKeinZeichen);
  return {static_cast<unsigned char>(ansi[0]), static_cast<unsigned char>(oem[0])};
}

bool BeginntMit(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// One key of the key string: a key of its own, or a character whose key the layout gives, with the
// modifiers a group names (a character outside a group takes those of its key).
struct Anschlag {
  bool shift = false;
  bool alt = false;
  std::optional<Taste> taste;
  std::optional<Zeichen> zeichen;
  bool gruppe = false;
};

// Takes the next key off the front of `Rest`; none where nothing is to be typed.
std::optional<Anschlag> NaechsterAnschlag(ErrorScope& on, TextConversion& text, std::string& Rest) {
  Anschlag a;
  const std::size_t zu = Rest.find('}', 1);
  if (Rest[0] == '{' && zu == std::string::npos) {
    // Unclosed: the brace and all after it are typed as ordinary characters, so a login that
    // merely contains a brace is typed as written. Reported once, so the definition gets fixed.
    on.step([] { throw RuntimeError(err::kIllegalCall, kOffeneGruppe); });
    Rest.erase(0, 1);
    a.zeichen = Zeichen{'{', '{'};
  } else if (Rest[0] == '{') {
    a.gruppe = true;
    std::string G = Rest.substr(1, zu - 1);
    Rest.erase(0, zu + 1);
    if (G.size() >= 2 && BeginntMit(G, "S-")) {
      a.shift = true;
      G.erase(0, 2);
    }
    if (G.size() >= 4 && BeginntMit(G, "ALT-")) {
      a.alt = true;
      G.erase(0, 4);
    }
    if (G == "TAB") {
      a.taste = kTab;
    } else if (G == "ENTER") {
      a.taste = kEnter;
    } else if (G.empty()) {
      // "{}" (or "{S-}", "{ALT-}") names no key: nothing is typed, not even a modifier.
      on.step([] { throw RuntimeError(err::kIllegalCall, kLeereGruppe); });
      return std::nullopt;
    } else {
      const std::string erstes = NaechstesZeichen(G);
      on.step([&] { a.zeichen = TastenZeichen(text, erstes); });
      if (!a.zeichen) return std::nullopt;
    }
  } else if (Rest[0] == '-') {
    Rest.erase(0, 1);
    a.taste = kKeypadMinus;
  } else {
    const std::string naechstes = NaechstesZeichen(Rest);
    on.step([&] { a.zeichen = TastenZeichen(text, naechstes); });
    if (!a.zeichen) return std::nullopt;
  }
  return a;
}

// The key of the character on this keyboard layout; false where it has none.
bool TasteDesZeichens(ErrorScope& on, KeyboardInput& kb, Anschlag& a) {
  on.step([&] {
    const Integer vk = kb.VkKeyScanA(static_cast<char>(a.zeichen->ansi));
    const Long scan = kb.OemKeyScan(static_cast<Integer>(a.zeichen->oem));
    if (vk == kKeineTaste || scan == kKeineTaste) throw RuntimeError(err::kIllegalCall, kKeinZeichen);
    // The Ctrl bits are dropped: such characters are typed with Shift and Alt only.
    if (!a.gruppe) {
      a.shift = (vk & kVkShiftBit) != 0;
      a.alt = (vk & kVkAltBit) != 0;
    }
    a.taste = Taste{static_cast<std::uint8_t>(vk & 0xFF), static_cast<std::uint8_t>(scan & 0xFFFF)};
  });
  return a.taste.has_value();
}

// Down and up, inside the modifiers' down and up.
void Tippen(ErrorScope& on, KeyboardInput& kb, const Anschlag& a) {
  auto event = [&](const Taste& t, Long flags) { on.step([&] { kb.keybd_event(t.vk, t.scan, flags, 0); }); };
  if (a.shift) event(kShift, 0);
  if (a.alt) event(kAlt, 0);
  event(*a.taste, 0);
  event(*a.taste, KEYEVENTF_KEYUP);
  if (a.shift) event(kShift, KEYEVENTF_KEYUP);
  if (a.alt) event(kAlt, KEYEVENTF_KEYUP);
}

}  // namespace

void KeysSenden(Module& module, const std::string& Keys) {
  ErrorScope on{module, "KeysSenden"};
  KeyboardInput& kb = module.platform().keyboard;
  TextConversion& text = module.platform().text;
  std::string Rest = Keys;
  while (!Rest.empty()) {
    std::optional<Anschlag> anschlag = NaechsterAnschlag(on, text, Rest);
    if (!anschlag) continue;
    if (anschlag->zeichen && !TasteDesZeichens(on, kb, *anschlag)) continue;
    Tippen(on, kb, *anschlag);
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
