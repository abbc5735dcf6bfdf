/*
 * Builds one HTML page from a finished run by walking its event list, cut at the index each
 * snapshot holds. EventsBetween turns each slice into cleaned text rows, EventList renders them as
 * HTML, and StoryboardHtml puts the sections together with what follows the last snapshot. Event
 * text stays unescaped until it is put into the page, where HtmlEscape is applied. The page is
 * built in memory and written in one go.
 */
#include "tools/sim/storyboard.h"

#include <cstdio>
#include <map>
#include <set>

namespace ovrelt::simtool {
namespace {

const std::set<std::string> kRoutine = {"tick", "read", "lookupText"};

std::string Seconds(std::int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000.0);
  return text;
}

struct Shown {
  std::int64_t t = 0;
  std::string ev;
  std::string detail;
};

// The events in [from, to) as the storyboard shows them: the trace's own lines and the scenario's markers.
std::vector<Shown> EventsBetween(const RunResult& r, std::size_t from, std::size_t to) {
  std::vector<Shown> out;
  // Both bounds are checked, so a slice reaching past the end is cut short and a start beyond it
  // gives no rows.
  for (std::size_t i = from; i < to && i < r.events.size(); ++i) {
    const auto& e = r.events[i];
    if (e.ev == "scenario") {
      // Markers are handled first because TraceLine returns null for this kind. Bypassing it also
      // means the detail has to be cleaned here; bytes that are not UTF-8 are replaced when
      // dumping instead of throwing.
      std::string detail = "events[" + std::to_string(e.fields.value("index", 0)) + "] " +
                           e.fields.value("action", std::string()) + " " +
                           CleanJson(e.fields.value("detail", nlohmann::json()), r.output)
                               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      out.push_back({e.t, "scenario", detail});
      continue;
    }
    nlohmann::ordered_json line = TraceLine(e, r.output);
    // Kinds the trace leaves out are dropped here too; a snapshot is dropped because its section
    // already shows it.
    if (line.is_null() || e.ev == "snapshot") continue;
    // Time and kind travel in their own fields of Shown, so only the remaining fields make up the
    // detail, which is empty when there are none.
    line.erase("t");
    line.erase("ev");
    out.push_back({e.t, e.ev, line.empty() ? "" : line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
  }
  return out;
}

void EventList(std::string& html, const std::vector<Shown>& events) {
  std::size_t routine = 0;
  std::map<std::string, std::size_t> counts;
  html += "<ul class=\"events\">\n";
  for (const auto& e : events) {
    if (kRoutine.count(e.ev)) {
      ++routine;
      ++counts[e.ev];
      continue;
    }
    html += "<li><span class=\"t\">" + Seconds(e.t) + "</span> <b>" + HtmlEscape(e.ev) + "</b> " +
            HtmlEscape(e.detail) + "</li>\n";
  }
  if (routine) {
    std::string summary;
    // The map keeps the kinds in name order, whatever came first: "2 lookupText, 12 read, 40
    // tick".
    for (const auto& [ev, n] : counts) summary += (summary.empty() ? "" : ", ") + std::to_string(n) + " " + ev;
    html += "<li class=\"routine\">and " + HtmlEscape(summary) + "</li>\n";
  }
  html += "</ul>\n";
  // Without routine events the open list is already complete, so the folded copy is left out.
  if (routine) {
    html += "<details><summary>all " + std::to_string(events.size()) + " events</summary><ul class=\"events\">\n";
    for (const auto& e : events)
      html += "<li><span class=\"t\">" + Seconds(e.t) + "</span> <b>" + HtmlEscape(e.ev) + "</b> " +
              HtmlEscape(e.detail) + "</li>\n";
    html += "</ul></details>\n";
  }
}

}  // namespace

// Works one character at a time, so an ampersand it has just written is not escaped again. Both
// quote marks are covered, so the result fits in attributes such as src and alt.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string StoryboardHtml(const std::string& title, const RunResult& r) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                     HtmlEscape(title) +
                     "</title>\n<style>\n"
                     "body { font-family: sans-serif; margin: 1.5em; }\n"
                     "section { margin-bottom: 2em; border-top: 1px solid #ccc; }\n"
                     "img { border: 1px solid #888; max-width: 100%; image-rendering: pixelated; }\n"
                     ".events { font-family: monospace; font-size: 0.9em; list-style: none; padding-left: 0; }\n"
                     ".t { color: #666; }\n.routine { color: #666; }\n.missing { color: #a00; }\n"
                     "</style>\n</head>\n<body>\n<h1>" +
                     HtmlEscape(title) + "</h1>\n<p>" + Seconds(r.virtualTime) + " of virtual time, " +
                     std::to_string(r.ticks) + " ticks, " + std::to_string(r.reports) + " reports, " +
                     std::to_string(r.messages) + " messages, " + std::to_string(r.hostErrors) + " host errors.</p>\n";
  std::size_t from = 0;
  for (std::size_t n = 0; n < r.snapshots.size(); ++n) {
    const auto& s = r.snapshots[n];
    html += "<section id=\"snapshot-" + std::to_string(n + 1) + "\">\n<h2>" + std::to_string(n + 1) + ". " +
            HtmlEscape(s.name) + " <span class=\"t\">at " + Seconds(s.t) + "</span></h2>\n";
    EventList(html, EventsBetween(r, from, s.traceIndex));
    if (!s.png.empty())
      html += "<p><img src=\"" + HtmlEscape(s.png) + "\" alt=\"" + HtmlEscape(s.name) + "\"></p>\n";
    else
      html += "<p class=\"missing\">no picture: " + HtmlEscape(s.error) + "</p>\n";
    html += "</section>\n";
    // Skips the snapshot event itself. With snapshots at indexes 5 and 9 the slices are 0 to 4, 6
    // to 8, and the rest from 10.
    from = s.traceIndex + 1;
  }
  std::vector<Shown> rest = EventsBetween(r, from, r.events.size());
  if (!rest.empty()) {
    html += "<section id=\"end\">\n<h2>After the last snapshot <span class=\"t\">until " + Seconds(r.virtualTime) +
            "</span></h2>\n";
    EventList(html, rest);
    html += "</section>\n";
  }
  html += "</body>\n</html>\n";
  return html;
}

bool WriteStoryboard(const std::filesystem::path& file, const std::string& title, const RunResult& result,
                     std::string* error) {
  return WriteWholeFile(file, StoryboardHtml(title, result), error);
}

}  // namespace ovrelt::simtool
