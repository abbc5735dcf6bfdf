#pragma once
// The four host objects the control creates by ProgID, and what the DLL's entry points need of them.
#include <windows.h>

#include <atomic>

namespace sample {

enum class Kind { VariableServer, PathResolver, LanguageTexts, ErrorReport };

// Objects (and class factories) alive in this DLL: it may be unloaded when there are none.
extern std::atomic<long> g_liveObjects;
// This DLL, whose embedded type library the dual objects' IDispatch is built on.
extern HMODULE g_module;

// A new object of `kind`, asked for `riid`.
HRESULT CreateSampleObject(Kind kind, REFIID riid, void** out);

}  // namespace sample
