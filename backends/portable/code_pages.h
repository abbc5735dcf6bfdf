#pragma once
// What Windows pairs with an ANSI code page, for every world that is told only the ANSI one.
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

}  // namespace ovrelt::portable
