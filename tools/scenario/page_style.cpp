// The simulator's one stylesheet and its shared words for status codes and the panel's states.
#include "tools/scenario/page_style.h"

namespace ovrelt::simtool {

// The panel's own colours: its grey (0xC0C0C0) and the yellow (0xFFFF) of a panel asking the operator.
const char* const kPageStyle = R"CSS(
:root {
  --panel-grey: #C0C0C0; --panel-yellow: #FFFF00; --ink: #1c1c1c; --muted: #5a5a5a; --rule: #d4d4d4;
  --paper: #ffffff; --band: #ececec; --problem: #b3001b; --problem-bg: #fde8ea; --fine: #1e6b2c;
  --fine-bg: #e6f3e8; --asking-bg: #ffffb8; --link: #0b4f8a;
}
* { box-sizing: border-box; }
html { background: var(--paper); color: var(--ink); }
body { margin: 0; font: 15px/1.45 system-ui, "Segoe UI", "DejaVu Sans", "Liberation Sans", Arial, sans-serif; }
a { color: var(--link); }
a:focus-visible, button:focus-visible, input:focus-visible, select:focus-visible, summary:focus-visible {
  outline: 3px solid #1a73e8; outline-offset: 2px;
}
h1, h2, h3 { line-height: 1.2; margin: 1.2em 0 0.4em; }
h1 { font-size: 1.5rem; margin: 0; }
h2 { font-size: 1.2rem; }
h3 { font-size: 1.02rem; }
header.page-head { background: var(--panel-grey); border-bottom: 6px solid var(--panel-yellow);
  padding: 0.8rem 1.2rem; }
header.page-head .sub { margin: 0.15rem 0 0; color: #333; }
main { max-width: 62rem; margin: 0 auto; padding: 0.6rem 1.2rem 2rem; }
main.wide { max-width: none; }
p, ul, ol { margin: 0.4em 0 0.7em; }
code, pre, .mono { font-family: "DejaVu Sans Mono", Consolas, "Liberation Mono", monospace; font-size: 0.86em; }
pre { white-space: pre-wrap; overflow-wrap: anywhere; margin: 0.3em 0; }
.t { color: var(--muted); font-variant-numeric: tabular-nums; white-space: nowrap; }
.muted { color: var(--muted); }
.problem { color: var(--problem); }
.fine { color: var(--fine); }
.asking { background: var(--asking-bg); }
.badge { display: inline-block; padding: 0 0.45em; border-radius: 3px; font-size: 0.82em; font-weight: 600;
  border: 1px solid #888; background: var(--band); color: var(--ink); white-space: nowrap; vertical-align: 0.08em; }
.badge.problem { background: var(--problem); border-color: var(--problem); color: #fff; }
.badge.fine { background: var(--fine-bg); border-color: var(--fine); color: var(--fine); }
.badge.asking { background: var(--panel-yellow); border-color: #8a8a00; color: var(--ink); }
table { border-collapse: collapse; }
table.facts th, table.facts td { text-align: left; vertical-align: top; padding: 0.15em 1em 0.15em 0; }
table.facts th { font-weight: 600; color: #333; white-space: nowrap; }
table.grid { width: 100%; }
table.grid th, table.grid td { border: 1px solid var(--rule); padding: 0.25em 0.5em; text-align: left;
  vertical-align: top; overflow-wrap: anywhere; }
table.grid thead th { background: var(--band); }
table.grid td.num, table.grid th.num { text-align: right; font-variant-numeric: tabular-nums; }
ul.problems { list-style: none; padding: 0; }
ul.problems li { border-left: 5px solid var(--problem); background: var(--problem-bg); padding: 0.3em 0.6em;
  margin: 0.3em 0; }
details.raw { margin: 0.4em 0; }
details.raw > summary { cursor: pointer; color: var(--muted); }
details.raw pre, details.raw ul { background: #f6f6f6; border: 1px solid var(--rule); padding: 0.4em 0.6em; }
img, svg { max-width: 100%; height: auto; }
.panel-frame { display: inline-block; border: 1px solid #808080; line-height: 0; background: var(--panel-grey); }
.panel-frame img { display: block; }
.panel-hidden { position: relative; display: inline-block; line-height: 0; }
.panel-hidden img { opacity: 0.28; filter: grayscale(1); }
.panel-hidden::after { content: attr(data-label); position: absolute; inset: 0; display: flex; align-items: center;
  justify-content: center; font: 600 1rem/1.2 system-ui, sans-serif; color: var(--ink);
  background: repeating-linear-gradient(-45deg, transparent 0 10px, rgba(0, 0, 0, 0.06) 10px 20px); }
.msgbox { display: inline-block; vertical-align: top; min-width: 14rem; max-width: 26rem; background: var(--panel-grey);
  border: 2px solid; border-color: #fff #404040 #404040 #fff; font: 13px/1.35 Tahoma, "DejaVu Sans", sans-serif; }
.msgbox .title { background: #000080; color: #fff; font-weight: 700; padding: 2px 6px; min-height: 1.35em; }
.msgbox .title .close { float: right; }
.msgbox .text { padding: 12px 14px 8px; white-space: pre-wrap; overflow-wrap: anywhere; }
.msgbox .keys { text-align: center; padding: 4px 0 10px; }
.msgbox .ok { display: inline-block; min-width: 5.5em; padding: 2px 10px; background: var(--panel-grey);
  border: 2px solid; border-color: #fff #404040 #404040 #fff; text-align: center; }
@media print {
  @page { size: A4; margin: 14mm 12mm; }
  html, body { font-size: 10.5pt; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  header.page-head { padding: 0 0 4mm; background: none; border-bottom: 2pt solid #000; }
  main, main.wide { max-width: none; padding: 0; }
  a { color: inherit; text-decoration: none; }
  .no-print { display: none !important; }
  section, figure, table.facts, ul.problems li, .msgbox { break-inside: avoid; }
  h2, h3 { break-after: avoid; }
}
)CSS";

// Goes through the text once, byte by byte, so the ampersands it adds are not escaped again: a<b &
// c becomes a&lt;b &amp; c. Bytes of multi-byte UTF-8 characters match no case and pass unchanged.
// Escaping a text twice does change it, &lt; turning into &amp;lt;, so callers must pass raw text
// and escape it once.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  // The result is at least as long as the input. The reservation covers a text with nothing to
  // escape, and the string grows by itself otherwise.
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
      // Both kinds of quote are escaped so that the result can stand in an attribute, whichever
      // quote encloses it. In element text they would not need it.
      case '"':
        out += "&quot;";
        break;
      // Written as a number because the named form &apos; is not part of HTML 4.
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Zero takes the plural, as in "0 problems". The noun may be a phrase, since just its end is
// looked at: 3 with "more message box" gives "3 more message boxes". It must be given in the
// singular and form its plural by adding s or es.
std::string CountOf(std::size_t count, const std::string& noun) {
  if (count == 1) return "1 " + noun;
  // These endings take "es": box gives boxes, switch gives switches. Other endings get a plain
  // "s", so "trace line" gives "trace lines".
  const bool sibilant = noun.ends_with("x") || noun.ends_with("s") || noun.ends_with("ch") || noun.ends_with("sh");
  return std::to_string(count) + " " + noun + (sibilant ? "es" : "s");
}

// The stylesheet goes in unescaped, because HTML reads no character references inside a style
// element; escaping would break its quotes and its > selectors. For the same reason the stylesheet
// must never contain a closing style tag.
std::string PageStyleElement() { return std::string("<style>") + kPageStyle + "</style>\n"; }

// The codes come in pairs, a failure being its success plus 10: 1 and 11 for opening, 2 and 12 for
// closing. A code added here needs its sentence in StatusCodeMeaning and, if it is a failure, its
// place in StatusCodeIsProblem, as the three keep separate lists.
std::string StatusCodeWord(int code) {
  switch (code) {
    case 1:
      return "opened";
    case 11:
      return "not opened";
    case 2:
      return "closed";
    case 12:
      return "not closed";
    default:
      // An unknown code keeps its number, so 7 reads "code 7" and stays traceable in the page.
      return "code " + std::to_string(code);
  }
}

// Unlike StatusCodeWord, the sentence for an unknown code does not carry the number, so a page
// that shows this meaning has to show the code or its word beside it.
std::string StatusCodeMeaning(int code) {
  switch (code) {
    case 1:
      return "the external application is open";
    case 11:
      return "opening the external application failed";
    case 2:
      return "the external application has been closed";
    case 12:
      return "closing the external application did not succeed";
    default:
      return "a status code the control does not know";
  }
}

// An unknown code is no problem by this test: 7 gives false, although StatusCodeWord and
// StatusCodeMeaning have no name for it. A caller that wants to flag unknown codes must test for
// them itself.
bool StatusCodeIsProblem(int code) { return code == 11 || code == 12; }

}  // namespace ovrelt::simtool
