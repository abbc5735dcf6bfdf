#pragma once
// Implements TextConversion: Unicode upper case one character at a time, and the ANSI and OEM code pages
// of the simulated panel (Windows-1252 and 437 unless the scenario names others).
#include <memory>
#include <string>

#include "src/platform/ports/os.h"

namespace ovrelt::sim {

class SimText : public TextConversion {
 public:
  SimText();
  ~SimText() override;

  std::string UpperCase(const std::string& utf8) override;
  std::string ToAnsi(const std::string& utf8) override;
  std::string ToOem(const std::string& utf8) override;

  // Windows code page numbers (1250, 1251, 1252, 1256, 65001 ...). Setting the ANSI code page also sets
  // the OEM code page Windows pairs with it. Both throw std::invalid_argument for a code page that
  // cannot be converted to here.
  void SetCodePage(int ansiCodePage);
  void SetOemCodePage(int oemCodePage);
  int codePage() const { return ansiCodePage_; }
  int oemCodePage() const { return oemCodePage_; }
  // Whether text converts to and from this code page here (iconv knows it).
  static bool Known(int codePage);

  class Encoder;

 private:
  int ansiCodePage_ = 0, oemCodePage_ = 0;
  std::unique_ptr<Encoder> ansi_, oem_;
};

}  // namespace ovrelt::sim
