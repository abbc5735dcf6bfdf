#pragma once
// The recording host objects' classes: their own CLSIDs under the host ProgIDs. The test host DLL registers
// them; winhost serves the same classes from its own process.
#include <windows.h>

#include "backends/win32/host_progids.h"
#include "tools/hosting/recording_world.h"

namespace testhosts {

struct ClassEntry {
  Kind kind;
  CLSID clsid;
  const wchar_t* progId;
  const wchar_t* clsidText;
};

// {85411E6A-C6D0-4C6C-A1FB-DCDD62B0EC8C} ... our own CLSIDs; only the ProgIDs are shared with real hosts.
inline const ClassEntry kClasses[] = {
    {Kind::VariableServer,
     {0x85411e6a, 0xc6d0, 0x4c6c, {0xa1, 0xfb, 0xdc, 0xdd, 0x62, 0xb0, 0xec, 0x8c}},
     ovrelt::win::kVariableServerProgId,
     L"{85411E6A-C6D0-4C6C-A1FB-DCDD62B0EC8C}"},
    {Kind::PathResolver,
     {0xa14f8717, 0x1c69, 0x4df4, {0xbc, 0x7a, 0xaa, 0xb4, 0x74, 0x91, 0xa0, 0xca}},
     ovrelt::win::kPathResolverProgId,
     L"{A14F8717-1C69-4DF4-BC7A-AAB47491A0CA}"},
    {Kind::LanguageTexts,
     {0x771b0c52, 0x4a76, 0x4d56, {0x84, 0x6b, 0xf8, 0xb2, 0x8f, 0xe8, 0x98, 0x99}},
     ovrelt::win::kLanguageTextsProgId,
     L"{771B0C52-4A76-4D56-846B-F8B28FE89899}"},
    {Kind::ErrorReport,
     {0xfce48ec5, 0x4a6f, 0x4400, {0xb5, 0xee, 0xa9, 0x9f, 0x7d, 0xf9, 0xb0, 0x10}},
     ovrelt::win::kErrorReportProgId,
     L"{FCE48EC5-4A6F-4400-B5EE-A99F7DF9B010}"},
};

}  // namespace testhosts
