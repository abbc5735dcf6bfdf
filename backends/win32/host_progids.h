#pragma once
// The ProgIDs under which the control creates the host's objects, in the wide
// form COM takes (backends/portable/host_names.h holds them).
#include "backends/portable/host_names.h"

namespace ovrelt::win {

inline constexpr wchar_t kVariableServerProgId[] = L"" OVRELT_VARIABLE_SERVER_PROGID;
inline constexpr wchar_t kPathResolverProgId[] = L"" OVRELT_PATH_RESOLVER_PROGID;
inline constexpr wchar_t kLanguageTextsProgId[] = L"" OVRELT_LANGUAGE_TEXTS_PROGID;
inline constexpr wchar_t kErrorReportProgId[] = L"" OVRELT_ERROR_REPORT_PROGID;

}  // namespace ovrelt::win
