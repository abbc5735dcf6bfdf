#pragma once
// Heap allocations made by this process, counted by the replaced global operator new of alloc_count.cpp.
#include <cstdint>

namespace ovrelt::bench {

std::uint64_t Allocations();

}  // namespace ovrelt::bench
