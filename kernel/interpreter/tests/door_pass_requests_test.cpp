// Codes 100 to 107: door messages and pass requests.
#include <gtest/gtest.h>

#include "kernel/interpreter/door_pass_requests.h"
#include "kernel/interpreter/tests/pass_test_kit.h"

namespace qardoa::krn::testing {
namespace {

using TArgs = std::vector<std::int64_t>;

class PassRequestTest : public PassTestBase {
 protected:
  static TKrnMsgHandlerRec AtReader(std::int64_t Pin) {
    return MhrBuilder(107).Op(kDevice).OpKind(157, 5).Slave(kPassReader).Pin(Pin).Cust(-1).Build();
  }
  // A Vekra panel without reader nodes, its reader given by number.
  static TKrnMsgHandlerRec AtPanel(std::int64_t Pin, std::int32_t ReaderNum) {
    return MhrBuilder(107).Op(kDevice).OpKind(157, 609).Pin(Pin).Cust(kDeviceCard).With([&](TKrnMsgHandlerRec& r) {
      r.SlaveNum = ReaderNum;
    }).Build();
  }
};

TEST_F(PassRequestTest, DoorMessagesWriteTheirEventOnly) {
  ASSERT_EQ(DoorMessages().size(), 7u);
  for (const TDoorMessage& row : DoorMessages()) {
    SCOPED_TRACE(row.Code);
    TKrnMsgHandlerRec rec = MhrBuilder(row.Code).Op(kDevice).OpKind(157, 5).Loop(kLoop1, 1).Cust(kLoop1Card).Build();
    const auto calls = RunAndTake(rec);
    const auto events = Events(calls);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args[2], row.EventCode);
    EXPECT_EQ(events[0].Args[4], 0x42000);
    EXPECT_EQ(rec.MHResult & 0x30000, 0x30000);
    EXPECT_TRUE(CallsOf(calls, "xUpdateDeviceState").empty());
    EXPECT_TRUE(CallsOf(calls, "xExamineCustStatus3").empty());
  }
  EXPECT_EQ(DoorMessages()[2].EventCode, 50);
  EXPECT_EQ(DoorMessages()[4].EventCode, 20);

  TKrnMsgHandlerRec unknown = MhrBuilder(104).Op(kDevice).OpKind(157, 5).Loop(kLoop1, 1).Build();
  unknown.UnknownZone = true;
  EXPECT_TRUE(Events(RunAndTake(unknown)).empty());
}

TEST_F(PassRequestTest, CarKeyPresentationCarriesTheCarAsCard) {
  AddCarKey();
  SetPendingAnswer("xGetCarLabel", 0, "А123ВС");
  TKrnMsgHandlerRec rec = AtReader(kPassCarPin);
  const auto calls = RunAndTake(rec);
  const auto events = Events(calls);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].Args, (TArgs{kPassReader, kAppObjId, 47, -1, 0x80002000, kPassCar, -1}));
  EXPECT_EQ(events[0].Text, "");
  // The decision names the car as well.
  EXPECT_EQ(events[1].Args[5], kPassCar);
  EXPECT_EQ(events[1].Args[4] & 0x80004000, 0x80004000);
  EXPECT_EQ(CallsOf(calls, "xGetCarLabel").size(), 1u);
  // The card comes from the reader; the car's photo is shown, then its refusal.
  EXPECT_EQ(+rec.cust_id, kPassReaderCard);
  EXPECT_EQ(PhotoNotices(), (std::vector<std::string>{Photo(kPassCar, 47), Photo(kPassCar, 50)}));
}

TEST_F(PassRequestTest, ZoneReaderWritesWithTheZoneAsSourceAndAdmits) {
  BindReaderToZone();
  AddHolder(true);
  TKrnMsgHandlerRec rec = AtReader(kPassHolderPin);
  const auto calls = RunAndTake(rec);
  const auto events = Events(calls);
  ASSERT_EQ(events.size(), 1u);  // an admitted pass writes no decision event of its own
  EXPECT_EQ(events[0].Args, (TArgs{kPassReader, kPassZone, 47, -1, 0x20002000, kPassReaderCard, kPassHolder}));
  EXPECT_EQ(events[0].Text, "Холл");
  const auto commands = CallsOf(calls, "KrnBuildAndRunCommand");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].Args[2], 111);
  EXPECT_EQ(+NodeOf(kPassReader)->ObjInfo.LayoutA.Person_id, kPassHolder);
  EXPECT_EQ(+NodeOf(kPassReader)->ObjInfo.LayoutA.key_idx_in_card, kPassHolderKey);
  const std::vector<TSentClientXml> sent = TakeSentClientXml();
  ASSERT_FALSE(sent.empty());
  EXPECT_NE(sent[0].Xml.find(Photo(kPassHolder, 47)), std::string::npos) << sent[0].Xml;
  // The surname and initials of the trimmed name parts.
  EXPECT_NE(sent[0].Xml.find("<ADD_INFO>Холл</ADD_INFO><OWNER_NAME>Иванов П С</OWNER_NAME><ID_PHOTO>9</ID_PHOTO>"),
            std::string::npos)
      << sent[0].Xml;
}

TEST_F(PassRequestTest, RefusedHolderSeesTheRefusalPhotoAndDecisionEvent) {
  AddHolder(false);
  TKrnMsgHandlerRec rec = AtReader(kPassHolderPin);
  const auto events = Events(RunAndTake(rec));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Args, (TArgs{kPassReader, kAppObjId, 47, -1, 0x2000, kPassReaderCard, kPassHolder}));
  EXPECT_EQ(events[1].Args[2], 2);  // outside every time zone
  EXPECT_EQ(events[1].Args[6], kPassHolder);
  EXPECT_EQ(PhotoNotices(), (std::vector<std::string>{Photo(kPassHolder, 47), Photo(kPassHolder, 50)}));
  EXPECT_NE(+NodeOf(kPassReader)->ObjInfo.LayoutA.Person_id, kPassHolder);
}

TEST_F(PassRequestTest, PanelReaderByNumberAndTheKeyCodeOnlyWhenShown) {
  struct Case {
    bool showPin;
    std::string text;
  };
  const Case cases[] = {{false, "Считыватель 3"}, {true, "00ABCD12 Считыватель 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KrnShowPinInEvent.store(c.showPin);
    TKrnMsgHandlerRec rec = AtPanel(kPassHolderPin, 3);
    const auto events = Events(RunAndTake(rec));
    // No key with the code: the presentation event only, on the panel.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Args, (TArgs{kDevice, kAppObjId, 47, -1, 0x2000, kDeviceCard, -1}));
    EXPECT_EQ(events[0].Text, c.text);
    EXPECT_EQ(+rec.SlaveId, -1);
  }
}

TEST_F(PassRequestTest, KeyWithoutItsOwnerRecordStillReachesTheDecision) {
  TKrnPersonKey key;
  key.Id_Key = 5;
  key.Id_Person = 999;  // no such holder
  key.PIN = kPassHolderPin;
  key.OWNER_TYPE = 1;
  ASSERT_TRUE(krnPersonsKeysCache.load()->AddKey(key));
  TKrnMsgHandlerRec rec = AtReader(kPassHolderPin);
  const auto events = Events(RunAndTake(rec));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Args[2], 47);
  EXPECT_EQ(events[0].Args[6], -1);
  EXPECT_EQ(events[1].Args[2], 6);  // no key holder
  EXPECT_TRUE(PhotoNotices().empty());
}

TEST_F(PassRequestTest, UnknownKeyAtAReaderClearsItsLastHolder) {
  NodeOf(kPassReader)->ObjInfo.LayoutA.Person_id = kPassHolder;
  NodeOf(kPassReader)->ObjInfo.LayoutA.key_idx_in_card = kPassHolderKey;
  TKrnMsgHandlerRec rec = AtReader(0x999);
  const auto events = Events(RunAndTake(rec));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Args, (TArgs{kPassReader, kAppObjId, 47, -1, 0x2000, kPassReaderCard, -1}));
  EXPECT_EQ(+NodeOf(kPassReader)->ObjInfo.LayoutA.Person_id, -1);
  EXPECT_EQ(+NodeOf(kPassReader)->ObjInfo.LayoutA.key_idx_in_card, -1);
}

TEST_F(PassRequestTest, UnknownReaderOutsideControlPanelsIsRefused) {
  TKrnMsgHandlerRec rec = AtReader(kPassHolderPin);
  rec.SlaveId = 4444;
  const auto calls = RunAndTake(rec);
  EXPECT_EQ(last, -5);
  EXPECT_TRUE(Events(calls).empty());
  EXPECT_TRUE(CallsOf(calls, "GetLinksSound_GetAllProfileByEvent").empty());  // no common tail
}

}  // namespace
}  // namespace qardoa::krn::testing
