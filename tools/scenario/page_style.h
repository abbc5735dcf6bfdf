#pragma once
// The one look of the simulator's pages (the dry run's report, the serve page, the atlas): the stylesheet
// and the words all three use for the same things.
#include <cstddef>
#include <string>

namespace ovrelt::simtool {

// The stylesheet, without <style>: readable type, the panel's grey and its asking yellow as accents, and
// an A4 print style. Nothing is fetched. Classes a page may use:
//   header.page-head (a band over the page; .sub for its second line), main (the page's column; main.wide
//   for a table wider than text), table.facts (label and value rows), table.grid (a data table),
//   .problem / .fine / .asking / .muted (what a line or cell says), .badge (+ .problem, .fine, .asking),
//   .t (a time), code, details.raw > pre (folded trace lines), .panel-frame (a panel picture),
//   .panel-hidden (a panel the operator did not see), .msgbox (a message box as drawn on the screen),
//   .no-print.
extern const char* const kPageStyle;

// "<style>...</style>", to put into a page's head.
std::string PageStyleElement();

// Text made safe for HTML, in an element or an attribute.
std::string HtmlEscape(const std::string& text);
// "1 report", "3 reports", "2 message boxes": a count with its noun in the number it agrees with.
std::string CountOf(std::size_t count, const std::string& noun);

// A status code the control receives from opening and closing an external application, in words:
// 1 "opened", 11 "not opened", 2 "closed", 12 "not closed"; any other code "code N".
std::string StatusCodeWord(int code);
// Its longer meaning, for a legend or a summary line.
std::string StatusCodeMeaning(int code);
// 11 and 12: the application did not do what was asked.
bool StatusCodeIsProblem(int code);

// The operator's two keys and the panel's states, named alike on every page.
inline constexpr const char* kOkKeyWord = "OK key";
inline constexpr const char* kFunctionKeyWord = "function key";
inline constexpr const char* kPanelHiddenWord = "panel hidden";
inline constexpr const char* kPanelAskingWord = "asking the operator";

}  // namespace ovrelt::simtool
