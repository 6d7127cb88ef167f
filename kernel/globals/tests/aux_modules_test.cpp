#include "kernel/globals/aux_modules.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/base/exceptions.h"
#include "framework/base/root_services.h"
#include "framework/testing/test_files.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/checksums.h"
#include "kernel/globals/code_functions.h"
#include "kernel/globals/db_attachments.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/tests/test_log.h"

namespace qardoa::krn {
namespace {

const TKrnAuxSettings kAuxSettings{"00112233445566778899AABBCCDDEEFF", "1234567"};

class AuxModules : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestLogFolder();
    ASSERT_EQ(KrnAuxModulesLoadCount(), 0);
  }
  void TearDown() override {
    while (KrnAuxModulesLoadCount() > 0) KrnAuxModulesDone();
  }
};

TEST_F(AuxModules, CountedPairRunsItsStepsOnce) {
  KrnAuxModulesInit(kAuxSettings);
  TSyncMREW& lock = OneDayPassTMREWS();
  EXPECT_EQ(lock.Name(), "OneDayPassTMREWS");
  KrnAuxModulesInit({});  // only counts: the settings of the first start stay
  EXPECT_EQ(KrnAuxModulesLoadCount(), 2);
  EXPECT_EQ(&OneDayPassTMREWS(), &lock);
  EXPECT_TRUE(IsSpecialPin(1234567));
  KrnAuxModulesDone();
  EXPECT_EQ(&OneDayPassTMREWS(), &lock);
  EXPECT_TRUE(IsSpecialPin(1234567));
  ASSERT_NE(BigBufLock(), nullptr);
  EXPECT_EQ(BigBufLock()->Name(), "BigBufTMREWS");
  ASSERT_TRUE(RegisterDBAttachment(41, "TAlarmThread"));
  KrnAuxModulesDone();
  EXPECT_EQ(KrnAuxModulesLoadCount(), 0);
  EXPECT_EQ(BigBufLock(), nullptr);
  std::string owner;
  EXPECT_FALSE(GetDBAttachmentName(41, owner));
  EXPECT_THROW(OneDayPassTMREWS(), Exception);
  EXPECT_FALSE(IsSpecialPin(1234567));
  KrnAuxModulesDone();  // unbalanced: nothing happens
  EXPECT_EQ(KrnAuxModulesLoadCount(), 0);
}

TEST_F(AuxModules, StartValuesOfSwitchesAndParameters) {
  KrnLogGsm = true;
  KrnLogCkud = false;
  UsersRightLogLevel = 3;
  KrnOutOfMemory = true;
  parGsmAnswerTimeout = 5;
  parProstoy = 99;
  parHowToShowCityInAddress.Set("г.");
  maxCntBadAuth = 10;
  AlwaysTimeId = 17;
  KrnAuxModulesInit(kAuxSettings);
  EXPECT_FALSE(KrnLogGsm);
  EXPECT_TRUE(KrnLogCkud);
  EXPECT_EQ(UsersRightLogLevel, 0);
  EXPECT_FALSE(KrnOutOfMemory);
  EXPECT_EQ(KrnDiskFreeBytes, 1073741824);
  EXPECT_EQ(parGsmAnswerTimeout, 180);
  EXPECT_TRUE(parCheckResetOnArmMask);
  EXPECT_EQ(parProstoy, 0);
  EXPECT_EQ(parHowToShowCityInAddress.Get(), "");
  EXPECT_EQ(maxCntBadAuth, 3);
  EXPECT_EQ(AlarmGlassFlags, 111);
  EXPECT_EQ(AlwaysTimeId, -1);
  EXPECT_EQ(OneDayPassChangeTime, 8.0 / 24);
}

TEST_F(AuxModules, CipherKeyFromSettings) {
  KrnAuxModulesInit(kAuxSettings);
  std::string text = "AB";
  tean2(text, true, "");
  ASSERT_EQ(text.size(), 16u);
  const std::string withSetting = text;
  tean2(text, false, "");
  EXPECT_EQ(text.substr(0, 2), "AB");
  KrnAuxModulesDone();
  // Without a configured key the cipher refuses the empty key text and leaves the text.
  text = withSetting;
  tean2(text, false, "");
  EXPECT_EQ(text, withSetting);

  KrnAuxModulesInit({"not a key", "12ab"});
  text = "AB";
  tean2(text, true, "");
  EXPECT_EQ(text, "AB");
  EXPECT_FALSE(IsSpecialPin(12));
}

TEST_F(AuxModules, DeferredStepSetsTheConfigurationFolder) {
  test::TempFolder etc("qrd-auxetc");
  SetEtcDir(etc.Path());
  KrnAuxModulesInit(kAuxSettings);
  KrnAuxDeferredStep();
  EXPECT_EQ(KrnConfigFolder(), EtcDir());
  EXPECT_EQ(KrnThisComputerFileTemplate(), EtcDir() + "/%s.conf");
  KrnAuxModulesDone();
  EXPECT_EQ(KrnConfigFolder(), "");
  SetEtcDir("");
}

}  // namespace
}  // namespace qardoa::krn
