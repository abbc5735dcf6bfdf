#pragma once
// Implements KeyboardInput: the US or the German keyboard layout for VkKeyScanA (ANSI characters) and
// OemKeyScan (OEM characters), lock keys with toggle and held states, and the record of synthesized
// events (kept in memory, never written anywhere: they may be a login).
#include <cstdint>
#include <map>
#include <vector>

#include "backends/sim/trace.h"
#include "src/platform/ports/os.h"

namespace ovrelt::sim {

enum class KeyboardLayout {
  kUs,      // 00000409, OEM code page 437
  kGerman,  // 00000407, OEM code page 850
};

struct KeyEvent {
  int vk = 0;
  int scan = 0;
  bool up = false;
  bool operator==(const KeyEvent&) const = default;
};

class SimKeyboard : public KeyboardInput {
 public:
  explicit SimKeyboard(Trace& trace) : trace_(trace) {}

  void keybd_event(std::uint8_t virtualKey, std::uint8_t scanCode, Long flags, Long extraInfo) override;
  Integer VkKeyScanA(char ansiChar) override;
  Long OemKeyScan(Integer oemChar) override;
  Integer GetKeyState(Long virtualKey) override;

  void SetLayout(KeyboardLayout layout) { layout_ = layout; }
  // OemKeyScan as documented translates no character that needs Ctrl and Alt (the right Alt key) and
  // gives -1; true answers with the scan code and shift state for them too, as an implementation that
  // only looks the character up with VkKeyScan would.
  bool oemKeyScanTypesCtrlAlt = false;
  // A character of a national layout beyond the built-in ones, by its codes in the panel's ANSI and OEM
  // code pages, with the key that types it.
  void AddLayoutChar(unsigned char ansi, unsigned char oem, int vk, int scan, bool shifted = false) {
    extraChars_.push_back({ansi, oem, vk, scan, shifted});
  }

  // Lock and other keys: toggled (low bit) and held down (high bit).
  void SetKeyState(int vk, bool toggled, bool held) { states_[vk] = {toggled, held}; }
  bool Toggled(int vk) const;
  const std::vector<KeyEvent>& events() const { return events_; }
  void ClearEvents() { events_.clear(); }

 private:
  struct State {
    bool toggled = false;
    bool held = false;
  };
  struct ExtraChar {
    unsigned char ansi = 0, oem = 0;
    int vk = 0, scan = 0;
    bool shifted = false;
  };
  Trace& trace_;
  KeyboardLayout layout_ = KeyboardLayout::kUs;
  std::vector<ExtraChar> extraChars_;
  std::map<int, State> states_;
  std::vector<KeyEvent> events_;
};

}  // namespace ovrelt::sim
