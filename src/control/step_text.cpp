// SchrittTextAnzeigen: the step text fitted on the panel's two lines.
#include <algorithm>
#include <cmath>

#include "src/control/schrittleiste.h"
#include "src/platform/conversions.h"
#include "src/platform/error_scope.h"
#include "src/platform/utf8.h"

namespace ovrelt {
namespace {

// Texts no longer than this are fitted as they are, without asking the area for its width.
constexpr std::size_t kAlwaysFitted = 1024;
// Bytes of one line that could ever be seen: a pixel at least a character, four bytes at most.
constexpr std::size_t kBytesPerPixel = 4;

// The start of `text`, at most `bytes` long, not cut inside a UTF-8 character.
std::string Prefix(const std::string& text, std::size_t start, std::size_t bytes) {
  std::size_t end = std::min(text.size(), start + bytes);
  while (end > start && end < text.size() && utf8::IsContinuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(start, end - start);
}

}  // namespace

void Schrittleiste::SchrittTextAnzeigen(const std::string& TextStr) {
  ErrorScope on{module_, "SchrittTextAnzeigen"};
  const std::string whole = Trim(TextStr);
  std::string first = whole;
  std::string second;
  // Fitting removes a word at a time and measures the line again, so a huge text would cost its length
  // squared. Of a text longer than two lines could ever show, only what they can show is fitted: the first
  // line is shorter than one line's bytes, so it is found the same; the second shows as much of the rest
  // as it would have. What the panel shows is unchanged.
  std::size_t lineBytes = 0;
  if (whole.size() > kAlwaysFitted) {
    try {
      const Single tpp = module_.TwipsProPixelX > 0 ? module_.TwipsProPixelX : 1;
      const double pixels = std::ceil(static_cast<double>(panel_.SchrittTextPic->Width()) / tpp);
      lineBytes = kBytesPerPixel * (static_cast<std::size_t>(std::clamp(pixels, 0.0, 1e6)) + 1);
    } catch (const RuntimeError&) {
      lineBytes = 0;  // the fitting below meets the same failure and reports it
    }
  }
  std::size_t firstWord = whole.find(' ');
  if (firstWord == std::string::npos) firstWord = whole.size();
  if (lineBytes && whole.size() > 2 * lineBytes)
    // A first word longer than a line is the first line whatever follows.
    first = firstWord > lineBytes ? Prefix(whole, 0, lineBytes) : Prefix(whole, 0, 2 * lineBytes);
  // Only the first line is fitted; a failed measurement ends the fitting with the lines as they stand.
  auto tooWide = [&] {
    return panel_.UserControl->TextWidth(first) > panel_.SchrittTextPic->Width() &&
           first.find(' ') != std::string::npos;
  };
  bool fitted = true;
  for (;;) {
    bool cut = false;
    try {
      cut = tooWide();
    } catch (const RuntimeError& e) {
      on.report(e);
      fitted = false;
      break;
    }
    if (!cut) break;
    std::size_t lastSpace = first.rfind(' ');
    second = first.substr(lastSpace) + second;
    first.erase(lastSpace);
  }
  if (fitted && lineBytes && whole.size() > 2 * lineBytes) {
    const std::size_t end = first.find(' ') == std::string::npos ? std::max(first.size(), firstWord) : first.size();
    second = Prefix(LTrim(std::string_view(whole).substr(end)), 0, lineBytes);
  }
  second = Trim(second);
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
