#pragma once
// The ProgIDs under which the control creates the host's objects. A panel application registers its
// own objects under these names (see the README).

namespace ovrelt::win {

inline constexpr wchar_t kVariableServerProgId[] = L"OvreltSchrittleiste.VariableServer";
inline constexpr wchar_t kPathResolverProgId[] = L"OvreltSchrittleiste.PathResolver";
inline constexpr wchar_t kLanguageTextsProgId[] = L"OvreltSchrittleiste.LanguageTexts";
inline constexpr wchar_t kErrorReportProgId[] = L"OvreltSchrittleiste.ErrorReport";

}  // namespace ovrelt::win
