#include "kernel/hardware/channel_info_polling.h"

#include "kernel/custcache/customer_cache.h"
#include "kernel/hardware/tests/hw_tester_kit.h"

namespace qardoa::krn::hwtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A computer (5) with a connection server (9) and multi-channel devices below it.
class ChannelPolling : public HWTesterTest {
 protected:
  void SetUp() override {
    HWTesterTest::SetUp();
    InitKrnCustsCache(16);
    KrnLogCustChecker = true;
    Add(5, 0, 152, 1);
    Add(9, 5, 156, 34);
  }
  void TearDown() override {
    KrnLogCustChecker = false;
    DoneKrnCustsCache();
    HWTesterTest::TearDown();
  }
  // A device with a channel row through ComDev and nothing known of its channels.
  void Device(std::int32_t Id, std::int32_t ComDev, std::int32_t Card = 0) {
    TKrnObjNode& n = Add(Id, 5, 157, 602);
    n.cust_id = Card;
    n.LUID = Id + 1000;
    ASSERT_TRUE(fCache->UpdateTrelxConTable(Id, Id + 1000, 0, "", 0, "test"));
    const SyncWriteGuard guard(fCache->Store().Lock());
    TTrelxConTableRec* row = fCache->TrelxConTable().iRowOf(Id);
    ASSERT_NE(row, nullptr);
    row->ComDevId = ComDev;
    row->CurDevChn = 0;
  }
  static std::vector<std::string> Requests(const std::vector<TPendingCall>& Calls) {
    std::vector<std::string> ids;
    for (const TPendingCall& c : Calls)
      if (c.Name == "Cmd78_Builder") ids.push_back(std::to_string(c.Args[0]) + "," + std::to_string(c.Args[1]));
    return ids;
  }
  static std::vector<std::string> SweepEvents(const std::vector<TPendingCall>& Calls) {
    std::vector<std::string> out;
    for (const TPendingCall& c : Calls)
      if (c.Name == "xLogEvent" && (c.Args[2] == 138 || c.Args[2] == 139))
        out.push_back(std::to_string(c.Args[2]) + "|" + c.Text);
    return out;
  }
};

TEST_F(ChannelPolling, AnEmptyListWritesBothEventsAndWaitsTwoHours) {
  Slots->ChannelInfoPolling();
  EXPECT_THAT(SweepEvents(TakeCallsAndEvents()), ElementsAre("139|Запрос информации о каналах связи",
                                                              "138|Запрос информации о каналах связи"));
  EXPECT_NEAR(Slots->fDTStartMChnDevPolling, NowIs() + Minutes(120), Seconds(0.001));
  EXPECT_EQ(Slots->ChnIndex, -1);
}

TEST_F(ChannelPolling, AtMostFiveRequestsGoPerPass) {
  for (std::int32_t id = 100; id < 112; ++id) Device(id, 9);
  const std::size_t expected[] = {5, 5, 2};
  for (std::size_t pass = 0; pass < 3; ++pass) {
    Slots->ChannelInfoPolling();
    const auto calls = TakeCallsAndEvents();
    EXPECT_THAT(Requests(calls), SizeIs(expected[pass])) << pass;
    EXPECT_THAT(CallsOf(calls, "xLogEvent"), SizeIs(expected[pass] + (pass == 0 || pass == 2 ? 1 : 0))) << pass;
    EXPECT_EQ(SweepEvents(calls).size(), pass == 1 ? 0u : 1u) << pass;
  }
  EXPECT_EQ(Slots->ChnIndex, -1);
}

TEST_F(ChannelPolling, DevicesWithoutAServerOrWithALinkAlarmAreNeverPolled) {
  Device(100, 0);        // no connection server in its row
  Device(101, 9, 7);     // its card in a link-failure alarm
  Add(102, 5, 157, 602);  // no row at all
  Device(103, 9);        // polled
  TKrnCustRec c{};
  c.ID_CUST = 7;
  c.CustStatus = 7;
  c.CustStatusEx = 30;
  ASSERT_TRUE(kcusts.load()->AddCust(c, "test"));
  Slots->ChannelInfoPolling();
  const auto calls = TakeCallsAndEvents();
  EXPECT_THAT(Requests(calls), ElementsAre("103,48"));
  EXPECT_THAT(Events(calls), ::testing::Contains("103,11,160,195944109,2097152,0,-1|Запрос состояния каналов связи"));
  const std::string log = NamedLogText("CustChecker");
  EXPECT_NE(log.find("Нет информации о сервере подключений, запрос не был отправлен"), std::string::npos);
  EXPECT_NE(log.find("Зафиксирована АН по прибору, запрос не был отправлен"), std::string::npos);
  EXPECT_NE(log.find("В конфигурации не указан ни один сервер подключений, запрос не был отправлен"),
            std::string::npos);
  EXPECT_NE(log.find("Нет информации о каналах связи прибора, отправили запрос каналов связи прибора"),
            std::string::npos);
}

TEST_F(ChannelPolling, ADeviceThatVanishesDuringTheSweepIsPassedOver) {
  Device(100, 9);
  Slots->ChnList = {100, 555, 100};
  Slots->ChnIndex = 0;
  Slots->ChannelInfoPolling();
  EXPECT_THAT(Requests(TakeCallsAndEvents()), ElementsAre("100,48", "100,48"));
  EXPECT_NE(NamedLogText("CustChecker").find("Не найден в конфигурации, запрос не был отправлен"), std::string::npos);
}

}  // namespace
}  // namespace qardoa::krn::hwtest
