#pragma once
// Implements TextConversion: Unicode upper case one character at a time, and the ANSI code page of the
// simulated panel (Windows-1252 unless the scenario names another).
#include <string>

#include "src/platform/ports/os.h"

namespace ovrelt::sim {

class SimText : public TextConversion {
 public:
  SimText();
  ~SimText() override;

  std::string UpperCase(const std::string& utf8) override;
  std::string ToAnsi(const std::string& utf8) override;

  // Windows code page numbers (1250, 1251, 1252, 1256, 65001 ...); throws std::invalid_argument for one
  // that cannot be converted here.
  void SetCodePage(int codePage);
  int codePage() const { return codePage_; }
  static bool Known(int codePage);

 private:
  int codePage_ = 1252;
  void* toAnsi_ = nullptr;  // the iconv descriptor of the current code page
};

}  // namespace ovrelt::sim
