#include "kernel/feeds/alarm_list_sends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/request_table.h"
#include "kernel/custcache/cust_side_records.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/feeds/duty_officer_packets.h"
#include "kernel/feeds/tests/feeds_fixture.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/types/alarm_records.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/event_codes.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::IsEmpty;

std::vector<std::uint8_t> Inflate(const std::string& Packed) {
  TKrnMemoryStream raw;
  EXPECT_TRUE(DeCompressBuf({reinterpret_cast<const std::uint8_t*>(Packed.data()), Packed.size()}, raw, true));
  return raw.Bytes;
}

std::uint32_t U32(const std::vector<std::uint8_t>& B, std::size_t At) {
  std::uint32_t v = 0;
  std::memcpy(&v, B.data() + At, 4);
  return v;
}

class AlarmListSends : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    dm = Module("listthr");
    ASSERT_TRUE(InitLocalAlarmsTable());
    ASSERT_TRUE(InitLocalReqTable());
    InitKrnCustsCache(16, 1);
    // Every packing is counted; the kernel's packer does the work.
    SetHalvekPacker([this](std::span<const std::uint8_t> Raw, std::vector<std::uint8_t>& Packed) {
      ++fPacked;
      std::unique_ptr<TKrnMemoryStream> frame;
      if (!Compress2(Raw, frame, true)) return false;
      Packed = frame->Bytes;
      return true;
    });
  }
  void TearDown() override {
    SetHalvekPacker(nullptr);
    DoneKrnCustsCache();
    FreeLocalReqTable();
    FreeLocalAlarmsTable();
    dm.reset();
    FeedsTest::TearDown();
  }

  static TAlarmRec Alarm(std::uint32_t Id, std::int32_t Card) {
    TAlarmRec a{};
    a.id = Id;
    a.id_Glass = 1;
    a.ObjId = 0;
    a.CustId = Card;
    a.AlarmDate = 46000.5;
    a.AlarmStatus = 130;
    return a;
  }

  std::atomic<int> fPacked{0};
  std::unique_ptr<TDM_44> dm;
};

TEST_F(AlarmListSends, AlarmBlockCarriesLengthCrcAndRecordsAndIsReused) {
  ASSERT_TRUE(LocalAlarmTable()->AddAlarm(Alarm(71, -1)));
  ASSERT_TRUE(LocalAlarmTable()->AddAlarm(Alarm(72, -1)));
  ASSERT_TRUE(xSendAllAlarms3(*dm, 5));
  std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].Via, "bin");
  EXPECT_EQ(pushed[0].Code, 1362);
  EXPECT_EQ(pushed[0].Link, 5u);
  EXPECT_EQ(pushed[0].EndXML, "");
  std::vector<std::uint8_t> raw = Inflate(pushed[0].Bytes);
  ASSERT_EQ(raw.size(), 8u + 2u * 711u);
  EXPECT_EQ(U32(raw, 0), raw.size());
  const std::uint32_t crc = U32(raw, 4);
  std::memset(raw.data() + 4, 0, 4);
  EXPECT_EQ(crc, static_cast<std::uint32_t>(crc32(0, raw.data(), static_cast<uInt>(raw.size()))));
  TKrnAlarmRec first{};
  std::memcpy(&first, raw.data() + 8, sizeof first);
  EXPECT_EQ(first.Ev_ID + 0, 71u);
  TKrnAlarmRec second{};
  std::memcpy(&second, raw.data() + 8 + 711, sizeof second);
  EXPECT_EQ(second.Ev_ID + 0, 72u);
  EXPECT_EQ(fPacked.load(), 1);

  ASSERT_TRUE(xSendAllAlarms3(*dm, 6));
  const std::vector<TPushed> again = fSender.Take();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].Bytes, pushed[0].Bytes);
  EXPECT_EQ(fPacked.load(), 1);

  // A change of the table makes the stored block stale.
  ASSERT_TRUE(LocalAlarmTable()->DeleteAlarmById(71));
  ASSERT_TRUE(xSendAllAlarms3(*dm, 5));
  EXPECT_EQ(Inflate(fSender.Take().at(0).Bytes).size(), 8u + 711u);
  EXPECT_EQ(fPacked.load(), 2);
}

TEST_F(AlarmListSends, EmptyTablesAnswerAsTheirListsSay) {
  ASSERT_TRUE(xSendAllAlarms3(*dm, 5));
  EXPECT_THAT(fSender.Take(), IsEmpty());
  EXPECT_THAT(ErrLogText(), ::testing::HasSubstr("No alarms!!!"));

  ASSERT_TRUE(xSendAllReqs(*dm, 5));
  std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].Via, "buf");
  EXPECT_EQ(pushed[0].Code, 1356);
  EXPECT_EQ(pushed[0].Bytes, "");
  EXPECT_EQ(pushed[0].RawSize, 0);
  EXPECT_EQ(pushed[0].EndXML, "<RequestData3End/>");

  ASSERT_TRUE(xSendMPOAlarms(*dm, 5));
  EXPECT_THAT(fSender.Take(), IsEmpty());
  EXPECT_EQ(fPacked.load(), 0);
}

TEST_F(AlarmListSends, GroupListsGoToAllClientsOrStayInMemory) {
  std::string tms = "old";
  ASSERT_TRUE(xSendAllSCG(*dm, 0, &tms, false));
  std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].Via, "all");
  EXPECT_EQ(pushed[0].Code, 1378);
  EXPECT_EQ(pushed[0].Bytes, "");
  EXPECT_EQ(pushed[0].EndXML, "<SCG_ListEnd/>");
  EXPECT_EQ(tms, "");

  ASSERT_TRUE(kcusts.load()->Add_SCG(4, 9, "Группа", "test"));
  ASSERT_TRUE(kcusts.load()->Add_SCG_Member(4, 9, "test"));
  ASSERT_TRUE(xSendAllSCG(*dm, 0, &tms, true));
  ASSERT_EQ(tms.size(), 109u);
  TKrnSoftCustGroupTableRec g{};
  std::memcpy(&g, tms.data(), sizeof g);
  EXPECT_EQ(g.ID_GROUP + 0, 4);
  EXPECT_EQ(g.ID_BASECUST + 0, 9);
  ASSERT_TRUE(xSendAllSCG_Members(*dm, 0, &tms, true));
  EXPECT_EQ(tms.size(), 8u);
  EXPECT_THAT(fSender.Take(), IsEmpty());
  ASSERT_TRUE(xSendAllSCG_Members(*dm, 0, &tms, false));
  pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].Code, 1379);
  EXPECT_EQ(pushed[0].Bytes.size(), 8u);
  EXPECT_EQ(pushed[0].EndXML, "<SCG_MembersEnd/>");
  EXPECT_FALSE(xSendAllSCG(*dm, 0, nullptr, false));
}

TEST_F(AlarmListSends, DatabaseAlarmsFillTheirRecords) {
  ASSERT_TRUE(xSendAllAlarms2(*dm, 0, nullptr, false));
  EXPECT_THAT(fSender.Take(), IsEmpty());
  ExecSql("insert into ANOTHERCUST (ID_CUST, CUSTNUM, ZONENUM, CUSTNAME, CUSTINDIVIDUALPASSWORD) "
          "values (9, 109, 2, 'Склад', 'пароль')");
  ExecSql("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (900003, 0, 0, 'Прибор', 157, 0)");
  ExecSql("insert into ALARMS (ID, OBJID, CUSTID, ALARMDATE, ALARMFACT, ALARMSTATUS, MSGID, ID_GLASS, "
          "OPERACTIONID) values (81, 900003, 9, '2025-12-10 10:00:00', 5, 130, 6, 2, 7)");
  std::string tms = "x";
  ASSERT_TRUE(xSendAllAlarms2(*dm, 0, &tms, true));
  EXPECT_THAT(fSender.Take(), IsEmpty());
  ASSERT_EQ(tms.size(), 1u + 711u);
  ASSERT_TRUE(xSendAllAlarms2(*dm, 0, nullptr, false));
  const std::vector<TPushed> pushed = fSender.Take();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].Code, 1330);
  EXPECT_EQ(pushed[0].EndXML, "<AlarmDataEnd/>");
  ASSERT_EQ(pushed[0].Bytes.size(), 711u);
  TKrnAlarmRec a{};
  std::memcpy(&a, pushed[0].Bytes.data(), sizeof a);
  EXPECT_EQ(a.objId + 0, 900003);
  EXPECT_EQ(a.custID + 0, 9);
  EXPECT_EQ(a.Ev_ID + 0, 81u);
  EXPECT_EQ(a.AlarmFact + 0, 5);
  EXPECT_EQ(a.Id_Glass + 0, 2);
  EXPECT_EQ(a.operaction + 0, 7);
  EXPECT_EQ(a.custNum + 0, 109);
  EXPECT_EQ(a.fObjDescr.Get(), "Прибор");
  EXPECT_EQ(a.fPSWRD.Get(), "пароль");
  EXPECT_EQ(a.fStatus2.Get(), KrnEventCodeToStr(130, false));
  EXPECT_EQ(a.OperAppLink + 0, 0u);
}

}  // namespace
}  // namespace qardoa::krn::testing
