#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/hardware/tests/request_queue_kit.h"

namespace qardoa::krn::testing {
namespace {

class MediatorThreads : public QueueThreadTest {
 protected:
  void TearDown() override {
    QueueThreadTest::TearDown();
    KrnUseSystemClock();
  }
};

TEST_F(MediatorThreads, SmsRequestsGoOutSevenSecondsApart) {
  const TDateTime start = EncodeDateTime(2026, 12, 17, 10, 0, 0, 0);
  KrnSetManualClock(start);
  // The producer of code 2 leaves the car id without its close tag.
  ASSERT_TRUE(mediator::KrnQueueQuery("<MSG>первое</MSG><Id>42", xmlMediatorSendSMSToCar));
  ASSERT_TRUE(mediator::KrnQueueQuery("<MSG>второе &amp; последнее</MSG><Id>43", xmlMediatorSendSMSToCar));
  // The texts and phones are the data module's (tested there); here the pacing: the first
  // waits 7 s after the thread started, the second 7 s after the first.
  const auto lastSent = [] {
    TDateTime last = 0;
    VisitKrnMediatorThread("TKrnMediatorHandler", [&](TGTforGlobal& T) {
      last = static_cast<TKrnMediatorHandler&>(T).TimeSendSMSLast.load();
    });
    return last;
  };
  ASSERT_TRUE(WaitFor([&] { return KrnMediatorQueueLength.load() == 0 && lastSent() > start; }));
  ASSERT_TRUE(WaitFor([&] { return MilliSecondsBetween(start, lastSent()) >= 14000; }));
}

TEST_F(MediatorThreads, UnknownCodesAreLoggedAndDropped) {
  ASSERT_TRUE(mediator::KrnQueueQuery("<X>MEDIATOR_MARK</X>", 3));
  ASSERT_TRUE(alarm_mediator::KrnQueueQuery("<X>ALARM_MARK</X>", 1));
  ASSERT_TRUE(mediator::KrnQueueQuery("   ", 3));
  ASSERT_TRUE(WaitFor([] {
    return LogHas("err", "ОШИБКА в запросе: <X>MEDIATOR_MARK</X> -- неправильный код:3") &&
           LogHas("err", "ОШИБКА в запросе: <X>ALARM_MARK</X> -- неправильный код:1");
  }));
  ASSERT_TRUE(WaitFor([] { return KrnMediatorQueueLength.load() == 0; }));
  EXPECT_EQ(CountOf(MainLogText("err"), "неправильный код:3"), 1);
}

TEST_F(MediatorThreads, AlarmMediatorRunsItsStatement) {
  ASSERT_TRUE(alarm_mediator::KrnQueueQuery(
      "insert into OBJECTS_ROM (ID_OBJECT, ID_FIELD, DATA) values (9, 9, 'am')", xmlAlarmMediatorAlarm));
  ASSERT_TRUE(WaitFor([&] { return Count("select count(*) from OBJECTS_ROM where ID_OBJECT=9") == 1; }));
}

TEST_F(MediatorThreads, AListHoldsAtMost24575AndCountsWhatIsLeftAtStop) {
  KrnThreadsDBAllowed.store(false);  // the thread waits in its gate and takes nothing
  for (std::int32_t i = 0; i < kMediatorListLimit; ++i)
    ASSERT_TRUE(alarm_mediator::KrnQueueQuery("delete from OBJECTS_ROM where ID_OBJECT=0", 0)) << i;
  EXPECT_FALSE(alarm_mediator::KrnQueueQuery("delete from OBJECTS_ROM where ID_OBJECT=1", 0));
  EXPECT_FALSE(alarm_mediator::KrnQueueQuery("delete from OBJECTS_ROM where ID_OBJECT=2", 0));
  EXPECT_EQ(CountOf(MainLogText("err"), "TKrnAlarmMediatorHandler.AddQuery"), 1);
  DoneKrnMediatorThreads();
  EXPECT_TRUE(LogHas("app", "TKrnAlarmMediatorHandler: при остановке не выполнено запросов: 24575"));
  KrnStopping.store(true);
  EXPECT_FALSE(mediator::KrnQueueQuery("<MSG>x</MSG><Id>1", 2));
  KrnStopping.store(false);
}

}  // namespace
}  // namespace qardoa::krn::testing
