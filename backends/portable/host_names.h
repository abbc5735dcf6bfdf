#pragma once
// The names of the host's objects, as every world gives them: the ProgIDs under
// which the control creates them (a panel application registers its own objects
// under these, see the README), which are also the source of each error such an
// object raises and of the error the control gives when it cannot create one.
#define OVRELT_VARIABLE_SERVER_PROGID "OvreltSchrittleiste.VariableServer"
#define OVRELT_PATH_RESOLVER_PROGID "OvreltSchrittleiste.PathResolver"
#define OVRELT_LANGUAGE_TEXTS_PROGID "OvreltSchrittleiste.LanguageTexts"
#define OVRELT_ERROR_REPORT_PROGID "OvreltSchrittleiste.ErrorReport"

namespace ovrelt::hostnames {

inline constexpr char kVariableServer[] = OVRELT_VARIABLE_SERVER_PROGID;
inline constexpr char kPathResolver[] = OVRELT_PATH_RESOLVER_PROGID;
inline constexpr char kLanguageTexts[] = OVRELT_LANGUAGE_TEXTS_PROGID;
inline constexpr char kErrorReport[] = OVRELT_ERROR_REPORT_PROGID;
// What a failed creation of any of them says, whatever made it fail (error
// 429).
inline constexpr char kCannotCreate[] = "ActiveX component can't create object";

}  // namespace ovrelt::hostnames
