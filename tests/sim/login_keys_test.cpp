// The login keys the outputs hide: from which length a key is hidden, and that every occurrence of one in a
// text is masked, one right after another and again later.
#include "tools/scenario/login_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovrelt::simtool {
namespace {

// Checks how login keys are picked from definitions, found in a text and masked there. The helper
// gives each key a section of its own; the first test sends one key at a time through
// HiddenLoginKeys, whose result then drives HoldsLoginKey and MaskLoginKeys. The second test hands
// its key lists straight to those two, so the length limit does not decide what is masked there.
DefinitionsFile WithLoginKeys(const std::vector<std::string>& keys) {
  DefinitionsFile file;
  file.found = true;
  int line = 0;
  for (const auto& key : keys) {
    DefinitionSection section;
    section.line = ++line;
    section.name = "M1_Function_" + std::to_string(line);
    section.entries.push_back({++line, "LoginKey", key, key});
    file.sections.push_back(section);
  }
  return file;
}

TEST(LoginKeys, AKeyOfFourCharactersIsTheShortestHidden) {
  const struct {
    std::string key;
    bool hidden;
  } cases[] = {{"abc", false}, {"abcd", true}, {"abcde", true}, {"Op3rator{TAB}s3cret{ENTER}", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::vector<std::string> hidden = HiddenLoginKeys(WithLoginKeys({c.key}));
    EXPECT_EQ(hidden, c.hidden ? std::vector<std::string>{c.key} : std::vector<std::string>{});
    // For abc the hidden list is empty, so the text holds no key although abc stands in it.
    EXPECT_EQ(HoldsLoginKey("typed " + c.key + ".", hidden), c.hidden);
    EXPECT_EQ(MaskLoginKeys("typed " + c.key + ".", hidden), c.hidden ? "typed ***." : "typed " + c.key + ".");
  }
}

TEST(LoginKeys, EveryOccurrenceOfEveryKeyIsMasked) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> keys;
    std::string masked;
  } cases[] = {
      {"alone", "s3cr", {"s3cr"}, "***"},
      {"twice in a row", "s3crs3cr", {"s3cr"}, "******"},
      {"three times in a row, longer than the mask", "secretsecretsecret", {"secret"}, "*********"},
      {"again later", "keys s3cr, then s3cr{ENTER}", {"s3cr"}, "keys ***, then ***{ENTER}"},
      {"at both ends", "s3cr typed s3cr", {"s3cr"}, "*** typed ***"},
      {"after a partial match", "s3s3cr", {"s3cr"}, "s3***"},
      {"two keys right after each other", "Op3rs3cr", {"s3cr", "Op3r"}, "******"},
      {"the second key only", "user Op3r", {"s3cr", "Op3r"}, "user ***"},
      {"none", "no key here", {"s3cr"}, "no key here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // In s3s3cr the match begun at the first s fails at the third character, which itself starts
    // the real match, so the search must not skip past it.
    EXPECT_EQ(MaskLoginKeys(c.text, c.keys), c.masked);
    EXPECT_EQ(HoldsLoginKey(c.text, c.keys), c.masked != c.text);
    EXPECT_FALSE(HoldsLoginKey(c.masked, c.keys));
  }
}

}  // namespace
}  // namespace ovrelt::simtool
