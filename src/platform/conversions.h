#pragma once
// Conversions with the classic rules: to Integer rounds halves to even and overflows outside 16 bits,
// numbers become decimal text, text becomes a number only when it is one.
#include <string>
#include <string_view>

#include "src/platform/vb_types.h"

namespace ovrelt {

double CDbl(const Variant& v);
Integer CInt(const Variant& v);
Integer CInt(double d);
Long CLng(const Variant& v);
Long CLng(double d);
Single CSng(const Variant& v);
Boolean CBool(const Variant& v);
std::string CStr(const Variant& v);

// Rounds to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double d);
// The whole part, rounded down (Int of the classic language).
inline double Int(double d);

// Decimal text without blanks.
std::string Str(long long n);
std::string Str(double d);

// 16-bit arithmetic that overflows like the classic language.
Integer AddInteger(long a, long b);
Integer MulInteger(long a, long b);
Integer ToInteger(long long n);

std::string UCase(std::string_view s);
// Removes spaces only (not tabs or other blanks) from both ends.
std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
// 1-based position of needle in haystack, 0 when absent; case-sensitive.
std::size_t InStr(std::string_view haystack, std::string_view needle);

}  // namespace ovrelt

#include <cmath>
inline double ovrelt::Int(double d) { return std::floor(d); }
