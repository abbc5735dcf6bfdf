/*
 * Checks the conversions and 16-bit arithmetic that follow Basic's rules rather than those of C++:
 * halves round to even, True is -1, and results out of range raise a numbered error. ErrorOf turns
 * such an error into a number, so tables and single checks can compare it like any other value.
 */
#include "src/platform/conversions.h"

#include <gtest/gtest.h>

#include <limits>

#include "src/platform/runtime_error.h"

namespace ovrelt {
namespace {

// Returns 0 when nothing is thrown. Exceptions other than RuntimeError pass through and fail the
// test.
Long ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.number;
  }
  return 0;
}

TEST(CInt, RoundsHalvesToEvenAndOverflowsOutside16Bits) {
  struct Case {
    Variant in;
    Integer out;
    Long error;
  };
  // The range is checked after rounding: 32767.4 becomes 32767 and fits, but 32767.5 goes to the
  // even 32768 and overflows with error 6. Text that is not a number gives error 13.
  const Case cases[] = {
      {2.5, 2, 0},         {3.5, 4, 0},       {-2.5, -2, 0},          {-3.5, -4, 0},
      {2.4999, 2, 0},      {32767.4, 32767, 0}, {32767.5, 0, 6},      {32768, 0, 6},
      {Long{-32768}, -32768, 0}, {-32768.6, 0, 6}, {std::string("abc"), 0, 13}, {std::string(""), 0, 13},
      {std::string(" 12 "), 12, 0}, {std::string("2.5"), 2, 0}, {true, -1, 0}, {Empty{}, 0, 0},
      {Single{7.5f}, 8, 0},
  };
  for (const auto& c : cases) {
    Integer got = 0;
    Long error = ErrorOf([&] { got = CInt(c.in); });
    EXPECT_EQ(error, c.error) << CStr(c.in);
    if (c.error == 0) {
      EXPECT_EQ(got, c.out) << CStr(c.in);
    }
  }
}

TEST(CStr, NumbersBecomeDecimalTextWithoutBlanks) {
  EXPECT_EQ(CStr(Integer{12}), "12");
  EXPECT_EQ(CStr(Long{-7}), "-7");
  EXPECT_EQ(CStr(2.5), "2.5");
  EXPECT_EQ(CStr(Single{0.1f}), "0.1");
  EXPECT_EQ(CStr(true), "True");
  EXPECT_EQ(CStr(Empty{}), "");
  EXPECT_EQ(Str(1000.0), "1000");
}

TEST(CSng, OverflowsOnlyWhereTheValueRoundsPastTheLargestSingle) {
  const Single largest = std::numeric_limits<Single>::max();
  EXPECT_EQ(CSng(Variant(CStr(largest))), largest);
  EXPECT_EQ(CSng(Variant(CStr(-largest))), -largest);
  // This lies just below the midpoint between the largest Single and 2^128, so it rounds down. The
  // next value is that midpoint, where the tie goes to the even neighbour 2^128 and overflows.
  EXPECT_EQ(CSng(0x1.fffffefffffffp127), largest);
  EXPECT_EQ(ErrorOf([] { CSng(0x1.ffffffp127); }), err::kOverflow);
  EXPECT_EQ(ErrorOf([] { CSng(-1e39); }), err::kOverflow);
  EXPECT_EQ(CSng(Variant(std::string("0.1"))), 0.1f);
}

TEST(CBool, NumbersAndWordsButNothingElse) {
  EXPECT_EQ(CBool(Integer{0}), False);
  EXPECT_EQ(CBool(Integer{1}), True);
  EXPECT_EQ(CBool(std::string("true")), True);
  EXPECT_EQ(CBool(std::string("FALSE")), False);
  EXPECT_EQ(CBool(false), False);
  EXPECT_EQ(ErrorOf([] { CBool(std::string("yes")); }), err::kTypeMismatch);
}

TEST(Text, TrimRemovesSpacesOnlyAndUCaseKeepsOtherBytes) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");
  EXPECT_EQ(UCase("Editor - ä"), "EDITOR - Ä");
  // Positions count from 1, and 0 means not found; the search is case-sensitive.
  EXPECT_EQ(InStr("Glue.gif", ".gif"), 5u);
  EXPECT_EQ(InStr("Glue.GIF", ".gif"), 0u);
}

TEST(IntegerArithmetic, OverflowsLike16Bits) {
  EXPECT_EQ(AddInteger(32000, 767), 32767);
  EXPECT_EQ(ErrorOf([] { AddInteger(32767, 1); }), err::kOverflow);
  // 200 × 200 = 40000 would fit a C++ int, so the limit of 32767 has to be checked explicitly.
  EXPECT_EQ(ErrorOf([] { MulInteger(200, 200); }), err::kOverflow);
}

}  // namespace
}  // namespace ovrelt
