// Implements KeyboardInput with the US layout (00000409).
#include "backends/sim/sim_keyboard.h"

#include <cstring>

namespace ovrelt::sim {
namespace {

constexpr int kShift = 0x100;

// Unshifted and shifted characters of the main keys, with virtual key and scan code.
struct LayoutKey {
  char plain, shifted;
  int vk, scan;
};
constexpr LayoutKey kLayout[] = {
    {'1', '!', 0x31, 0x02}, {'2', '@', 0x32, 0x03}, {'3', '#', 0x33, 0x04}, {'4', '$', 0x34, 0x05},
    {'5', '%', 0x35, 0x06}, {'6', '^', 0x36, 0x07}, {'7', '&', 0x37, 0x08}, {'8', '*', 0x38, 0x09},
    {'9', '(', 0x39, 0x0A}, {'0', ')', 0x30, 0x0B}, {'-', '_', 0xBD, 0x0C}, {'=', '+', 0xBB, 0x0D},
    {'q', 'Q', 'Q', 0x10},  {'w', 'W', 'W', 0x11},  {'e', 'E', 'E', 0x12},  {'r', 'R', 'R', 0x13},
    {'t', 'T', 'T', 0x14},  {'y', 'Y', 'Y', 0x15},  {'u', 'U', 'U', 0x16},  {'i', 'I', 'I', 0x17},
    {'o', 'O', 'O', 0x18},  {'p', 'P', 'P', 0x19},  {'[', '{', 0xDB, 0x1A}, {']', '}', 0xDD, 0x1B},
    {'a', 'A', 'A', 0x1E},  {'s', 'S', 'S', 0x1F},  {'d', 'D', 'D', 0x20},  {'f', 'F', 'F', 0x21},
    {'g', 'G', 'G', 0x22},  {'h', 'H', 'H', 0x23},  {'j', 'J', 'J', 0x24},  {'k', 'K', 'K', 0x25},
    {'l', 'L', 'L', 0x26},  {';', ':', 0xBA, 0x27}, {'\'', '"', 0xDE, 0x28}, {'`', '~', 0xC0, 0x29},
    {'\\', '|', 0xDC, 0x2B}, {'z', 'Z', 'Z', 0x2C}, {'x', 'X', 'X', 0x2D},  {'c', 'C', 'C', 0x2E},
    {'v', 'V', 'V', 0x2F},  {'b', 'B', 'B', 0x30},  {'n', 'N', 'N', 0x31},  {'m', 'M', 'M', 0x32},
    {',', '<', 0xBC, 0x33}, {'.', '>', 0xBE, 0x34}, {'/', '?', 0xBF, 0x35}, {' ', 0, 0x20, 0x39},
};

const LayoutKey* Lookup(char c, bool& shifted) {
  for (const auto& k : kLayout) {
    if (k.plain == c) {
      shifted = false;
      return &k;
    }
    if (k.shifted != 0 && k.shifted == c) {
      shifted = true;
      return &k;
    }
  }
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
  bool shifted = false;
  const LayoutKey* k = Lookup(c, shifted);
  if (!k) return -1;
  return static_cast<Integer>(k->vk | (shifted ? kShift : 0));
}

Long SimKeyboard::OemKeyScan(Integer oemChar) {
  if (oemChar < 0 || oemChar > 0x7F) return -1;
  if (oemChar == '\t') return 0x0F;
  if (oemChar == '\r') return 0x1C;
  if (oemChar == '\b') return 0x0E;
  bool shifted = false;
  const LayoutKey* k = Lookup(static_cast<char>(oemChar), shifted);
  if (!k) return -1;
  return k->scan | (shifted ? 0x10000 : 0);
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
