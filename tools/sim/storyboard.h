#pragma once
// index.html: the run as a storyboard. One section per snapshot: the events since the snapshot before, then
// its picture (a relative <img src>, so the folder can be moved); routine traffic (ticks, reads, text
// look-ups) is counted in the open list and shown in full in a folded one.
#include <filesystem>
#include <string>

#include "tools/sim/runner.h"

namespace ovrelt::simtool {

std::string HtmlEscape(const std::string& text);
std::string StoryboardHtml(const std::string& title, const RunResult& result);
bool WriteStoryboard(const std::filesystem::path& file, const std::string& title, const RunResult& result,
                     std::string* error);

}  // namespace ovrelt::simtool
