#pragma once
// The one page of `schrittleiste-sim serve`: plain HTML and script, no framework.
#include <string>

namespace ovrelt::simtool {

const std::string& ServePageHtml();

}  // namespace ovrelt::simtool
