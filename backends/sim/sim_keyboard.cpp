// Implements KeyboardInput with the US (00000409) and German (00000407) layouts.
#include "backends/sim/sim_keyboard.h"

#include <cstring>
#include <span>

namespace ovrelt::sim {
namespace {

constexpr int kShift = 0x100;
constexpr int kCtrl = 0x200;
constexpr int kAltGr = 0x600;  // Ctrl and Alt, as VkKeyScanA reports the right Alt key

// A character of a layout: its code in the ANSI code page (1252) and in the OEM code page (437 for
// the US layout, 850 for the German one), the key that types it and the modifiers it needs.
struct LayoutChar {
  unsigned char ansi, oem;
  int vk, scan;
  int modifiers;  // 0, kShift, kCtrl or kAltGr
};

constexpr LayoutChar kUs[] = {
    {'1', '1', 0x31, 0x02, 0}, {'!', '!', 0x31, 0x02, kShift}, {'2', '2', 0x32, 0x03, 0},
    {'@', '@', 0x32, 0x03, kShift}, {'3', '3', 0x33, 0x04, 0}, {'#', '#', 0x33, 0x04, kShift},
    {'4', '4', 0x34, 0x05, 0}, {'$', '$', 0x34, 0x05, kShift}, {'5', '5', 0x35, 0x06, 0},
    {'%', '%', 0x35, 0x06, kShift}, {'6', '6', 0x36, 0x07, 0}, {'^', '^', 0x36, 0x07, kShift},
    {'7', '7', 0x37, 0x08, 0}, {'&', '&', 0x37, 0x08, kShift}, {'8', '8', 0x38, 0x09, 0},
    {'*', '*', 0x38, 0x09, kShift}, {'9', '9', 0x39, 0x0A, 0}, {'(', '(', 0x39, 0x0A, kShift},
    {'0', '0', 0x30, 0x0B, 0}, {')', ')', 0x30, 0x0B, kShift}, {'-', '-', 0xBD, 0x0C, 0},
    {'_', '_', 0xBD, 0x0C, kShift}, {'=', '=', 0xBB, 0x0D, 0}, {'+', '+', 0xBB, 0x0D, kShift},
    {'[', '[', 0xDB, 0x1A, 0}, {'{', '{', 0xDB, 0x1A, kShift}, {']', ']', 0xDD, 0x1B, 0},
    {'}', '}', 0xDD, 0x1B, kShift}, {';', ';', 0xBA, 0x27, 0}, {':', ':', 0xBA, 0x27, kShift},
    {'\'', '\'', 0xDE, 0x28, 0}, {'"', '"', 0xDE, 0x28, kShift}, {'`', '`', 0xC0, 0x29, 0},
    {'~', '~', 0xC0, 0x29, kShift}, {'\\', '\\', 0xDC, 0x2B, 0}, {'|', '|', 0xDC, 0x2B, kShift},
    {',', ',', 0xBC, 0x33, 0}, {'<', '<', 0xBC, 0x33, kShift}, {'.', '.', 0xBE, 0x34, 0},
    {'>', '>', 0xBE, 0x34, kShift}, {'/', '/', 0xBF, 0x35, 0}, {'?', '?', 0xBF, 0x35, kShift},
    {' ', ' ', 0x20, 0x39, 0},
};
constexpr char kUsLetters[] = "qwertyuiopasdfghjklzxcvbnm";
constexpr int kLetterScans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};

// German: Y and Z swapped, umlauts on their own keys, "@", "{", "[", "]", "}", "\", "~", "|", "€", "µ",
// "²", "³" with the right Alt key; "^", "´" and "`" are dead keys and left out.
constexpr LayoutChar kDe[] = {
    {'1', '1', 0x31, 0x02, 0}, {'!', '!', 0x31, 0x02, kShift}, {'2', '2', 0x32, 0x03, 0},
    {'"', '"', 0x32, 0x03, kShift}, {0xB2, 0xFD, 0x32, 0x03, kAltGr}, {'3', '3', 0x33, 0x04, 0},
    {0xA7, 0xF5, 0x33, 0x04, kShift}, {0xB3, 0xFC, 0x33, 0x04, kAltGr}, {'4', '4', 0x34, 0x05, 0},
    {'$', '$', 0x34, 0x05, kShift}, {'5', '5', 0x35, 0x06, 0}, {'%', '%', 0x35, 0x06, kShift},
    {'6', '6', 0x36, 0x07, 0}, {'&', '&', 0x36, 0x07, kShift}, {'7', '7', 0x37, 0x08, 0},
    {'/', '/', 0x37, 0x08, kShift}, {'{', '{', 0x37, 0x08, kAltGr}, {'8', '8', 0x38, 0x09, 0},
    {'(', '(', 0x38, 0x09, kShift}, {'[', '[', 0x38, 0x09, kAltGr}, {'9', '9', 0x39, 0x0A, 0},
    {')', ')', 0x39, 0x0A, kShift}, {']', ']', 0x39, 0x0A, kAltGr}, {'0', '0', 0x30, 0x0B, 0},
    {'=', '=', 0x30, 0x0B, kShift}, {'}', '}', 0x30, 0x0B, kAltGr}, {0xDF, 0xE1, 0xDB, 0x0C, 0},
    {'?', '?', 0xDB, 0x0C, kShift}, {'\\', '\\', 0xDB, 0x0C, kAltGr}, {'@', '@', 'Q', 0x10, kAltGr},
    {0x80, 0xD5, 'E', 0x12, kAltGr}, {0xFC, 0x81, 0xBA, 0x1A, 0}, {0xDC, 0x9A, 0xBA, 0x1A, kShift},
    {'+', '+', 0xBB, 0x1B, 0}, {'*', '*', 0xBB, 0x1B, kShift}, {'~', '~', 0xBB, 0x1B, kAltGr},
    {0xF6, 0x94, 0xC0, 0x27, 0}, {0xD6, 0x99, 0xC0, 0x27, kShift}, {0xE4, 0x84, 0xDE, 0x28, 0},
    {0xC4, 0x8E, 0xDE, 0x28, kShift}, {'#', '#', 0xBF, 0x2B, 0}, {'\'', '\'', 0xBF, 0x2B, kShift},
    {'<', '<', 0xE2, 0x56, 0}, {'>', '>', 0xE2, 0x56, kShift}, {'|', '|', 0xE2, 0x56, kAltGr},
    {0xB5, 0xE6, 'M', 0x32, kAltGr}, {',', ',', 0xBC, 0x33, 0}, {';', ';', 0xBC, 0x33, kShift},
    {'.', '.', 0xBE, 0x34, 0}, {':', ':', 0xBE, 0x34, kShift}, {'-', '-', 0xBD, 0x35, 0},
    {'_', '_', 0xBD, 0x35, kShift}, {' ', ' ', 0x20, 0x39, 0},
};
constexpr char kDeLetters[] = "qwertzuiopasdfghjklyxcvbnm";

// Letters: the lower case plain, the upper case with Shift, the control characters 1 to 26 with Ctrl
// (but for backspace, tab, line feed and return), on the same keys in both layouts' rows.
const LayoutChar* Letter(unsigned char c, const char* letters, LayoutChar& out) {
  const bool upper = c >= 'A' && c <= 'Z';
  const bool control = c >= 1 && c <= 26 && c != '\b' && c != '\t' && c != '\n' && c != '\r';
  const char lower = static_cast<char>(upper ? c - 'A' + 'a' : control ? c - 1 + 'a' : c);
  const char* at = lower >= 'a' && lower <= 'z' ? std::strchr(letters, lower) : nullptr;
  if (!at) return nullptr;
  out = LayoutChar{c, c, lower - 'a' + 'A', kLetterScans[at - letters], upper ? kShift : control ? kCtrl : 0};
  return &out;
}

// `code` in the ANSI or, with `oem`, in the OEM code page; a letter is made in `letter`.
const LayoutChar* Find(KeyboardLayout layout, unsigned char code, bool oem, LayoutChar& letter) {
  const bool german = layout == KeyboardLayout::kGerman;
  if (const LayoutChar* l = Letter(code, german ? kDeLetters : kUsLetters, letter)) return l;
  for (const LayoutChar& k : german ? std::span<const LayoutChar>(kDe) : std::span<const LayoutChar>(kUs))
    if ((oem ? k.oem : k.ansi) == code) return &k;
  return nullptr;
}

constexpr int kLockKeys[] = {0x90, 0x91, 0x14};  // Num, Scroll, Caps

}  // namespace

void SimKeyboard::keybd_event(std::uint8_t virtualKey, std::uint8_t scanCode, Long flags, Long) {
  bool up = (flags & KEYEVENTF_KEYUP) != 0;
  events_.push_back(KeyEvent{virtualKey, scanCode, up});
  for (int lock : kLockKeys) {
    if (lock == virtualKey && !up) states_[lock].toggled = !states_[lock].toggled;
  }
  trace_.AddOrMerge("keys");
}

Integer SimKeyboard::VkKeyScanA(char c) {
  if (c == '\t') return 0x09;
  if (c == '\r') return 0x0D;
  if (c == '\b') return 0x08;
  for (const auto& e : extraChars_)
    if (e.ansi == static_cast<unsigned char>(c)) return static_cast<Integer>(e.vk | (e.shifted ? kShift : 0));
  LayoutChar letter{};
  const LayoutChar* k = Find(layout_, static_cast<unsigned char>(c), false, letter);
  if (!k) return -1;
  return static_cast<Integer>(k->vk | k->modifiers);
}

Long SimKeyboard::OemKeyScan(Integer oemChar) {
  if (oemChar < 0 || oemChar > 0xFF) return -1;
  for (const auto& e : extraChars_)
    if (e.oem == oemChar) return e.scan | (e.shifted ? 0x10000 : 0);
  if (oemChar == '\t') return 0x0F;
  if (oemChar == '\r') return 0x1C;
  if (oemChar == '\b') return 0x0E;
  LayoutChar letter{};
  const LayoutChar* k = Find(layout_, static_cast<unsigned char>(oemChar), true, letter);
  if (!k || (k->modifiers == kAltGr && !oemKeyScanTypesCtrlAlt)) return -1;
  // The shift state in the high word: 1 Shift, 2 Ctrl, 4 Alt.
  return k->scan | ((k->modifiers >> 8) << 16);
}

Integer SimKeyboard::GetKeyState(Long virtualKey) {
  auto it = states_.find(virtualKey);
  if (it == states_.end()) return 0;
  int v = (it->second.toggled ? 1 : 0) | (it->second.held ? 0x8000 : 0);
  return static_cast<Integer>(static_cast<std::uint16_t>(v));
}

bool SimKeyboard::Toggled(int vk) const {
  auto it = states_.find(vk);
  return it != states_.end() && it->second.toggled;
}

}  // namespace ovrelt::sim
