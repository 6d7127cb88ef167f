#include "kernel/globals/kernel_flags.h"

#include <gtest/gtest.h>

#include "kernel/globals/kernel_clock.h"

namespace qardoa::krn {
namespace {

TEST(KernelFlags, DatabaseLossKeepsItsFirstMoment) {
  KrnSetManualClock(46000.5);
  KrnDBLost.store(false);
  KrnDBLostTime.store(0);
  KrnSetDBLost();
  EXPECT_TRUE(KrnDBLost.load());
  EXPECT_DOUBLE_EQ(KrnDBLostTime.load(), 46000.5);
  KrnAdvanceClock(60000);
  KrnSetDBLost();
  EXPECT_DOUBLE_EQ(KrnDBLostTime.load(), 46000.5);
  KrnDBLost.store(false);
  KrnDBLostTime.store(0);
  KrnUseSystemClock();
}

}  // namespace
}  // namespace qardoa::krn
