// The simulated panel's text conversion: upper case as the system gives it in every locale.
#include <gtest/gtest.h>

#include "backends/sim/sim_text.h"
#include "tests/support/upper_case_cases.h"

namespace ovrelt::sim {
namespace {

TEST(SimText, UpperCaseIsTheSystemsInvariantMapping) {
  SimText text;
  for (const auto& c : testsupport::kUpperCaseCases) EXPECT_EQ(text.UpperCase(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace ovrelt::sim
