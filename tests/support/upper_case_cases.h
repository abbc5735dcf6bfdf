/*
 * Pairs mixed-case strings with the upper-case text expected for them, each under a label for
 * failure messages, so that several tests can loop over the same rows.
 */
#pragma once
// Upper case as both worlds must give it, whatever the user's locale: the system's invariant mapping, one
// character to one character.
#include <string>

namespace ovrelt::testsupport {

struct UpperCaseCase {
  const char* what;
  std::string in, out;
};

// One character to one character decides the odd rows: sharp s stays, because its capital form
// would be two letters, and U+0130 is already upper case. U+00FF and U+00B5 map to U+0178 and
// U+039C, outside Latin-1, so a fixed offset within that block would not do.
inline const UpperCaseCase kUpperCaseCases[] = {
    {"titles", "Editor - doc.txt DCWindow", "EDITOR - DOC.TXT DCWINDOW"},
    {"dotted and dotless i", "i \u0131 \u0130 I", "I I \u0130 I"},
    {"Latin-1", "gr\u00f6\u00dfe \u00e4\u00e9\u00fe\u00ff \u00b5", "GR\u00d6\u00dfE \u00c4\u00c9\u00de\u0178 \u039c"},
    {"Czech", "p\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148",
     "P\u0158\u00cdLI\u0160 \u017dLU\u0164OU\u010cK\u00dd K\u016e\u0147"},
    {"Turkish", "\u0131\u015f\u011f\u00fc\u00e7\u00f6 istanbul", "I\u015e\u011e\u00dc\u00c7\u00d6 ISTANBUL"},
    {"Greek, final sigma and iota subscript",
     "\u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03c3\u03bf\u03c6\u03cc\u03c2 \u0345 \u1f80",
     "\u039a\u0391\u039b\u0397\u039c\u0388\u03a1\u0391 \u03a3\u039f\u03a6\u038c\u03a3 \u0399 \u1f88"},
    {"Cyrillic", "\u0441\u044a\u0435\u0448\u044c \u0435\u0449\u0451",
     "\u0421\u042a\u0415\u0428\u042c \u0415\u0429\u0401"},
    {"digraphs, title case too", "\u01c6 \u01c5", "\u01c4 \u01c4"},
    {"Roman numerals and circled letters", "\u2170\u217f \u24d0\u24e9", "\u2160\u216f \u24b6\u24cf"},
    {"beyond the first plane", "\U00010428", "\U00010400"},
    {"nothing to do", "", ""},
};

}  // namespace ovrelt::testsupport
