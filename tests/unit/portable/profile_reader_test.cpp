// The portable profile reader against the Windows results it stands in for, on small files of our own.
#include "backends/portable/profile_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/temp_folder.h"

namespace ovrelt::portable {
namespace {

namespace fs = std::filesystem;

// How the definitions file is read: a 255-character buffer and a default of 255 blanks.
constexpr std::uint32_t kBuffer = 255;
// As the default for a missing key these blanks come back as an empty string, because trailing
// blanks are dropped. It must stay above kStringCases, which copies it while the globals of this
// file are initialised in order of definition.
const std::string kBlanks(255, ' ');

// Profile files in a fresh folder per test, so tests and runs in parallel never share one.
class ProfileFiles {
 public:
  // Binary mode keeps each CR, LF and NUL as given, and truncation makes a second write of the
  // same name replace the first. The stream is closed before the check, so that an error while
  // flushing shows too.
  std::string write(const std::string& name, const std::string& bytes) const {
    const fs::path file = folder_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile in a
    // function that returns a string.
    EXPECT_TRUE(out.good()) << file;
    return file.string();
  }
  // Gives the name without creating the file, which the test for a missing file relies on.
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

 private:
  testsupport::TempFolder folder_{"ovrelt-profile"};
};

// A test with a fresh folder of profile files.
template <class Base>
class WithFiles : public Base {
 protected:
  // GoogleTest builds a new fixture object for each test and each table row, which is what makes
  // this folder a fresh one.
  ProfileFiles folder_;
};

// Puts the byte order mark first and then two bytes for each unit: U+20AC becomes 20 AC in
// big-endian order and AC 20 in little-endian order. A character outside the basic plane is
// already two units in the text, so it takes four bytes.
std::string utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// The number of code points in well-formed UTF-8, or -1 when it is not well-formed.
long utf8Characters(const std::string& s) {
  long count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte decides the length, and zero is left for bytes that cannot start a character:
    // 80 to BF, C0, C1 and F5 upwards. For E2 82 AC the length is 3, both following bytes pass the
    // 10xxxxxx test, and the loop counts one character.
    std::size_t length = 0;
    if (b < 0x80) length = 1;
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    if (b >= 0xE0 && b <= 0xEF) length = 3;
    if (b >= 0xF0 && b <= 0xF4) length = 4;
    if (length == 0 || i + length > s.size()) return -1;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return -1;
    }
    i += length;
  }
  return count;
}

// One call of the string reader with its result. There is no field for the returned count, since
// the test derives it from the expected text.
struct StringCase {
  const char* name;
  // The raw bytes of the file, not text in a fixed encoding. A std::string can hold a NUL, but the
  // NulEndsValue row must then pass its length of 12, or the literal would end at the NUL.
  std::string file;
  std::string section;
  std::string key;
  std::string defaultValue;
  // Counts characters and includes the place for the terminator: 4 lets "abc" through from
  // "abcdef", while 1 and 0 both give an empty result.
  std::uint32_t size;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name for a failed row
// instead of dumping the object's bytes.
void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

// Has one section and no WindowName key, so that asking for M2_Function_3 tests a missing section
// and asking for WindowName tests a missing key.
const std::string kDefinitions =
    "[M1_Function_3]\r\n"
    "Program=notepad.exe\r\n"
    "RemoteDeskTop=true\r\n"
    "Picture=Overview\r\n";

// Rows whose default is "dflt" tell a missing key from an empty value: the first gives "dflt", the
// second an empty string. With kBlanks as the default both would read as empty. Expected texts are
// UTF-8 whatever the encoding of the file, so the single byte E4 in a file without a mark is
// expected as U+00E4.
const StringCase kStringCases[] = {
    // Booleans are read as text: the caller compares the upper-cased text with TRUE.
    {"BooleanLowerCase", "[S]\nRemoteDeskTop=true\n", "S", "RemoteDeskTop", kBlanks, kBuffer, "true"},
    {"BooleanMixedCase", "[S]\nRemoteDeskTop=True\n", "S", "RemoteDeskTop", kBlanks, kBuffer, "True"},
    {"BooleanUpperCase", "[S]\nRemoteDeskTop=TRUE\n", "S", "RemoteDeskTop", kBlanks, kBuffer, "TRUE"},
    {"BooleanYes", "[S]\nRemoteDeskTop=yes\n", "S", "RemoteDeskTop", kBlanks, kBuffer, "yes"},
    {"BooleanOne", "[S]\nRemoteDeskTop=1\n", "S", "RemoteDeskTop", kBlanks, kBuffer, "1"},
    {"EmptyValueIsEmptyNotDefault", "[S]\nRemoteDeskTop=\n", "S", "RemoteDeskTop", "dflt", kBuffer, ""},
    {"QuotedEmptyValue", "[S]\nk=\"\"\n", "S", "k", "dflt", kBuffer, ""},

    // Missing things give the default, which loses its trailing blanks and is cut like a value.
    {"MissingKeyGivesBlankDefaultAsEmpty", kDefinitions, "M1_Function_3", "WindowName", kBlanks, kBuffer, ""},
    {"MissingSectionGivesDefault", kDefinitions, "M2_Function_3", "Program", "dflt", kBuffer, "dflt"},
    {"DefaultLosesTrailingBlanksOnly", kDefinitions, "M2_Function_3", "Program", "  a b  ", kBuffer, "  a b"},
    {"DefaultCutToSize", kDefinitions, "M2_Function_3", "Program", "abcdef", 4, "abc"},
    {"EmptyKeyNameFindsLineWithoutName", "[S]\n=v\n = w\n", "S", "", "dflt", kBuffer, "v"},
    {"EmptySectionNameIsTheLinesBeforeTheFirstHeader", "k=v\n[]\nk=w\n", "", "k", "dflt", kBuffer, "v"},
    {"LaterEmptySectionNameNeverFound", "[]\nk=w\n", "", "k", "dflt", kBuffer, "dflt"},
    {"BlankSectionNameIsTheEmptyName", "k=v\n", " ", "k", "dflt", kBuffer, "v"},
    {"LinesBeforeFirstSectionNotInNamedSection", "Program=x\n[S]\nPicture=y\n", "S", "Program", "dflt", kBuffer,
     "dflt"},

    // Sizes: at most size - 1 characters.
    {"ValueCutTo254", "[S]\nk=" + std::string(300, 'x') + "\n", "S", "k", kBlanks, kBuffer, std::string(254, 'x')},
    {"ValueThatFitsExactly", "[S]\nk=abc\n", "S", "k", kBlanks, 4, "abc"},
    {"SizeOneGivesNothing", "[S]\nk=abc\n", "S", "k", kBlanks, 1, ""},
    {"SizeZeroGivesNothing", "[S]\nk=abc\n", "S", "k", "dflt", 0, ""},
    {"CutCountsCharactersNotBytes", "[S]\nk=" + std::string(300, '\xE4') + "\n", "S", "k", kBlanks, kBuffer,
     [] {
       // The expected text is 254 characters but 508 bytes, as U+00E4 takes two bytes in UTF-8. A
       // reader that cut after 254 bytes would return 127 characters and fail.
       std::string s;
       for (int i = 0; i < 254; ++i) s += "\u00E4";
       return s;
     }()},

    // Sections and keys.
    {"SectionAndKeyIgnoreCase", "[m1_FUNCTION_3]\nprogram=x\n", "M1_Function_3", "PROGRAM", kBlanks, kBuffer, "x"},
    {"SecondBlockOfSameSectionInvisible", "[S]\na=1\n[T]\nb=2\n[s]\nb=3\na=9\n", "S", "b", "dflt", kBuffer, "dflt"},
    {"FirstBlockOfSameSectionFound", "[S]\na=1\n[T]\nb=2\n[s]\nb=3\na=9\n", "S", "a", "dflt", kBuffer, "1"},
    {"KeyOfOtherSectionNotFound", "[S]\na=1\n[T]\nb=2\n", "S", "b", "dflt", kBuffer, "dflt"},
    {"FirstDuplicateKeyWins", "[S]\nk=first\nK=second\n", "S", "k", kBlanks, kBuffer, "first"},
    {"NamesAndValuesTrimmed", "[S]\n \t key \t = \t value with  inner  blanks \t \n", "S", "key", kBlanks, kBuffer,
     "value with  inner  blanks"},
    {"BlanksInsideSectionBrackets", "[ section1 ]\nk=v\n", "section1", "k", kBlanks, kBuffer, "v"},
    {"TextAfterSectionBracketIgnored", "[S] ; note\nk=v\n", "S", "k", kBlanks, kBuffer, "v"},
    {"QueriedNamesTrimmed", "[S]\nk=v\n", " S ", " k ", kBlanks, kBuffer, "v"},
    {"OnlyFirstEqualsSplits", "[S]\nk=a=b\n", "S", "k", kBlanks, kBuffer, "a=b"},
    {"LineWithoutEqualsReadsAsMissing", "[S]\nflag\n", "S", "flag", "dflt", kBuffer, "dflt"},
    {"LineWithoutEqualsHidesLaterValue", "[S]\n k \nK=v\n", "S", "k", "dflt", kBuffer, "dflt"},
    {"BracketLineWithoutCloseIsKeyLine", "[S]\n[x=1\n", "S", "[x", kBlanks, kBuffer, "1"},
    {"NonAsciiNamesIgnoreCase", "[\xC4RGER]\n\xDC=1\n", "\u00E4rger", "\u00FC", kBlanks, kBuffer, "1"},

    // Quotes and comments.
    {"DoubleQuotesRemoved", "[S]\nname2=\"val2\"\n", "S", "name2", kBlanks, kBuffer, "val2"},
    {"QuotesKeepInnerBlanks", "[S]\nk=\"  a b  \"\n", "S", "k", kBlanks, kBuffer, "  a b  "},
    {"SingleQuotesRemoved", "[S]\nk='v'\n", "S", "k", kBlanks, kBuffer, "v"},
    {"UnmatchedQuotesKept", "[S]\nk=\"v'\n", "S", "k", kBlanks, kBuffer, "\"v'"},
    {"LoneQuoteKept", "[S]\nk=\"\n", "S", "k", kBlanks, kBuffer, "\""},
    {"QuotesNotAtBothEndsKept", "[S]\nk=\"a\" ; c\n", "S", "k", kBlanks, kBuffer, "\"a\" ; c"},
    {"QuotedValueCutAfterUnquoting", "[S]\nk=\"abcdef\"\n", "S", "k", kBlanks, 4, "abc"},
    // The closing quote takes a place in the buffer: a value that only just fits loses its last character.
    {"QuotedValueFillingBufferLosesLast", "[S]\nk=\"12\"\n", "S", "k", kBlanks, 3, "1"},
    {"QuotedValueOneShortOfBufferLosesLast", "[S]\nk=\"12\"\n", "S", "k", kBlanks, 2, "1"},
    {"QuotedValueWithRoomForQuote", "[S]\nk=\"12\"\n", "S", "k", kBlanks, 4, "12"},
    {"QuotedSingleCharacterInSizeTwo", "[S]\nk='v'\n", "S", "k", kBlanks, 2, ""},
    {"InlineCommentStaysInValue", "[S]\nk1 = v1 ; c\n", "S", "k1", kBlanks, kBuffer, "v1 ; c"},
    {"CommentLineIsNotTheKey", "[S]\n;k=x\n", "S", "k", "dflt", kBuffer, "dflt"},
    {"CommentLineFoundUnderItsOwnName", "[S]\n;k=x\n", "S", ";k", kBlanks, kBuffer, "x"},
    {"CommentedKeyThenRealKey", "[S]\n;Program=old\nProgram=new\n", "S", "Program", kBlanks, kBuffer, "new"},

    // Line ends, marks and code pages.
    {"CrOnlyLineEnds", "[S]\ra=1\rb=2\r[T]\rc=3", "S", "b", kBlanks, kBuffer, "2"},
    {"CrOnlySectionEnds", "[S]\ra=1\r[T]\rc=3", "S", "c", "dflt", kBuffer, "dflt"},
    {"LastLineWithoutEnd", "[S]\r\nk=v", "S", "k", kBlanks, kBuffer, "v"},
    {"CtrlZIsWhiteSpace", "[S]\r\nk=v\x1A\r\n\x1A", "S", "k", kBlanks, kBuffer, "v"},
    {"Utf8Bom", "\xEF\xBB\xBF[S]\r\nk=\xC3\xA4\xE2\x82\xAC\r\n", "S", "k", kBlanks, kBuffer, "\u00E4\u20AC"},
    {"Utf8BomInvalidSequence",
     "\xEF\xBB\xBF[S]\nk=a\xFF"
     "b\n",
     "S", "k", kBlanks, kBuffer, "a\uFFFDb"},
    {"Utf16LittleEndian", utf16(u"[S]\r\nk=\u00E4\u20AC\r\n", false), "S", "k", kBlanks, kBuffer, "\u00E4\u20AC"},
    {"Utf16BigEndian", utf16(u"[S]\r\nk=\u00E4\u20AC\r\n", true), "S", "k", kBlanks, kBuffer, "\u00E4\u20AC"},
    {"Utf16SurrogatePairIsOneCharacter", utf16(u"[S]\nk=\U0001F600x\n", false), "S", "k", kBlanks, 2, "\U0001F600"},
    // Left to the caller's conversion to its code page.
    {"CharacterOutsideCodePageKept", utf16(u"[S]\nk=\u03A9\u20AC\n", false), "S", "k", kBlanks, kBuffer,
     "\u03A9\u20AC"},
    {"Cp1252Umlaut", "[S]\nk=\xE4\n", "S", "k", kBlanks, kBuffer, "\u00E4"},
    {"Cp1252Euro", "[S]\nk=\x80\n", "S", "k", kBlanks, kBuffer, "\u20AC"},
    {"Cp1252UndefinedByte", "[S]\nk=\x81\x9F\n", "S", "k", kBlanks, kBuffer, "\u0081\u0178"},
    {"Cp1252NoBreakSpaceNotTrimmed", "[S]\nk=v\xA0\n", "S", "k", kBlanks, kBuffer, "v\u00A0"},
    {"NulEndsValue", std::string("[S]\nk=ab\0cd\n", 12), "S", "k", kBlanks, kBuffer, "ab"},
};

class ProfileStringCase : public WithFiles<::testing::TestWithParam<StringCase>> {};

TEST_P(ProfileStringCase, ReadsAsWindowsDoes) {
  const StringCase& c = GetParam();
  const std::string file = folder_.write("profile.ini", c.file);
  // Starts with text that no row expects, so a reader that leaves the output untouched fails even
  // where the result should be empty.
  std::string out = "stale";
  const std::uint32_t count = GetPrivateProfileStringA(c.section, c.key, c.defaultValue, out, c.size, file);
  EXPECT_EQ(out, c.expected);
  // The count is in characters, not bytes: a result of U+00E4 and U+20AC has five bytes and must
  // be reported as 2.
  EXPECT_EQ(static_cast<long>(count), utf8Characters(c.expected));
}

// The last argument names each test after its row. GoogleTest needs these names to be unique and
// made of letters, digits and underscores, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, ProfileStringCase, ::testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The value is joined straight onto the "k" and so brings its own equals sign. That lets a row
// change the key itself: "ey=5" makes the line "key=5", and k is then missing.
struct IntCase {
  const char* name;
  std::string value;  // what follows "k" on its line
  std::int32_t defaultValue;
  // Unsigned although the default is signed, so a default of -1 comes back as 4294967295.
  std::uint32_t expected;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

// Results are taken modulo 2 to the 32nd: 4294967297 gives 1 and -0x10 gives 4294967280. The rows
// with long runs of zeros probe the 29-character limit. After 29 zeros the 7 is the thirtieth
// character and is lost, giving 0. In quotes, 28 zeros and a 7 fill all 29 places, and the closing
// quote costs the 7. With 27 zeros there is room for the quote, and the result is 7.
const IntCase kIntCases[] = {
    {"Decimal", "=42", -1, 42},
    {"Beyond16Bits", "=65636", -1, 65636},
    {"NotANumberGivesZero", "=abc", -1, 0},
    {"MinusOneWraps", "=-1", 77, 4294967295u},
    {"WrapsAt32Bits", "=4294967297", -1, 1},
    {"Hex", "=0x1F", -1, 31},
    {"UpperCaseHexPrefixIsNoPrefix", "=0X1F", -1, 0},
    {"LeadingZeroIsDecimal", "=010", -1, 10},
    {"Octal", "=0o17", -1, 15},
    {"Binary", "=0b101", -1, 5},
    {"NegativeHex", "=-0x10", -1, 4294967280u},
    {"PlusSign", "=+7", -1, 7},
    {"TwoSignsGiveZero", "=+-7", -1, 0},
    {"LeadingDigitsOnly", "=42A9", -1, 42},
    {"HexStopsAtNonHexDigit", "=0x1G", -1, 1},
    {"PrefixWithoutDigits", "=0x", -1, 0},
    {"BinaryStopsAtTwo", "=0b12", -1, 1},
    {"QuotedBlanksSkipped", "=\"  12\"", -1, 12},
    {"OnlyFirst29CharactersParsed", "=" + std::string(29, '0') + "7", -1, 0},
    {"QuotedNumberLosesLastDigitAtBufferEnd", "=\"" + std::string(28, '0') + "7\"", -1, 0},
    {"QuotedNumberWithRoomForQuote", "=\"" + std::string(27, '0') + "7\"", -1, 7},
    {"EmptyValueGivesDefault", "=", 77, 77},
    {"QuotedEmptyValueGivesDefault", "=\"\"", 77, 77},
    {"MissingKeyGivesDefault", "ey=5", -1, 4294967295u},
    {"KeyWithoutEqualsGivesDefault", "", 77, 77},
};

class ProfileIntCase : public WithFiles<::testing::TestWithParam<IntCase>> {};

TEST_P(ProfileIntCase, ReadsAsWindowsDoes) {
  const IntCase& c = GetParam();
  // The section and key are written in another letter case than the call below uses, so each row
  // that finds its key also depends on names being matched without regard to case.
  const std::string file = folder_.write("profile.ini", "[M1_Function_3]\r\nk" + c.value + "\r\n");
  EXPECT_EQ(GetPrivateProfileIntA("m1_function_3", "K", c.defaultValue, file), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileIntCase, ::testing::ValuesIn(kIntCases),
                         [](const auto& info) { return std::string(info.param.name); });

// For tests that need several files, or several steps on one file, and so do not fit a table row.
class ProfileFile : public WithFiles<::testing::Test> {};

TEST_F(ProfileFile, MissingOrUnreadableFileGivesDefaults) {
  const std::string missing = folder_.path("missing.ini");
  const std::string folder = folder_.path("");
  for (const std::string& name : {missing, folder, std::string()}) {
    std::string out;
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", kBlanks, out, kBuffer, name), 0u) << name;
    EXPECT_EQ(out, "");
    // The default goes through the same trimming and cutting as in a readable file: "dflt" and two
    // blanks in a buffer of 3 leaves the two characters "df".
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "dflt  ", out, 3, name), 2u) << name;
    EXPECT_EQ(out, "df");
    EXPECT_EQ(GetPrivateProfileIntA("S", "k", -1, name), 4294967295u) << name;
  }
}

// No cache is passed in these calls, so each one has to reflect the file as it is at that moment,
// including its removal.
TEST_F(ProfileFile, ChangeTakesEffectAtNextRead) {
  const std::string file = folder_.write("f.ini", "[S]\nk=1\n");
  std::string out;
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", kBlanks, out, kBuffer, file), 1u);
  EXPECT_EQ(out, "1");
  // The new value has another length, so a stale answer would show in the count as well as in the
  // text.
  folder_.write("f.ini", "[S]\nk=22\n");
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", kBlanks, out, kBuffer, file), 2u);
  EXPECT_EQ(out, "22");
  EXPECT_EQ(GetPrivateProfileIntA("S", "k", -1, file), 22u);
  fs::remove(file);
  EXPECT_EQ(GetPrivateProfileIntA("S", "k", -1, file), 4294967295u);
}

// A cache keeps a file's text only while it is the same unchanged file: each kind of change is seen.
TEST_F(ProfileFile, ACacheSeesEveryChangeOfTheFile) {
  ProfileFileCache cache(0);
  const std::string file = folder_.write("f.ini", "[S]\nk=1\n");
  // The file is dated an hour back so that it does not count as changed just before the read, a
  // case that the next test covers on its own.
  const auto past = fs::last_write_time(file) - std::chrono::hours(1);
  fs::last_write_time(file, past);
  std::string out;
  // All reads share one cache and one output string. The default "missing" cannot be mistaken for
  // a stored value, so it shows clearly when the file is gone.
  auto read = [&] {
    GetPrivateProfileStringA("S", "k", "missing", out, kBuffer, file, &cache);
    return out;
  };
  EXPECT_EQ(read(), "1");
  // Nothing has changed since the read above, so the same text must come back whether or not it
  // was kept.
  EXPECT_EQ(read(), "1");
  folder_.write("f.ini", "[S]\nk=22\n");  // another size
  // Putting the old time back leaves the size, now 9 bytes instead of 8, as the sign of the
  // change.
  fs::last_write_time(file, past);
  EXPECT_EQ(read(), "22");
  folder_.write("f.ini", "[S]\nk=33\n");  // the same size, another time
  // The time moves backwards here, so a cache that looked just for a newer time than the one it
  // knows would still answer 22.
  fs::last_write_time(file, past - std::chrono::hours(1));
  EXPECT_EQ(read(), "33");
  const std::string other = folder_.write("g.ini", "[S]\nk=44\n");  // another file in its place
  // Size and time now equal those of the file about to be replaced, so the change has to be
  // noticed from the file's identity. The time must be set before the rename, while the file still
  // has this name.
  fs::last_write_time(other, past - std::chrono::hours(1));
  fs::rename(other, file);
  EXPECT_EQ(read(), "44");
  // The number reader gets the same cache and must agree with the string reader about the replaced
  // file.
  EXPECT_EQ(GetPrivateProfileIntA("S", "k", -1, file, &cache), 44u);
  // Text that was kept must not outlive its file: the next read has to give the default.
  fs::remove(file);
  EXPECT_EQ(read(), "missing");
}

// A file changed just before it was read is not kept: a rewrite of the same size within the file system's
// clock grain, with the same modification time, is still seen.
TEST_F(ProfileFile, ACacheKeepsNoFileChangedJustBeforeItWasRead) {
  ProfileFileCache cache;
  const std::string file = folder_.write("f.ini", "[S]\nk=1\n");
  const auto written = fs::last_write_time(file);
  std::string out;
  GetPrivateProfileStringA("S", "k", "missing", out, kBuffer, file, &cache);
  EXPECT_EQ(out, "1");
  folder_.write("f.ini", "[S]\nk=2\n");
  // Both versions are 8 bytes long and now carry the same time, and writing in place keeps the
  // same file. A cache that had kept the first text would have no sign of the change and would
  // still answer 1.
  fs::last_write_time(file, written);
  GetPrivateProfileStringA("S", "k", "missing", out, kBuffer, file, &cache);
  EXPECT_EQ(out, "2");
}

// The 1 MiB file has the same start and the same kind of filler, which shows that neither a long
// comment line nor a large file as such is the cause. The huge one is 9 bytes over 16 MiB, the 8
// of the head and one more, and is treated like a missing file, so the default comes back.
TEST_F(ProfileFile, FileOver16MiBIsUnreadable) {
  const std::string head = "[S]\nk=v\n";
  const std::string small = folder_.write("small.ini", head + std::string(1u << 20, ';'));
  const std::string huge = folder_.write("huge.ini", head + std::string((16u << 20) + 1, ';'));
  std::string out;
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "dflt", out, kBuffer, small), 1u);
  EXPECT_EQ(out, "v");
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "dflt", out, kBuffer, huge), 4u);
  EXPECT_EQ(out, "dflt");
}

// Random bytes behind every kind of mark: no crash, the count matches the text, the text is valid UTF-8.
TEST_F(ProfileFile, ArbitraryBytesNeverBreakTheReader) {
  // The seed is fixed, and the standard defines the sequence of mt19937, so the round named in a
  // failure can be run again with the same bytes.
  std::mt19937 random(20240611);
  const std::string marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  const std::string file = folder_.path("garbage.ini");
  for (int round = 0; round < 400; ++round) {
    // The mark changes each round and the header is added in four of every eight, so each mark is
    // tried both with and without it. With the header, the random bytes start out as the value of
    // k.
    std::string bytes = marks[round % 4];
    if (round % 8 < 4) bytes += "[S]\nk=";
    const std::size_t length = random() % 2048;
    for (std::size_t i = 0; i < length; ++i) {
      // Lean towards the bytes that steer the parser.
      const char steering[] = {'[', ']', '=', '\r', '\n', '"', '\0', 'S', 'k', ' '};
      // One byte in three comes from the steering list. Purely random bytes would rarely form a
      // header, a key or a quoted value.
      bytes += random() % 3 == 0 ? steering[random() % sizeof steering] : static_cast<char>(random() % 256);
    }
    folder_.write("garbage.ini", bytes);
    for (const std::uint32_t size : {0u, 1u, 7u, kBuffer}) {
      std::string out;
      const std::uint32_t count = GetPrivateProfileStringA("S", "k", kBlanks, out, size, file);
      // Size 0 needs its own limit, because size - 1 is unsigned and would wrap to 4294967295, a
      // bound that no count could break.
      EXPECT_LE(count, size == 0 ? 0 : size - 1);
      // utf8Characters returns -1 for bad UTF-8, which no count equals, so this one check covers
      // both the encoding and the count.
      EXPECT_EQ(utf8Characters(out), static_cast<long>(count)) << "round " << round;
    }
    // Any number is a possible answer here; the call must only come back.
    static_cast<void>(GetPrivateProfileIntA("S", "k", -1, file));
  }
}

}  // namespace
}  // namespace ovrelt::portable
