#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/sim/sim_world.h"
#include "src/external/keystrokes.h"

namespace ovrelt {
namespace {

using sim::KeyEvent;
using sim::SimWorld;
using Events = std::vector<KeyEvent>;

// A key pressed and released, with modifiers around it in the order the sender uses.
constexpr KeyEvent kShiftDown{16, 42, false}, kShiftUp{16, 42, true};
constexpr KeyEvent kAltDown{18, 56, false}, kAltUp{18, 56, true};
Events Tap(int vk, int scan) { return {{vk, scan, false}, {vk, scan, true}}; }
Events With(bool shift, bool alt, Events key) {
  Events out;
  if (shift) out.push_back(kShiftDown);
  if (alt) out.push_back(kAltDown);
  out.insert(out.end(), key.begin(), key.end());
  if (shift) out.push_back(kShiftUp);
  if (alt) out.push_back(kAltUp);
  return out;
}
Events Join(std::initializer_list<Events> parts) {
  Events out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Events kA = Tap('A', 0x1E), kB = Tap('B', 0x30), kS = Tap('S', 0x1F), kT = Tap('T', 0x14), kX = Tap('X', 0x2D);
const Events kTab = Tap(9, 15), kEnter = Tap(13, 28), kKeypadMinus = Tap(109, 74);

TEST(KeysSenden, KeyStringsGiveExactEventSequences) {
  struct Case {
    std::string keys;
    Events events;
  };
  const Case cases[] = {
      {"", {}},
      {"a-b", Join({kA, kKeypadMinus, kB})},
      {"{TAB}{TAB}{ENTER}", Join({kTab, kTab, kEnter})},
      {"{S-TAB}", With(true, false, kTab)},
      {"{ALT-x}", With(false, true, kX)},
      {"{S-ALT-x}", With(true, true, kX)},
      {"{ALT-S-x}", With(false, true, kS)},  // "S-" only counts at the front
      {"{tab}", kT},                         // markers are upper case
      {"{ENTERx}", Tap('E', 0x12)},          // not a marker: the first character
      {"A", With(true, false, kA)},          // the layout wants Shift for it
      {"{A}", kA},                           // inside a group only "S-" gives Shift
      {"{S-A}", With(true, false, kA)},
      {"_", With(true, false, Tap(0xBD, 0x0C))},  // the main-keyboard key, unlike "-"
      {"{-}", Tap(0xBD, 0x0C)},
      {"a b", Join({kA, Tap(0x20, 0x39), kB})},
      {"\x01", kA},  // the layout types it with Ctrl, which is dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SimWorld world;
    KeysSenden(world.module(), c.keys);
    EXPECT_EQ(world.keyboard.events(), c.events);
    EXPECT_TRUE(world.host.reports().empty());
  }
}

TEST(KeysSenden, MalformedGroupsTerminateAndAreReported) {
  struct Case {
    std::string keys;
    Events events;
    std::size_t reports;
  };
  const Case cases[] = {
      // An empty group names no key: nothing is typed for it, the rest is.
      {"{}", {}, 1},
      {"a{}b", Join({kA, kB}), 1},
      {"{S-}{ALT-}", {}, 2},
      // An unclosed brace and what follows are typed as written.
      {"{", With(true, false, Tap(0xDB, 0x1A)), 1},
      {"a{b", Join({kA, With(true, false, Tap(0xDB, 0x1A)), kB}), 1},
      {"{TAB", Join({With(true, false, Tap(0xDB, 0x1A)), With(true, false, kT), With(true, false, kA), With(true, false, kB)}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SimWorld world;
    KeysSenden(world.module(), c.keys);
    EXPECT_EQ(world.keyboard.events(), c.events);
    ASSERT_EQ(world.host.reports().size(), c.reports);
    for (const auto& r : world.host.reports()) EXPECT_EQ(r.text, "###U:### ###B:false### ###F:0###KeysSenden");
  }
}

TEST(KeysSenden, CharactersWithoutAKeyAreSkippedAndReportedWithoutNamingThem) {
  SimWorld world;
  // "€" has an ANSI code but no OEM code (437); "ü" has both but no key on this layout; U+4E2D has no ANSI
  // form; a byte that is no UTF-8 is no character at all.
  const std::string secret = "a\xE2\x82\xAC" "b\xC3\xBC\xE4\xB8\xAD" "{\xC3\xBC}\xFF";
  KeysSenden(world.module(), secret);
  EXPECT_EQ(world.keyboard.events(), Join({kA, kB}));
  const std::vector<std::string> expected = {
      "Text has a character with no form in the OEM code page 437", "Character cannot be typed on this keyboard layout",
      "Text has a character with no form in the ANSI code page 1252",
      "Character cannot be typed on this keyboard layout", "Character cannot be typed on this keyboard layout"};
  ASSERT_EQ(world.host.reports().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& r = world.host.reports()[i];
    EXPECT_EQ(r.number, 5);
    EXPECT_EQ(r.description, expected[i]);
    EXPECT_EQ(r.source, "") << "the control's own error, as on Windows";
    EXPECT_EQ(r.text, "###U:### ###B:false### ###F:0###KeysSenden");
    for (const std::string& field : {r.description, r.source, r.text})
      for (const char* c : {"\xE2\x82\xAC", "\xC3\xBC", "\xE4\xB8\xAD"}) EXPECT_EQ(field.find(c), std::string::npos);
  }
}

// The login is typed in the panel's ANSI code page: the same character is another byte, or none, on
// another code page. The keys are those of the national layouts (Czech, Arabic 101) for these bytes.
TEST(KeysSenden, CharactersAreLookedUpInThePanelsCodePage) {
  struct Case {
    int codePage;
    std::string keys;
    Events events;
    std::size_t reports;
  };
  const Events kC = Tap(0x34, 0x05), kR = Tap(0x35, 0x06);  // "č", "ř" on the Czech layout (0xE8, 0xF8 in 1250)
  const Events kSheen = Tap(0x41, 0x1E), kSeen = Tap(0x53, 0x1F);  // on the Arabic layout (0xD4, 0xD3 in 1256)
  const std::string cr = "\xC4\x8D\xC5\x99", sheenSeen = "\xD8\xB4\xD8\xB3";
  const Case cases[] = {
      {1250, "a" + cr, Join({kA, kC, kR}), 0},
      {1250, "{S-" + cr.substr(0, 2) + "}", With(true, false, kC), 0},
      {1250, sheenSeen, {}, 2},  // Arabic has no form in Central European
      {1256, sheenSeen + "-a", Join({kSheen, kSeen, kKeypadMinus, kA}), 0},
      {1256, cr, {}, 2},
      {1252, cr, {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << c.keys);
    SimWorld world;
    world.text.SetCodePage(c.codePage);
    // The same keys carry these bytes on every layout here, so only the code page decides what is typed.
    world.keyboard.AddLayoutChar(0xE8, 0x9F, 0x34, 0x05);  // ANSI 1250 and OEM 852
    world.keyboard.AddLayoutChar(0xF8, 0xFD, 0x35, 0x06);
    world.keyboard.AddLayoutChar(0xD4, 0xAC, 0x41, 0x1E);  // ANSI 1256 and OEM 720
    world.keyboard.AddLayoutChar(0xD3, 0xAB, 0x53, 0x1F);
    KeysSenden(world.module(), c.keys);
    EXPECT_EQ(world.keyboard.events(), c.events);
    ASSERT_EQ(world.host.reports().size(), c.reports);
    for (const auto& r : world.host.reports()) {
      EXPECT_EQ(r.description, "Text has a character with no form in the ANSI code page " + std::to_string(c.codePage));
      for (const std::string& field : {r.description, r.source, r.text}) {
        EXPECT_EQ(field.find(cr.substr(0, 2)), std::string::npos);
        EXPECT_EQ(field.find(sheenSeen.substr(0, 2)), std::string::npos);
      }
    }
  }
}

TEST(KeysSenden, NoFieldOfAReportNamesWhatWasTyped) {
  // Every item that is reported, inside a login, on both layouts: the reports carry the fixed number,
  // description, source and text, never a part of the login.
  const std::string secret = "Zq7uW";
  const std::string items[] = {"{}",           "{S-}",         "{ALT-}",       "{",  "{" + secret,
                               "\xE2\x82\xAC", "\xC3\xBC",     "\xE4\xB8\xAD", "\xFF", "{\xC3\xBC}",
                               "@",            "{@}",          "\\"};
  for (const auto layout : {sim::KeyboardLayout::kUs, sim::KeyboardLayout::kGerman}) {
    for (const auto& item : items) {
      SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(layout) << ", item " << item);
      SimWorld world;
      world.keyboard.SetLayout(layout);
      KeysSenden(world.module(), secret + item + secret);
      const bool usTypesIt = layout == sim::KeyboardLayout::kUs && (item == "@" || item == "{@}" || item == "\\");
      const bool germanTypesIt = layout == sim::KeyboardLayout::kGerman && (item == "\xC3\xBC" || item == "{\xC3\xBC}");
      if (!usTypesIt && !germanTypesIt) {
        EXPECT_FALSE(world.host.reports().empty());
      }
      for (const auto& r : world.host.reports()) {
        EXPECT_EQ(r.number, err::kIllegalCall);
        for (const std::string* field : {&r.description, &r.source, &r.text}) {
          EXPECT_EQ(field->find(secret), std::string::npos) << *field;
          EXPECT_EQ(field->find(item), std::string::npos) << *field;
        }
      }
    }
  }
}

// German (00000407): Y and Z change places, Shift gives other characters, and the characters of the
// right Alt key have no scan code (OemKeyScan translates nothing that needs Ctrl and Alt), so they are
// reported and skipped like any character the layout cannot type.
TEST(KeysSenden, OnTheGermanLayoutKeysFollowItAndAltGrCharactersAreSkipped) {
  struct Case {
    std::string keys;
    Events events;
    std::size_t reports;
  };
  const Events kZ = Tap('Z', 0x15), kY = Tap('Y', 0x2C);
  const Case cases[] = {
      {"zy", Join({kZ, kY}), 0},
      {"Zy", Join({With(true, false, kZ), kY}), 0},
      {"\"/", Join({With(true, false, Tap(0x32, 0x03)), With(true, false, Tap(0x37, 0x08))}), 0},
      {"_#", Join({With(true, false, Tap(0xBD, 0x35)), Tap(0xBF, 0x2B)}), 0},
      {"a-b", Join({kA, kKeypadMinus, kB}), 0},  // "-" is the keypad's key on every layout
      {"{ALT-q}", With(false, true, Tap('Q', 0x10)), 0},
      {"a@b", Join({kA, kB}), 1},
      {"x\\y", Join({kX, kY}), 1},
      {"{@}", {}, 1},
      {"a}b", Join({kA, kB}), 1},
      {"a{b", Join({kA, kB}), 2},  // unclosed, and then the brace cannot be typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SimWorld world;
    world.keyboard.SetLayout(sim::KeyboardLayout::kGerman);
    KeysSenden(world.module(), c.keys);
    EXPECT_EQ(world.keyboard.events(), c.events);
    EXPECT_EQ(world.host.reports().size(), c.reports);
  }
}

// Where OemKeyScan does give the scan code of a right-Alt character, the character's key is sent with
// Alt only, Ctrl being dropped; in a group without either.
TEST(KeysSenden, OnTheGermanLayoutAltGrCharactersWithAScanCodeAreSentWithAlt) {
  struct Case {
    std::string keys;
    Events events;
    std::size_t reports;
  };
  const Events kQ = Tap('Q', 0x10), kBackslashKey = Tap(0xDB, 0x0C);
  const Case cases[] = {
      {"a@b", Join({kA, With(false, true, kQ), kB}), 0},
      {"\\", With(false, true, kBackslashKey), 0},
      {"{@}", kQ, 0},
      {"{S-ALT-\\}", With(true, true, kBackslashKey), 0},
      {"a{b", Join({kA, With(false, true, Tap(0x37, 0x08)), kB}), 1},  // unclosed: the brace is typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SimWorld world;
    world.keyboard.SetLayout(sim::KeyboardLayout::kGerman);
    world.keyboard.oemKeyScanTypesCtrlAlt = true;
    KeysSenden(world.module(), c.keys);
    EXPECT_EQ(world.keyboard.events(), c.events);
    EXPECT_EQ(world.host.reports().size(), c.reports);
  }
}

// OemKeyScan reads OEM codes: "ä" is 0xE4 in ANSI but 0x84 in OEM 850, and "§" has no form in OEM 437.
TEST(KeysSenden, TheScanCodeIsLookedUpWithTheOemCode) {
  struct Case {
    int oemCodePage;
    Events events;
    std::size_t reports;
  };
  const Events kAe = Tap(0xDE, 0x28), kOe = Tap(0xC0, 0x27), kParagraph = With(true, false, Tap(0x33, 0x04));
  const Case cases[] = {
      {850, Join({kAe, kOe, kParagraph}), 0},
      {437, Join({kAe, kOe}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oemCodePage);
    SimWorld world;
    world.keyboard.SetLayout(sim::KeyboardLayout::kGerman);
    world.text.SetOemCodePage(c.oemCodePage);
    KeysSenden(world.module(), "\xC3\xA4\xC3\xB6\xC2\xA7");
    EXPECT_EQ(world.keyboard.events(), c.events);
    ASSERT_EQ(world.host.reports().size(), c.reports);
    for (const auto& r : world.host.reports())
      EXPECT_EQ(r.description, "Text has a character with no form in the OEM code page 437");
  }
}

TEST(KeysSenden, TheTraceCountsTheBurstButNeverShowsWhatWasTyped) {
  SimWorld world;
  KeysSenden(world.module(), "Pa55{TAB}w0rd{ENTER}");
  ASSERT_EQ(world.trace.Count("keys"), 1u);
  const auto keys = world.trace.Of("keys")[0];
  EXPECT_EQ(keys.fields["count"], static_cast<int>(world.keyboard.events().size()));
  for (const auto& e : world.trace.events()) EXPECT_EQ(e.fields.dump().find("Pa55"), std::string::npos);
}

TEST(KeysResetten, SwitchesOffLockKeysThatAreOnAndNotHeld) {
  struct Case {
    bool num, scroll, caps, capsHeld;
    Events events;
  };
  const Events num = Tap(144, 69), scroll = Tap(145, 70), caps = Tap(20, 58);
  const Case cases[] = {
      {false, false, false, false, {}},
      {false, false, true, false, caps},
      {true, true, true, false, Join({num, scroll, caps})},
      {false, false, true, true, {}},  // held down: the operator's business
      {true, false, true, true, num},
  };
  for (const auto& c : cases) {
    SimWorld world;
    world.keyboard.SetKeyState(144, c.num, false);
    world.keyboard.SetKeyState(145, c.scroll, false);
    world.keyboard.SetKeyState(20, c.caps, c.capsHeld);
    KeysResetten(world.module());
    EXPECT_EQ(world.keyboard.events(), c.events);
    EXPECT_EQ(world.keyboard.Toggled(20), c.caps && c.capsHeld);
    EXPECT_FALSE(world.keyboard.Toggled(144));
  }
}

}  // namespace
}  // namespace ovrelt
