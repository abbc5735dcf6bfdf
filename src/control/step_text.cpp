#include "src/control/schrittleiste.h"
#include "src/platform/conversions.h"
#include "src/platform/err_message.h"

namespace ovrelt {

void Schrittleiste::SchrittTextAnzeigen(const std::string& TextStr) {
  ErrorScope on{module_, "SchrittTextAnzeigen"};
  std::string first = Trim(TextStr);
  std::string second;
  // Only the first line is fitted; a failed measurement ends the fitting with the lines as they stand.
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
    std::size_t lastSpace = first.rfind(' ');
    second = first.substr(lastSpace) + second;
    first.erase(lastSpace);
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
