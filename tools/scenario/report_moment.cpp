// A moment of the report: the panel's state in words, and the moment's HTML.
#include "tools/scenario/report_moment.h"

#include "tools/scenario/page_style.h"

namespace ovrelt::simtool {
namespace {

using nlohmann::json;

// A missing key, a value that is no boolean and an `object` that is no object all read as false,
// so an incomplete trace line yields fewer facts instead of an exception.
bool Bool(const json& object, const char* key) {
  if (!object.is_object()) return false;
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// An invisible key gives "", which the caller leaves out. `function` picks the wording for a
// pressed key, and "ready" counts just for a function key that is down: ready gives "its program
// is open", otherwise "busy".
std::string KeyFact(const json& key, const char* word, bool function) {
  if (!Bool(key, "visible")) return {};
  const std::string name = word;
  if (!Bool(key, "down")) return name + " offered";
  if (!function) return name + " down: the step is acknowledged";
  return Bool(key, "ready") ? name + " down: its program is open" : name + " down, busy";
}

std::string Escaped(const std::string& text) { return HtmlEscape(text); }

// Text inside an element needs only these: the trace's many quotes stay as they are.
std::string ElementText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// The text is escaped but its line breaks are kept, as the stylesheet's .msgbox .text preserves
// them. The title holds a zero-width space, so the bar has content without showing a caption.
std::string MessageBox(const MomentLine& m) {
  // As the system draws a message box with only an OK button: the host's title bar, the text, the key.
  return "<figure class=\"msgbox-figure\"><div class=\"msgbox\" role=\"dialog\" aria-label=\"message box\">"
         "<div class=\"title\">&#8203;<span class=\"close\" aria-hidden=\"true\">\u00D7</span></div>"
         "<div class=\"text\">" +
         Escaped(m.text) +
         "</div><div class=\"keys\"><span class=\"ok\">OK</span></div></div>"
         "<figcaption class=\"muted\">message box at " +
         Seconds(m.t) + "</figcaption></figure>\n";
}

}  // namespace

// Fills panel, backColor and panelFacts of `m`, clearing old facts first. Facts are added in
// reading order: step text, OK key, function key, colour. A value that is neither null nor an
// object leaves the panel state as it was, Unknown in a fresh moment.
void DescribePanel(const json& panel, const TraceWriteOptions& options, ReportMoment& m) {
  m.panelFacts.clear();
  if (panel.is_null()) {
    m.panel = ReportMoment::Panel::Gone;
    m.panelFacts.push_back("The control is gone: no panel.");
    return;
  }
  if (!panel.is_object()) return;
  // Read before the visibility test, so a hidden panel keeps its colour too; asking() therefore
  // also requires the panel to be shown. -1 stands for no usable colour.
  m.backColor =
      panel.contains("backColor") && panel["backColor"].is_number() ? panel["backColor"].get<std::int64_t>() : -1;
  if (!Bool(panel, "visible")) {
    m.panel = ReportMoment::Panel::Hidden;
    m.panelFacts.push_back("The panel is hidden: the operator sees no step.");
    return;
  }
  m.panel = ReportMoment::Panel::Shown;
  if (panel.contains("text") && panel["text"].is_array()) {
    std::string text;
    const json& lines = panel["text"];
    // At most two lines count, and the second needs text2Visible. ["Change blade", "Press OK"]
    // gives "Change blade / Press OK" when it is visible and "Change blade" when not. Empty or
    // non-string entries are skipped without leaving a separator.
    for (std::size_t i = 0; i < lines.size() && i < 2; ++i) {
      if (!lines[i].is_string() || lines[i].get<std::string>().empty()) continue;
      if (i == 1 && !Bool(panel, "text2Visible")) continue;
      text += (text.empty() ? "" : " / ") + Clean(lines[i].get<std::string>(), options);
    }
    if (!text.empty()) m.panelFacts.push_back("Step text \u201C" + text + "\u201D");
  }
  // A missing key object defaults to null, for which KeyFact returns "", so it adds no fact.
  for (const auto& fact : {KeyFact(panel.value("okKey", json()), kOkKeyWord, false),
                           KeyFact(panel.value("funcKey", json()), kFunctionKeyWord, true)})
    if (!fact.empty()) m.panelFacts.push_back(fact);
  // The same value that asking() tests, so this fact and the badge in MomentHtml agree. Any other
  // colour than these two adds no fact.
  if (m.backColor == 0xFFFF)
    m.panelFacts.push_back("yellow: " + std::string(kPanelAskingWord));
  else if (m.backColor == 0xC0C0C0)
    m.panelFacts.push_back("light grey: nothing asked of the operator");
}

// Writes one section: heading with badges, problems, events, folded trace lines, then the scene
// with picture and message boxes. Texts from the run are escaped as they are inserted, so the
// moment must hold them raw.
std::string MomentHtml(const ReportMoment& m) {
  std::string h = "<section class=\"moment" + std::string(m.problems.empty() ? "" : " has-problems") + "\" id=\"" +
                  Escaped(m.anchor) + "\">\n<h3>";
  if (m.number)
    h += "<span class=\"num\">" + std::to_string(m.number) + "</span> " + Escaped(m.name) + " <span class=\"t\">at " +
         Seconds(m.t) + "</span>";
  else
    h += "After the last snapshot <span class=\"t\">until " + Seconds(m.t) + "</span>";
  if (!m.problems.empty()) h += " <span class=\"badge problem\">" + CountOf(m.problems.size(), "problem") + "</span>";
  if (m.panel == ReportMoment::Panel::Hidden)
    h += " <span class=\"badge\">" + std::string(kPanelHiddenWord) + "</span>";
  if (m.asking()) h += " <span class=\"badge asking\">" + std::string(kPanelAskingWord) + "</span>";
  h += "</h3>\n";

  if (!m.problems.empty()) {
    h += "<ul class=\"problems\">\n";
    // A problem with id 4 gets the anchor "problem-4" for links to jump to; id 0 gets no id
    // attribute, as several such problems would otherwise share one.
    for (const auto& p : m.problems)
      h += "<li" + (p.id ? " id=\"problem-" + std::to_string(p.id) + "\"" : std::string()) + ">" + Escaped(p.text) +
           "</li>\n";
    h += "</ul>\n";
  }

  h += "<div class=\"happened\">\n";
  // With no events to list, the routine count joins this sentence; otherwise it follows the list
  // as a line of its own.
  if (m.lines.empty() && m.earlier.empty())
    h += "<p class=\"muted\">Nothing but routine traffic since " +
         std::string(m.number == 1 ? "the start" : "the moment before") +
         (m.routine.empty() ? "." : ": " + Escaped(m.routine) + ".") + "</p>\n";
  else {
    h += "<p class=\"muted\">Since " + std::string(m.number == 1 ? "the start" : "the moment before") + " (" +
         Seconds(m.from) + "):</p>\n<ul class=\"events\">\n";
    if (!m.earlier.empty()) h += "<li class=\"ev earlier muted\">" + Escaped(m.earlier) + "</li>\n";
    for (const auto& line : m.lines)
      h += "<li class=\"ev " + std::string(ActorClass(line.actor)) + "\"><span class=\"t\">" + Seconds(line.t) +
           "</span> " + Escaped(line.text) + "</li>\n";
    h += "</ul>\n";
    if (!m.routine.empty()) h += "<p class=\"muted routine\">and " + Escaped(m.routine) + "</p>\n";
  }
  if (!m.raw.empty()) {
    h += "<details class=\"raw\"><summary>" + CountOf(m.raw.size(), "trace line") + "</summary><pre>";
    for (const auto& line : m.raw) h += ElementText(line) + "\n";
    h += "</pre></details>\n";
  }
  h += "</div>\n";

  // What came after the last snapshot has number 0 and no picture of its own, so the section
  // closes here without a scene.
  if (!m.number) return h + "</section>\n";
  h += "<div class=\"scene\">\n";
  const bool hidden = m.panel == ReportMoment::Panel::Hidden;
  std::string facts;
  for (const auto& fact : m.panelFacts) facts += (facts.empty() ? "" : "; ") + fact;
  if (!m.png.empty()) {
    // The stylesheet draws the data-label over the greyed picture through .panel-hidden::after, so
    // the class and the attribute must be set together.
    h += "<figure class=\"panel\"><a class=\"panel-frame" + std::string(hidden ? " panel-hidden" : "") + "\" href=\"" +
         Escaped(m.png) + "\"" + (hidden ? " data-label=\"" + std::string(kPanelHiddenWord) + "\"" : "") +
         "><img src=\"" + Escaped(m.png) + "\" alt=\"" + Escaped(m.name) + "\"></a>";
    h += "<figcaption>" + Escaped(facts) + "</figcaption></figure>\n";
  } else {
    h += "<p class=\"missing problem\">no picture: " + Escaped(m.error) + "</p>\n";
  }
  for (const auto& message : m.messages) h += MessageBox(message);
  if (m.moreMessages) h += "<p class=\"muted\">and " + CountOf(m.moreMessages, "more message box") + "</p>\n";
  h += "</div>\n";
  // With a picture the facts are its caption; without one they are written here so that the
  // panel's state is not lost.
  if (m.png.empty() && !facts.empty()) h += "<p class=\"panel-facts\">" + Escaped(facts) + "</p>\n";
  return h + "</section>\n";
}

}  // namespace ovrelt::simtool
