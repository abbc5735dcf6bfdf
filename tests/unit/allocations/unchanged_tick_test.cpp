#include <gtest/gtest.h>

#include "bench/alloc_count.h"
#include "tests/unit/control/control_fixture.h"

namespace ovrelt {
namespace {

using testing::ControlFixture;
using testing::kHandEin;
using testing::kSchrittAm;

// With the world's trace off, the simulated reads allocate nothing, so every allocation is the control's.
TEST(UnchangedRefresh, AllocatesNothingOnTheHeap) {
  for (Integer handEin : {Integer{0x101}, Integer{0x301}, Integer{0}}) {
    SCOPED_TRACE(handEin);
    ControlFixture f;
    f.world.variables.Set(kSchrittAm, Integer{2003});
    f.world.variables.Set(kHandEin, handEin);
    f.control->start(True);
    f.control->WerteLesen();
    f.world.trace.SetRecording(false);
    const auto before = bench::Allocations();
    for (int pass = 0; pass < 10; ++pass) f.control->WerteLesen();
    EXPECT_EQ(bench::Allocations() - before, 0u);
    EXPECT_EQ(f.control->SchrittAm, 2003);
    EXPECT_TRUE(f.world.host.reports().empty());
  }
}

// The names are made again when the designation they come from changes.
TEST(UnchangedRefresh, AnotherMachineReadsItsOwnAcknowledgementWord) {
  ControlFixture f;
  f.world.variables.Set(kSchrittAm, Integer{2003});
  f.control->start(True);
  f.world.variables.Set(kSchrittAm, Integer{1003});
  const std::size_t mark = f.world.trace.Mark();
  f.control->WerteLesen();
  EXPECT_EQ(f.ReadsOf(QuittungsVariable("M1"), mark), 1u);
  EXPECT_EQ(f.ReadsOf(QuittungsVariable("M2"), mark), 0u);
}

}  // namespace
}  // namespace ovrelt
