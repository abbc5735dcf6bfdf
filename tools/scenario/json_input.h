#pragma once
// Reading the simulator's input documents (scenarios, language texts): only regular files of bounded size,
// JSON of bounded nesting, and every failure one InputError naming the file and the JSON path.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/scenario/input_error.h"

namespace ovrelt::simtool {

// Deeper than any scenario needs; deep enough nesting would otherwise exhaust the stack where values are copied.
inline constexpr int kMaxJsonDepth = 64;
inline constexpr std::uintmax_t kMaxScenarioBytes = 64u << 20;
inline constexpr std::uintmax_t kMaxTextsBytes = 16u << 20;

// A JSON path as messages show it: events[3].press, variables["Ch1.T_zyk_linie<.mw_handein>"].
std::string JsonPathKey(const std::string& path, const std::string& key);
std::string JsonPathIndex(const std::string& path, std::size_t index);

// Why a path is no file to read, or "" for a regular file (links followed): "a directory", "a FIFO", ...
std::string NotARegularFile(const std::filesystem::path& file);

// The whole file, refusing anything but a regular file and more than `maxBytes`. The message is
// "<displayName>: <why>", and a FIFO or a device is never opened for reading.
std::string ReadInputFile(const std::filesystem::path& file, const std::string& displayName, std::uintmax_t maxBytes);

struct JsonDocument {
  nlohmann::json root;
  // The keys of the objects named in `keepOrderOf`, in the order the file writes them (the DOM sorts them).
  std::map<std::string, std::vector<std::string>> keyOrder;
};

// Parses `text`. A syntax error is "<displayName>: invalid JSON: line L, column C: ..." or, with
// `lineInPrefix`, "<displayName>:L: invalid JSON: ..."; any other failure "<displayName>: <path>: <problem>".
JsonDocument ParseJsonInput(const std::string& text, const std::string& displayName,
                            bool (*keepOrderOf)(const std::string& path) = nullptr, bool lineInPrefix = false);

}  // namespace ovrelt::simtool
