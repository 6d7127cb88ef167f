// SMS support on the real object cache and a copy of the creation-script database: the
// additional phones of a vehicle, the SMS records handed to the GSM channel, and the
// Cyrillic check of a GSM terminal's modem.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/gsm/gsm_msg_handler.h"
#include "kernel/objcache/tests/cache_fixture.h"

namespace qardoa::krn::sms_support_test {
namespace {

using ::testing::ElementsAre;
using testing::MakeRec;
using testing::Node;
using testing::NodeSpec;

constexpr std::int32_t kFleet = 10;  // type 164
constexpr std::int32_t kCar = 11;
constexpr std::int32_t kLooseCar = 12;  // no type-164 ancestor
constexpr std::int32_t kModem = 20;     // 159
constexpr std::int32_t kTerminal = 21;  // 168/2

class SmsSupport : public testing::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    fDm = Module("gsm");
    fCache = std::make_unique<TkrnObjCh>(64, TObjCacheParts{});
    kc.store(fCache.get());
    Add(Node(1).Type(152));
    Add(Node(kFleet).Par(1).Type(164));
    auto car = MakeRec(Node(kCar).Par(kFleet).Type(159).Sub(12));
    car->ObjInfo.GPSSettings.GPSCall.SetValue("Волга-7");
    ASSERT_NE(fCache->iAddObject(*car, "test"), nullptr);
    Add(Node(kLooseCar).Par(1).Type(159).Sub(12));
    Add(Node(kModem).Par(1).Type(159).Sub(3));
    auto terminal = MakeRec(Node(kTerminal).Par(kModem).Type(168).Sub(2));
    terminal->ObjInfo.LayoutA.SomeFlags = 0x80;
    ASSERT_NE(fCache->iAddObject(*terminal, "test"), nullptr);
    ThruGSMMsgHandler.store(&fGsm);
    TakePendingCalls();
  }
  void TearDown() override {
    ThruGSMMsgHandler.store(nullptr);
    kc.store(nullptr);
    TakePendingCalls();
    DataModuleTest::TearDown();
  }
  void Add(const NodeSpec& Spec) { ASSERT_NE(fCache->iAddObject(*MakeRec(Spec), "test"), nullptr); }
  void Document(std::int32_t Id, const std::string& Xml) {
    ASSERT_TRUE(fDm->xExecSQL("delete from OBJECTS_PROPERTIES where ID=" + std::to_string(Id), "", "T"));
    ASSERT_TRUE(fDm->xExecSQL("insert into OBJECTS_PROPERTIES (ID, DATA) values (" + std::to_string(Id) + ", '" +
                                  Xml + "')",
                              "", "T"));
  }
  std::vector<std::string> Phones(std::int32_t Id, bool* Answer = nullptr) {
    std::vector<std::string> list{"stale"};
    const bool answer = fDm->GetAdditionalPhonesListByCar(Id, &list);
    if (Answer != nullptr) *Answer = answer;
    return list;
  }
  std::vector<std::string> SmsRecords() {
    std::vector<std::string> texts;
    for (const TPendingCall& call : TakePendingCalls()) {
      if (call.Name != "TGSMMsgHandler.GSMCmdBuilder") continue;
      EXPECT_THAT(call.Args, ElementsAre(kCar, kCar, 0));
      texts.push_back(call.Text);
    }
    return texts;
  }

  TGSMMsgHandler fGsm;
  std::unique_ptr<TDM_44> fDm;
  std::unique_ptr<TkrnObjCh> fCache;
};

struct TPhonesCase {
  const char* Name;
  const char* Element;
  bool Answer;
  std::vector<std::string> Phones;
};

class PhoneLists : public SmsSupport, public ::testing::WithParamInterface<TPhonesCase> {};

TEST_P(PhoneLists, EntriesTakenWhileMoreThanTenCharactersRemain) {
  const TPhonesCase& c = GetParam();
  Document(kCar, std::string("<CAR><ADDITIONAL_PHONES>") + c.Element + "</ADDITIONAL_PHONES></CAR>");
  bool answer = !c.Answer;
  EXPECT_EQ(Phones(kCar, &answer), c.Phones);
  EXPECT_EQ(answer, c.Answer);
}

INSTANTIATE_TEST_SUITE_P(
    Vehicle, PhoneLists,
    ::testing::Values(TPhonesCase{"TwoNumbers", "89123456789,89123456780,", true, {"89123456789", "89123456780"}},
                      TPhonesCase{"ShortLastEntryStays", "89123456789,891234567,", true, {"89123456789"}},
                      TPhonesCase{"ElevenCharactersRemain", "89123456789,8912345678,", true,
                                  {"89123456789", "8912345678"}},
                      TPhonesCase{"LastNumberWithoutComma", " 89123456789,89123456780 ", true,
                                  {"89123456789", "89123456780"}},
                      TPhonesCase{"BlankEntrySkipped", "89123456789,   ,        ,", true, {"89123456789"}},
                      TPhonesCase{"Empty", "", false, {}}),
    [](const ::testing::TestParamInfo<TPhonesCase>& Info) { return Info.param.Name; });

TEST_F(SmsSupport, PhoneListsNeedAVehicleWithADocument) {
  bool answer = true;
  EXPECT_TRUE(Phones(kCar, &answer).empty());  // no document at all
  EXPECT_FALSE(answer);
  EXPECT_FALSE(fDm->GetAdditionalPhonesListByCar(999, nullptr));
  std::vector<std::string> list{"kept"};
  EXPECT_FALSE(fDm->GetAdditionalPhonesListByCar(0, &list));
  EXPECT_THAT(list, ElementsAre("kept"));
  EXPECT_FALSE(fDm->GetAdditionalPhonesListByCar(999, &list));
}

TEST_F(SmsSupport, OneRecordPerPhoneUnderAFleet) {
  Document(kCar, "<CAR><ADDITIONAL_PHONES>89123456789,89123456780,</ADDITIONAL_PHONES></CAR>");
  EXPECT_FALSE(fDm->SendSMSByCarId("Тревога", kCar));
  EXPECT_THAT(SmsRecords(), ElementsAre("89123456789--Тревога(Волга-7)", "89123456780--Тревога(Волга-7)"));
  // A last number stored without its comma is sent to as well.
  Document(kCar, "<CAR><ADDITIONAL_PHONES>89123456789,89123456780</ADDITIONAL_PHONES></CAR>");
  fDm->SendSMSByCarId("Тест", kCar);
  EXPECT_THAT(SmsRecords(), ElementsAre("89123456789--Тест(Волга-7)", "89123456780--Тест(Волга-7)"));
}

TEST_F(SmsSupport, NoRecordWithoutFleetOrChannel) {
  Document(kLooseCar, "<CAR><ADDITIONAL_PHONES>89123456789,89123456780,</ADDITIONAL_PHONES></CAR>");
  EXPECT_FALSE(fDm->SendSMSByCarId("Тревога", kLooseCar));
  EXPECT_TRUE(SmsRecords().empty());
  Document(kCar, "<CAR><ADDITIONAL_PHONES>89123456789,</ADDITIONAL_PHONES></CAR>");
  ThruGSMMsgHandler.store(nullptr);
  EXPECT_FALSE(fDm->SendSMSByCarId("Тревога", kCar));
  EXPECT_TRUE(SmsRecords().empty());
  EXPECT_FALSE(fDm->SendSMSByCustId("Тревога", 5, kCar));
}

struct TVersionCase {
  const char* Version;
  bool Cyrillic;
};

class CyrillicCheck : public SmsSupport, public ::testing::WithParamInterface<TVersionCase> {};

TEST_P(CyrillicCheck, ByTheModemVersion) {
  fCache->Get_ObjectById(kModem, "test")->ObjInfo.SetHWVersion(GetParam().Version);
  EXPECT_EQ(fDm->xIsCyrillicSMS_Valid(kTerminal), GetParam().Cyrillic) << GetParam().Version;
}

INSTANTIATE_TEST_SUITE_P(Modems, CyrillicCheck,
                         ::testing::Values(TVersionCase{"NEOWAY M590 R2", true}, TVersionCase{"TrelxIV 1.0", true},
                                           TVersionCase{"TELIT GL865", true}, TVersionCase{"SIEMENS", false},
                                           TVersionCase{"SIEMENS 0.99", false}, TVersionCase{"SIEMENS 2.00", true},
                                           TVersionCase{"SIEMENS 1.12", false}, TVersionCase{"SIEMENS 1.2", true},
                                           TVersionCase{"WAI 0.05", true}, TVersionCase{"WAI 0.7", true},
                                           TVersionCase{"WAI 0.04", false}, TVersionCase{"WAI 1", false},
                                           TVersionCase{"ACME 9.9", false}));

TEST_F(SmsSupport, VersionReadOnceFromTheDocumentAndKept) {
  Document(kModem, "<DEV><VERSION>NEOWAY M590</VERSION></DEV>");
  EXPECT_TRUE(fDm->xIsCyrillicSMS_Valid(kTerminal));
  EXPECT_EQ(fCache->Get_ObjectById(kModem, "test")->ObjInfo.GetHWVersion(), "NEOWAY M590");
  // Later calls use the node's text.
  Document(kModem, "<DEV><VERSION>ACME</VERSION></DEV>");
  EXPECT_TRUE(fDm->xIsCyrillicSMS_Valid(kTerminal));
}

TEST_F(SmsSupport, TerminalMustBeA168With7thFlagUnderA159) {
  fCache->Get_ObjectById(kModem, "test")->ObjInfo.SetHWVersion("NEOWAY");
  EXPECT_TRUE(fDm->xIsCyrillicSMS_Valid(kTerminal));
  fCache->Get_ObjectById(kTerminal, "test")->ObjInfo.LayoutA.SomeFlags = 0x40;
  EXPECT_FALSE(fDm->xIsCyrillicSMS_Valid(kTerminal));
  EXPECT_FALSE(fDm->xIsCyrillicSMS_Valid(kModem));
  EXPECT_FALSE(fDm->xIsCyrillicSMS_Valid(999));
}

}  // namespace
}  // namespace qardoa::krn::sms_support_test
