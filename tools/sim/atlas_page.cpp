// The atlas's index.html and the places of its flags: where each flag stands, a list of them linking to
// their panels, and the table of every panel with its header row and step column kept in view.
#include <map>
#include <set>
#include <utility>

#include "tools/scenario/page_style.h"
#include "tools/scenario/storyboard.h"
#include "tools/sim/atlas.h"
#include "tools/sim/text_helpers.h"

namespace ovrelt::simtool {
namespace {

// A flag list links at most this many of the steps a flag is on; the rest are counted.
constexpr std::size_t kLinkedSteps = 12;

// The wording for one kind of flag: `one` and `many` go into the summary's counts, `badge` onto
// the flag's entry in the list.
struct KindWords {
  const char* kind;
  const char* one;
  const char* many;
  const char* badge;
};
// The `kind` strings must match AtlasFlag::kind exactly. A kind with no row here still shows, with
// the general wording from KindWordsOf.
constexpr KindWords kKinds[] = {
    {"overflow", "text that does not fit", "texts that do not fit", "does not fit"},
    {"missing-text", "missing text", "missing texts", "text missing"},
    {"key-only", "text that is only its key", "texts that are only their key", "only the key"},
    {"picture", "picture problem", "picture problems", "picture"},
    {"report", "report", "reports", "report"},
};

// The returned reference points into the constant table or at a function static, so it stays valid
// for the whole run and callers may hold on to it.
const KindWords& KindWordsOf(const std::string& kind) {
  for (const auto& k : kKinds)
    if (kind == k.kind) return k;
  static const KindWords kOther{"", "flag", "flags", "flag"};
  return kOther;
}

// Only exactly 1 takes the singular: 1 gives "1 missing text", while 3 gives "3 missing texts".
std::string Counted(std::size_t n, const KindWords& words) {
  return std::to_string(n) + " " + (n == 1 ? words.one : words.many);
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return out;
}

// A cell's position as three indexes, into Atlas::steps, Atlas::languages and Atlas::resolutions.
struct Place {
  std::size_t step, language, resolution;
};

// The inverse of Atlas::cell. With 3 languages and 2 widths a step takes 6 cells, so cell 9 is
// step 1 (9 / 6), language 1 (3 / 2) and width 1 (9 % 2). The atlas must have at least one
// language and one width, or the divisions are by zero.
Place PlaceOf(const Atlas& atlas, std::size_t cell) {
  const std::size_t widths = atlas.resolutions.size(), perStep = atlas.languages.size() * widths;
  return {cell / perStep, (cell % perStep) / widths, cell % widths};
}

// The set holds indexes, not pixel counts, so the widths come out once each and in the order of
// Atlas::resolutions.
std::string Widths(const Atlas& atlas, const std::set<std::size_t>& resolutions) {
  std::vector<std::string> widths;
  for (std::size_t r : resolutions) widths.push_back(std::to_string(atlas.resolutions[r]));
  return Listed(widths) + " pixels";
}

std::string StepLabel(const AtlasStep& step) { return step.designation + " step " + std::to_string(step.step); }

// The text key with a chance to break after each dot, so that the step column stays narrow.
std::string BreakableKey(const std::string& key) {
  // Escaping comes before the breaks are added; the other way round, the <wbr> tags would be
  // escaped as well and show up as text.
  std::string out;
  for (char c : HtmlEscape(key)) {
    out += c;
    if (c == '.') out += "<wbr>";
  }
  return out;
}

// The anchor of a panel, made from its index in Atlas::cells. The table's cells and the links in
// the flag list both take it from here, so they have to agree on that index.
std::string CellId(std::size_t cell) { return "c-" + std::to_string(cell); }

// An error alone makes a panel flagged, even though it is no AtlasFlag and so turns up in no group
// of GroupFlags.
bool Flagged(const AtlasCell& cell) { return !cell.flags.empty() || !cell.error.empty(); }

// The page's own rules beside the shared stylesheet: the table scrolls in its own box, so that the page is
// never wider than the window and the header row and the step column stay in view.
constexpr const char* kAtlasStyle = R"CSS(
ul.flag-list li { margin: 0.2em 0; padding: 0.15em 0.6em; font-size: 0.93em; }
.flag-list .where { font-weight: 600; }
.flag-list .on { display: block; color: var(--muted); }
.filter { margin: 0.8em 0 0.4em; }
.atlas-scroll { overflow: auto; max-height: calc(100vh - 1.5rem); border: 1px solid var(--rule); }
table.atlas th, table.atlas td { border: 1px solid var(--rule); padding: 4px; vertical-align: top; text-align: left;
  background: var(--paper); }
table.atlas thead th { position: sticky; top: 0; z-index: 2; background: var(--band); white-space: nowrap; }
table.atlas thead tr + tr th { top: var(--head-row, 1.9em); }
table.atlas th.step { position: sticky; left: 0; z-index: 1; min-width: 8em; max-width: 11em; }
table.atlas thead th.step { z-index: 3; }
table.atlas thead th > span { position: sticky; left: calc(var(--step-column, 8em) + 6px); }
table.atlas td { scroll-margin: 4.5em 0 0 12em; }
table.atlas td img { display: block; max-width: none; image-rendering: pixelated; }
table.atlas td.flagged { background: var(--problem-bg); }
table.atlas td:target { outline: 3px solid var(--link); outline-offset: -3px; }
ul.flags { width: 0; min-width: calc(100% - 1.2em); margin: 4px 0 0 1.2em; padding: 0; overflow-wrap: anywhere; }
ul.flags li { color: var(--problem); }
body.only-flagged tr.clean, body.only-flagged .clean-col, body.only-flagged td.clean > * { display: none; }
@media print { .atlas-scroll { overflow: visible; max-height: none; border: 0; } }
)CSS";

// The stylesheet hides clean rows and columns once the body has the class only-flagged, but a
// language header spans several columns, so the script also sets its colSpan to the number still
// showing and hides it at 0. Hiding changes the sizes of the header, hence the call of stick() at
// the end of filter(). The call on the last line brings the table in step with the checkbox as it
// stands on loading.
constexpr const char* kAtlasScript = R"JS(
'use strict';
const onlyFlagged = document.getElementById('onlyFlagged'), table = document.querySelector('table.atlas');
// The width row sticks just under the language row, and the headers' labels just right of the step column,
// whatever size the type gives them.
function stick() {
  table.style.setProperty('--head-row', table.tHead.rows[0].getBoundingClientRect().height + 'px');
  table.style.setProperty('--step-column', table.tHead.rows[0].cells[0].getBoundingClientRect().width + 'px');
}
function filter() {
  document.body.classList.toggle('only-flagged', onlyFlagged.checked);
  for (const th of table.querySelectorAll('th.lang')) {
    const span = Number(onlyFlagged.checked ? th.dataset.flaggedSpan : th.dataset.span);
    th.hidden = span === 0;
    if (span) th.colSpan = span;
  }
  stick();
}
onlyFlagged.addEventListener('change', filter);
new ResizeObserver(stick).observe(table.tHead);
filter();
)JS";

}  // namespace

std::vector<AtlasFlagGroup> GroupFlags(const Atlas& atlas) {
  std::vector<AtlasFlagGroup> groups;
  // The flag on the key keeps the same text on a panel and on no panel in two groups, so a group
  // fills either `cells` or `resolutions`, not both.
  std::map<std::pair<bool, std::string>, std::size_t> byText;  // (on no panel, text) -> group
  auto add = [&](bool noPanel, const AtlasFlag& flag) -> AtlasFlagGroup& {
    std::string text = FormatFlag(flag);
    // For a text already known, emplace inserts nothing and `it` leads to the earlier group. For a
    // new one, the stored index is that of the group the next line appends. The pair takes a copy
    // of `text`, which is why it can still be moved from afterwards.
    auto [it, fresh] = byText.emplace(std::make_pair(noPanel, text), groups.size());
    if (fresh) groups.push_back({flag.kind, std::move(text), {}, {}});
    // This reference lasts only until the next push_back on `groups`, so callers finish with it
    // before they call add again.
    return groups[it->second];
  };
  for (std::size_t c = 0; c < atlas.cells.size(); ++c)
    for (const auto& f : atlas.cells[c].flags) {
      AtlasFlagGroup& g = add(false, f);
      // Cells are visited in rising order, so comparing with the last entry is enough to list a
      // panel once even if it carries the same flag twice.
      if (g.cells.empty() || g.cells.back() != c) g.cells.push_back(c);
    }
  // Running after the panels' loop puts the groups of no panel at the end of the list.
  for (std::size_t r = 0; r < atlas.resolutionFlags.size(); ++r)
    for (const auto& f : atlas.resolutionFlags[r]) {
      AtlasFlagGroup& g = add(true, f);
      if (g.resolutions.empty() || g.resolutions.back() != r) g.resolutions.push_back(r);
    }
  return groups;
}

std::string FlagPlace(const Atlas& atlas, const AtlasFlagGroup& group) {
  // A group without cells is one that GroupFlags made from resolutionFlags, so it has widths but
  // no language to name.
  if (group.cells.empty())
    return "at " + Widths(atlas, {group.resolutions.begin(), group.resolutions.end()}) + ", on no panel";
  // The widths for each language, gathered over all steps: a flag on two steps at the same
  // language and width counts once here, and the steps themselves are not part of the place.
  std::vector<std::set<std::size_t>> byLanguage(atlas.languages.size());
  for (std::size_t c : group.cells) {
    const Place p = PlaceOf(atlas, c);
    byLanguage[p.language].insert(p.resolution);
  }
  std::vector<std::string> languages;
  // Points into `byLanguage`, which is not resized after this.
  const std::set<std::size_t>* same = nullptr;
  bool alike = true;
  for (std::size_t l = 0; l < byLanguage.size(); ++l) {
    if (byLanguage[l].empty()) continue;
    languages.push_back(atlas.languages[l]);
    // Comparing each language with the one before it is enough: if all neighbours are equal, all
    // the sets are.
    if (same && *same != byLanguage[l]) alike = false;
    same = &byLanguage[l];
  }
  // `same` cannot be null here, because the group has at least one cell and so at least one
  // language has a set. If de and en both have 800 and 1024, the result is "de and en at 800 and
  // 1024 pixels".
  if (alike) return Listed(languages) + " at " + Widths(atlas, *same);
  std::string out;
  // The sets differ, so each language gets its own widths, parted by semicolons because a list of
  // widths may itself contain commas: "de at 800 and 1024 pixels; en at 1280 pixels".
  for (std::size_t l = 0; l < byLanguage.size(); ++l)
    if (!byLanguage[l].empty())
      out += (out.empty() ? "" : "; ") + atlas.languages[l] + " at " + Widths(atlas, byLanguage[l]);
  return out;
}

std::string FlagLine(const Atlas& atlas, const AtlasFlagGroup& group) {
  // Printable goes over the whole line, so the language names in the place pass through it as well
  // as the flag's text.
  return Printable(FlagPlace(atlas, group) + ": " + group.text);
}

std::string AtlasHtml(const Atlas& atlas, const std::string& title) {
  // A column is one language at one width, numbered language * widths + resolution; this numbering
  // is used for the header cells, the table cells and `columnFlagged` alike.
  const std::size_t widths = atlas.resolutions.size(), columns = atlas.languages.size() * widths;
  std::vector<bool> columnFlagged(columns, false), stepFlagged(atlas.steps.size(), false);
  std::size_t flaggedCells = 0;
  // Counts every occurrence, so a flag on ten panels adds ten here but makes one entry in the list
  // below. The map also puts the kinds in alphabetical order in the summary.
  std::map<std::string, std::size_t> byKind;
  for (std::size_t c = 0; c < atlas.cells.size(); ++c) {
    const AtlasCell& cell = atlas.cells[c];
    for (const auto& f : cell.flags) ++byKind[f.kind];
    if (!Flagged(cell)) continue;
    ++flaggedCells;
    const Place p = PlaceOf(atlas, c);
    columnFlagged[p.language * widths + p.resolution] = true;
    stepFlagged[p.step] = true;
  }
  // Flags of no panel add to the counts by kind but not to the number of flagged panels, nor do
  // they mark a step or column.
  for (const auto& r : atlas.resolutionFlags)
    for (const auto& f : r) ++byKind[f.kind];

  std::string h =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Atlas of " +
      HtmlEscape(title) + "</title>\n" + PageStyleElement() + "<style>" + kAtlasStyle + "</style>\n</head>\n<body>\n";
  h += "<header class=\"page-head\"><h1>Atlas of " + HtmlEscape(title) + "</h1>\n<p class=\"sub\" id=\"summary\">" +
       CountOf(atlas.steps.size(), "step") + " in " + CountOf(atlas.languages.size(), "language") + " at " +
       CountOf(widths, "screen width") + ": " + std::to_string(atlas.cells.size()) + " panels, " +
       std::to_string(flaggedCells) + " flagged";
  for (const auto& [kind, n] : byKind) h += ", " + Counted(n, KindWordsOf(kind));
  if (atlas.writeFailures) h += ", " + CountOf(atlas.writeFailures, "picture") + " not written";
  h += ".</p></header>\n<main class=\"wide\">\n";

  const std::vector<AtlasFlagGroup> groups = GroupFlags(atlas);
  h += "<section id=\"flags\"><h2>Flags</h2>\n";
  if (groups.empty() && !atlas.writeFailures)
    h += "<p class=\"fine\">Nothing flagged: every step's text fits its panel in every language at every width, "
         "and every picture the panels ask for is there.</p>\n";
  h += "<ul class=\"problems flag-list\">\n";
  for (const auto& g : groups) {
    const KindWords& words = KindWordsOf(g.kind);
    h += "<li data-kind=\"" + HtmlEscape(g.kind) + "\"><span class=\"badge problem\">" + words.badge +
         "</span> <span class=\"where\">" + HtmlEscape(FlagPlace(atlas, g)) + "</span>: " + HtmlEscape(g.text);
    if (!g.cells.empty()) {
      // One link a step, to its first panel with the flag: the place above says which others have it.
      std::vector<std::size_t> firstOfStep;
      std::set<std::size_t> steps;
      // insert reports true only the first time a step is seen, and the group's cells are in
      // rising order, so the cell kept is the step's first with this flag.
      for (std::size_t c : g.cells)
        if (steps.insert(PlaceOf(atlas, c).step).second) firstOfStep.push_back(c);
      h += "<span class=\"on\">" + std::string(g.cells.size() == 1 ? "on the panel of " : "on the panels of ");
      for (std::size_t i = 0; i < firstOfStep.size() && i < kLinkedSteps; ++i)
        h += std::string(i ? ", " : "") + "<a href=\"#" + CellId(firstOfStep[i]) + "\">" +
             HtmlEscape(StepLabel(atlas.steps[PlaceOf(atlas, firstOfStep[i]).step])) + "</a>";
      // With 15 steps, 12 are linked and the other 3 are only counted.
      if (firstOfStep.size() > kLinkedSteps) h += " and " + CountOf(firstOfStep.size() - kLinkedSteps, "more step");
      h += "</span>";
    }
    h += "</li>\n";
  }
  // Errors are listed separately, one entry a panel, because GroupFlags looks only at `flags`.
  for (std::size_t c = 0; c < atlas.cells.size(); ++c)
    if (!atlas.cells[c].error.empty())
      h += "<li><span class=\"badge problem\">no picture</span> <a href=\"#" + CellId(c) + "\">" +
           HtmlEscape(StepLabel(atlas.steps[PlaceOf(atlas, c).step])) + "</a>: " + HtmlEscape(atlas.cells[c].error) +
           "</li>\n";
  h += "</ul></section>\n";

  // These are the rows and columns that stay when the checkbox is ticked.
  std::size_t flaggedSteps = 0, flaggedColumns = 0;
  for (bool f : stepFlagged) flaggedSteps += f ? 1 : 0;
  for (bool f : columnFlagged) flaggedColumns += f ? 1 : 0;
  h += "<p class=\"filter no-print\"><label><input type=\"checkbox\" id=\"onlyFlagged\"> only flagged</label> "
       "<span class=\"muted\">(the " +
       CountOf(flaggedSteps, "step") + " and " + CountOf(flaggedColumns, "column") +
       " that hold a flag)</span></p>\n<div class=\"atlas-scroll\" tabindex=\"0\">\n"
       "<table class=\"atlas\">\n<thead><tr><th class=\"step\" rowspan=\"2\">step</th>";
  for (std::size_t l = 0; l < atlas.languages.size(); ++l) {
    std::size_t flaggedHere = 0;
    // Becomes data-flagged-span, the colSpan the script sets when only flagged columns show; 0
    // hides the language's header.
    for (std::size_t r = 0; r < widths; ++r) flaggedHere += columnFlagged[l * widths + r] ? 1 : 0;
    h += "<th class=\"lang\" colspan=\"" + std::to_string(widths) + "\" data-span=\"" + std::to_string(widths) +
         "\" data-flagged-span=\"" + std::to_string(flaggedHere) + "\"><span>" + HtmlEscape(atlas.languages[l]) +
         "</span></th>";
  }
  h += "</tr>\n<tr>";
  // This second header row has no cell for the step column, since the "step" header above spans
  // both rows.
  for (std::size_t col = 0; col < columns; ++col)
    h += std::string("<th class=\"width") + (columnFlagged[col] ? "" : " clean-col") + "\"><span>" +
         std::to_string(atlas.resolutions[col % widths]) + " pixels</span></th>";
  h += "</tr></thead>\n<tbody>\n";
  for (std::size_t s = 0; s < atlas.steps.size(); ++s) {
    const AtlasStep& step = atlas.steps[s];
    h += std::string("<tr class=\"") + (stepFlagged[s] ? "flagged" : "clean") + "\"><th class=\"step\">" +
         HtmlEscape(StepLabel(step)) + "<br><small>" + BreakableKey(step.key) +
         (step.function ? ", function " + std::to_string(step.function) : "") + "</small></th>";
    for (std::size_t col = 0; col < columns; ++col) {
      // The same index as Atlas::cell gives: with 6 columns, step 1 and column 3 is cell 9.
      // Atlas::cells must hold a cell for each step and column, as the index is not checked.
      const std::size_t c = s * columns + col;
      const AtlasCell& cell = atlas.cells[c];
      const bool mine = Flagged(cell);
      // A clean panel in a flagged row and column keeps its td when only flagged ones show, and
      // just its contents are hidden; removing the td would shift the rest of the row to the left.
      // Only clean-col takes the td away, together with its whole column.
      h += "<td id=\"" + CellId(c) + "\" class=\"" + (mine ? "flagged" : "clean") +
           (columnFlagged[col] ? "" : " clean-col") + "\">";
      if (!cell.png.empty())
        h += "<a href=\"" + HtmlEscape(cell.png) + "\"><img loading=\"lazy\" src=\"" + HtmlEscape(cell.png) +
             "\" alt=\"" + HtmlEscape(step.key) + "\"></a>";
      if (mine) {
        h += "<ul class=\"flags\">";
        if (!cell.error.empty()) h += "<li>no picture: " + HtmlEscape(cell.error) + "</li>";
        for (const auto& f : cell.flags)
          h += "<li data-kind=\"" + HtmlEscape(f.kind) + "\">" + HtmlEscape(FormatFlag(f)) + "</li>";
        h += "</ul>";
      }
      h += "</td>";
    }
    h += "</tr>\n";
  }
  // The script comes after the table because it looks up the checkbox and the table as soon as it
  // runs.
  h += "</tbody></table>\n</div>\n</main>\n<script>" + std::string(kAtlasScript) + "</script>\n</body></html>\n";
  return h;
}

}  // namespace ovrelt::simtool
