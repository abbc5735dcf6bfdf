#pragma once
// A process variable's value to and from JSON, as every world's trace and scenario write it. An integer
// reads back as the narrowest of Integer, Long and Double that holds it. Header-only: the caller brings
// nlohmann-json, as it does for the panel state.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "src/platform/vb_types.h"

namespace ovrelt::portable {

inline nlohmann::json ToJson(const Variant& v) {
  struct Visitor {
    nlohmann::json operator()(Empty) const { return nullptr; }
    nlohmann::json operator()(Integer i) const { return i; }
    nlohmann::json operator()(Long l) const { return l; }
    nlohmann::json operator()(Single s) const { return s; }
    nlohmann::json operator()(double d) const { return d; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, v);
}

inline Variant FromJson(const nlohmann::json& j) {
  if (j.is_boolean()) return j.get<bool>();
  if (j.is_number_integer()) {
    auto n = j.get<long long>();
    if (n >= INT16_MIN && n <= INT16_MAX) return static_cast<Integer>(n);
    if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<Long>(n);
    return static_cast<double>(n);
  }
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) return j.get<std::string>();
  return Empty{};
}

}  // namespace ovrelt::portable
