#pragma once
// The value model the control speaks in: 16-bit Integer, 32-bit Long, Single, 16-bit Boolean, Variant.
#include <cstdint>
#include <string>
#include <variant>

namespace ovrelt {

using Integer = std::int16_t;
using Long = std::int32_t;
using Single = float;

// 16 bits wide; the host may pass any value, so callers compare with True rather than test for non-zero.
using Boolean = std::int16_t;
inline constexpr Boolean True = -1;
inline constexpr Boolean False = 0;
inline constexpr Boolean ToBoolean(bool b) { return b ? True : False; }

struct Empty {
  bool operator==(const Empty&) const = default;
};

// What the variable server hands back. bool is the host's VT_BOOL.
using Variant = std::variant<Empty, Integer, Long, Single, double, bool, std::string>;

}  // namespace ovrelt
