#pragma once
// The recording host objects' classes, for the class factories.
#include <atomic>

#include "tools/hosting/recording_world.h"

namespace testhosts {

extern std::atomic<long> g_liveObjects;
extern HMODULE g_module;

// A new object of `kind` (reading the world afresh), or the scripted creation failure.
HRESULT CreateHostObject(Kind kind, REFIID riid, void** out);

}  // namespace testhosts
