// Codes 108 to 112, 198 and 199: passes and access-control messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "framework/database/firebird_client.h"
#include "framework/testing/test_files.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/interpreter/pass_messages.h"
#include "kernel/interpreter/tests/pass_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

class PassMessageTest : public PassTestBase {
 protected:
  static void* Aer(std::uintptr_t Outcome) { return reinterpret_cast<void*>(Outcome); }
  static TKrnMsgHandlerRec PassAtReader(std::uintptr_t Outcome, std::int64_t Pin, std::int32_t ReaderNum = 1) {
    return MhrBuilder(110).Op(kDevice).OpKind(157, 5).Slave(kPassReader).Pin(Pin).Cust(-1).With([&](TKrnMsgHandlerRec& r) {
      r.AER = Aer(Outcome);
      r.SlaveNum = ReaderNum;
    }).Build();
  }
  static TKrnMsgHandlerRec PassAtPanel(std::uintptr_t Outcome, std::int32_t ReaderNum) {
    return MhrBuilder(110).Op(kDevice).OpKind(157, 609).Cust(kDeviceCard).With([&](TKrnMsgHandlerRec& r) {
      r.AER = Aer(Outcome);
      r.SlaveNum = ReaderNum;
    }).Build();
  }
  static TKrnPersonKey KeyOfHolder() {
    TKrnPersonKey key{};
    EXPECT_TRUE(krnPersonsKeysCache.load()->Get_KeyById2(kPassHolderKey, key));
    return key;
  }
};

TEST_F(PassMessageTest, PassIntoAKnownZoneMovesTheKeyThere) {
  BindReaderToZone();
  AddHolder(false);
  const TDateTime before = Now();
  TKrnMsgHandlerRec rec = PassAtReader(0, kPassHolderPin);
  const auto events = Events(RunAndTake(rec));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args, (TArgs{kPassReader, kPassZone, 25, -1, 0x41000 | 0x20000000, kPassReaderCard, kPassHolder}));
  EXPECT_EQ(events[0].Text, "Холл");  // the key code is not shown
  const TKrnPersonKey key = KeyOfHolder();
  EXPECT_EQ(key.Curr_Zone_id, kPassZone);
  EXPECT_EQ(key.Curr_Reader_id, kPassReader);
  EXPECT_GE(key.Curr_Zone_DT, before);
  EXPECT_EQ(+NodeOf(kPassReader)->ObjInfo.LayoutA.Person_id, kPassHolder);
  EXPECT_EQ(+rec.ShleifId, -1);
  EXPECT_EQ(PhotoNotices(), (std::vector<std::string>{Photo(kPassHolder, 25)}));
}

// The key's pass goes to the database as well, on the module of the thread that interprets.
TEST_F(PassMessageTest, PassIntoAKnownZoneIsStoredAsTheKeysLastPass) {
  BindReaderToZone();
  AddHolder(false);
  const test::TTempFolder folder;
  const std::string path = folder.File("pass.fdb");
  std::filesystem::copy_file(SchemaDatabase(), path);
  TDM_44 module(path, "SYSDBA", "masterkey", "pass");
  TKrnMsgHandlerRec rec = PassAtReader(0, kPassHolderPin);
  ASSERT_NO_THROW(module.Connect());
  xQardoMessageHandler(rec, module, 0, 0, nullptr);
  TFbConnectParams params;
  params.Database = path;
  params.UserName = "SYSDBA";
  params.Password = "masterkey";
  TFbAttachment att = TFbAttachment::Open(params);
  TFbTransaction tra = att.StartTransaction();
  TFbResultSet rows = tra.Open("select ID_KEY, ID_AZ, ID_READER from KEYS_PASSES");
  ASSERT_FALSE(rows.Eof());
  EXPECT_EQ(rows.Field(0).AsInteger(), kPassHolderKey);
  EXPECT_EQ(rows.Field(1).AsInteger(), kPassZone);
  EXPECT_EQ(rows.Field(2).AsInteger(), kPassReader);
  rows.Next();
  EXPECT_TRUE(rows.Eof());
}

TEST_F(PassMessageTest, PassWithoutAZoneLeavesTheKeysZoneAlone) {
  AddHolder(false);
  TKrnMsgHandlerRec rec = PassAtReader(0, kPassHolderPin);
  const auto events = Events(RunAndTake(rec));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args, (TArgs{kPassReader, kAppObjId, 29, -1, 0x41000, kPassReaderCard, kPassHolder}));
  EXPECT_EQ(KeyOfHolder().Curr_Zone_id, 0);
  EXPECT_EQ(KeyOfHolder().Curr_Reader_id, 0);
}

TEST_F(PassMessageTest, OutcomesAtAZoneReader) {
  BindReaderToZone();
  AddHolder(false);
  struct Case {
    std::uintptr_t aer;
    std::int64_t code;
    std::int64_t evClass;
    std::int64_t holder;
    std::string text;
    std::size_t photos;
  };
  const Case cases[] = {
      {0, 25, 0x41000, kPassHolder, "Холл", 1},
      {1, 50, 0x44000, kPassHolder, "Режим охраны (Холл)", 0},
      {2, 50, 0x44000, kPassHolder, "Дверь не была открыта (Холл)", 0},
      {3, 24, 0x44000, kPassHolder, "Холл", 0},
      {4, 59, 0x42000, kPassHolder, "Дверь не закрыта долго (Холл)", 0},
      {5, 653, 0x44000, -1, "Холл", 0},
      {9, 29, 0x42000, kPassHolder, "Холл", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aer);
    TKrnMsgHandlerRec rec = PassAtReader(c.aer, kPassHolderPin);
    const auto events = Events(RunAndTake(rec));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], c.code);
    EXPECT_EQ(events[0].Args[4], c.evClass | 0x20000000);
    EXPECT_EQ(events[0].Args[6], c.holder);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(PhotoNotices().size(), c.photos);
  }
  // Only a completed pass moves the key.
  EXPECT_EQ(KeyOfHolder().Curr_Zone_id, kPassZone);
  EXPECT_EQ(PassOutcomes().size(), 7u);
}

TEST_F(PassMessageTest, PanelWithoutReaderNodesNamesTheSource) {
  struct Case {
    std::uintptr_t aer;
    std::int32_t readerNum;
    std::string text;
  };
  const Case cases[] = {
      {0, 0, "Нажата кнопка"},
      {0, 255, "По команде с пульта/мобильного приложения"},
      {0, 2, "Считыватель 2"},
      {1, 0, "Режим охраны"},
      {1, 255, "Режим охраны. По команде с пульта/мобильного приложения"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TKrnMsgHandlerRec rec = PassAtPanel(c.aer, c.readerNum);
    const auto events = Events(RunAndTake(rec));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[0], kDevice);
    EXPECT_EQ(events[0].Args[1], kAppObjId);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(+rec.SlaveId, -1);
  }
}

// A stand-alone reader's pass without a key code is the last holder seen at that reader.
TEST_F(PassMessageTest, ReaderPassWithoutAKeyIsItsLastHolder) {
  AddHolder(false);
  NodeOf(kPassReader)->ObjInfo.LayoutA.Person_id = kPassHolder;
  TKrnMsgHandlerRec rec = PassAtReader(0, 0, 0);
  const auto events = Events(RunAndTake(rec));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args[6], kPassHolder);
  EXPECT_EQ(PhotoNotices(), (std::vector<std::string>{Photo(kPassHolder, 29)}));
}

TEST_F(PassMessageTest, HolderByNumberNotFoundIsNamedByNumber) {
  TKrnMsgHandlerRec rec = PassAtPanel(0, 2);
  rec.Cust_CurrentXoNum = 7;
  const auto events = Events(RunAndTake(rec));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Text, "Считыватель 2. ХО #7");
  EXPECT_EQ(events[0].Args[6], -1);
}

TEST_F(PassMessageTest, KeyCodeIsShownOnlyWhenSwitchedOn) {
  for (const bool show : {false, true}) {
    SCOPED_TRACE(show);
    KrnShowPinInEvent.store(show);
    TKrnMsgHandlerRec rec = PassAtReader(0, 0x1234, 0);
    const auto events = Events(RunAndTake(rec));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Text, show ? "00001234" : "");
  }
}

TEST_F(PassMessageTest, PassFromAnUnknownSourceIsRefusedWithoutEvent) {
  TKrnMsgHandlerRec rec = PassAtReader(0, kPassHolderPin);
  rec.SlaveId = 4444;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(last, -5);
  EXPECT_TRUE(Events(calls).empty());
}

TEST_F(PassMessageTest, PlainEvents) {
  struct Case {
    std::int32_t code;
    std::int64_t event;
    std::string text;
  };
  const Case cases[] = {{108, 25, ""},
                        {109, 25, ""},
                        {111, 520, "Прибор переведен в состояние СКД"},
                        {112, 520, "Прибор переведен в состояние ОХРАНА"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TKrnMsgHandlerRec rec = MhrBuilder(c.code).Op(kDevice).OpKind(157, 5).Cust(kDeviceCard).Build();
    const auto events = Events(RunAndTake(rec));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], c.event);
    EXPECT_EQ(events[0].Args[4], 0x42000);
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(rec.MHResult & 0x30000, 0x30000);
  }
}

TEST_F(PassMessageTest, BlackListedKeyIsAnAlarmAfterADisarmRequest) {
  struct Case {
    std::int32_t prev;
    std::int64_t evClass;
  };
  for (const Case c : {Case{0, 0x42000}, Case{4, 0x44000}, Case{141, 0x44000}}) {
    SCOPED_TRACE(c.prev);
    TKrnMsgHandlerRec rec = MhrBuilder(198).Op(kDevice).OpKind(157, 5).Cust(kDeviceCard).Pin(0xAB12).Build();
    const auto calls = RunAndTake(rec, c.prev);
    const auto events = Events(calls);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], 286);
    EXPECT_EQ(events[0].Args[4], c.evClass);
    EXPECT_EQ(events[0].Text, "000000AB12");
    EXPECT_EQ(CallsOf(calls, "xExamineCustStatus3").size(), 1u);
  }
}

TEST_F(PassMessageTest, LockStateOfAnAccessControlDevice) {
  for (const std::uintptr_t aer : {0u, 1u}) {
    SCOPED_TRACE(aer);
    TKrnMsgHandlerRec rec = MhrBuilder(199).Op(kDevice).OpKind(157, 5).Cust(kDeviceCard).With([&](TKrnMsgHandlerRec& r) {
      r.AER = reinterpret_cast<void*>(aer);
    }).Build();
    const auto events = Events(RunAndTake(rec));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args, (TArgs{kDevice, kAppObjId, aer ? 187 : 186, -1, aer ? 0x44000 : 0x41000, kDeviceCard, -1}));
    EXPECT_EQ(+rec.LoggedEventCount, 1);
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
