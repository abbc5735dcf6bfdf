// SchrittTextAnzeigen: the step text fitted on the panel's two lines.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "src/control/schrittleiste.h"
#include "src/platform/conversions.h"
#include "src/platform/error_scope.h"

namespace ovrelt {
namespace {

// Texts no longer than this are fitted a word at a time, measured once per word cut.
constexpr std::size_t kAlwaysFitted = 1024;

// Where the first line of a longer text ends: where cutting a word at a time would stop, that is before the
// last space whose line fits, else at the first space. Cutting a word at a time measures the line again
// for every word, which on a huge text costs its length squared. A line's width grows with its text, so the
// lines that fit are those up to some space: galloping and then halving finds it in a number of measurements
// that grows with the logarithm of the spaces, none of a line much longer than twice the one found.
// `standing` follows what the first line would be when a measurement fails: the shortest one known to be too
// wide, else the whole text.
template <class Fits>
std::size_t LongFirstLineEnd(const std::string& whole, Fits fits, std::size_t& standing) {
  std::vector<std::size_t> ends;  // before each space, then the whole text
  for (std::size_t i = whole.find(' '); i != std::string::npos; i = whole.find(' ', i + 1)) ends.push_back(i);
  ends.push_back(whole.size());
  standing = whole.size();
  if (ends.size() == 1) {
    fits(whole.size());  // a single word stays whole, but its measurement may still fail
    return whole.size();
  }
  // ends[lo] is the end (the first space stays whatever its line measures), ends[hi] does not fit.
  std::size_t lo = 0, hi = ends.size(), step = 1;
  bool bounded = false;
  while (lo + 1 < hi) {
    const std::size_t k = bounded ? lo + (hi - lo) / 2 : std::min(lo + step, hi - 1);
    if (fits(ends[k])) {
      lo = k;
      step *= 2;
    } else {
      hi = k;
      standing = ends[k];
      bounded = true;
    }
  }
  return ends[lo];
}

}  // namespace

void Schrittleiste::SchrittTextAnzeigen(const std::string& TextStr) {
  ErrorScope on{module_, "SchrittTextAnzeigen"};
  const std::string whole = Trim(TextStr);
  std::string first = whole;
  // Only the first line is fitted; a failed measurement ends the fitting with the lines as they stand.
  if (whole.size() <= kAlwaysFitted) {
    auto tooWide = [&] {
      return panel_.UserControl->TextWidth(first) > panel_.SchrittTextPic->Width() &&
             first.find(' ') != std::string::npos;
    };
    for (;;) {
      bool cut = false;
      try {
        cut = tooWide();
      } catch (const RuntimeError& e) {
        on.report(e);
        break;
      }
      if (!cut) break;
      first.erase(first.rfind(' '));
    }
  } else {
    auto fits = [&](std::size_t end) {
      return panel_.UserControl->TextWidth(whole.substr(0, end)) <= panel_.SchrittTextPic->Width();
    };
    std::size_t standing = whole.size();
    try {
      first.resize(LongFirstLineEnd(whole, fits, standing));
    } catch (const RuntimeError& e) {
      on.report(e);
      first.resize(standing);
    }
  }
  // What was cut off the first line, word by word, is the second.
  const std::string second = Trim(std::string_view(whole).substr(first.size()));
  TextLine& line1 = *panel_.SchrittTextArray[0];
  TextLine& line2 = *panel_.SchrittTextArray[1];
  if (second.empty()) {
    on.step([&] { line1.SetTop((panel_.SchrittTextPic->Height() - line1.Height()) / 2); });
    on.step([&] { line2.SetVisible(False); });
  } else {
    on.step([&] { line1.SetTop(0); });
    on.step([&] { line2.SetVisible(True); });
  }
  on.step([&] { line1.SetText(first); });
  on.step([&] { line2.SetText(second); });
}

}  // namespace ovrelt
