#pragma once
// What Windows pairs with an ANSI code page, for every world that is told only the ANSI one, and how a
// conversion into a code page fails in every world.
#include <string>

#include "src/platform/runtime_error.h"

namespace ovrelt::portable {

// The OEM code page of a Windows system whose ANSI code page is `ansiCodePage`.
constexpr int PairedOemCodePage(int ansiCodePage) {
  switch (ansiCodePage) {
    case 1250:
      return 852;
    case 1251:
      return 866;
    case 1252:
      return 437;
    case 1253:
      return 737;
    case 1254:
      return 857;
    case 1255:
      return 862;
    case 1256:
      return 720;
    case 1257:
      return 775;
    default:
      return ansiCodePage;  // the East Asian, Thai, Vietnamese and UTF-8 ones are their own
  }
}

// A text with a character that code page `codePage` lacks; `which` is its role, "ANSI" or "OEM". The text
// may be a typed login: the error names neither the character nor its place.
inline RuntimeError NoFormInCodePage(const char* which, int codePage) {
  return RuntimeError(err::kIllegalCall, std::string("Text has a character with no form in the ") + which +
                                             " code page " + std::to_string(codePage));
}

}  // namespace ovrelt::portable
