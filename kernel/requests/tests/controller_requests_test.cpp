// Controller and radio-system requests on a real link, the handler's module on an embedded
// database: the controller jobs, channel threads and key uploads are the recording stand-ins
// of their neighbours; the busy list and the object cache are the real ones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/text/code_page.h"
#include "kernel/channels/mixor_handler.h"
#include "kernel/channels/sarnix_handler.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/feeds/key_zone_uploads.h"
#include "kernel/feeds/tests/key_zone_upload_recorder.h"
#include "kernel/globals/alarm_cache.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/globals/this_computer.h"
#include "kernel/objcache/tests/cache_fixture.h"
#include "kernel/requests/controller_requests.h"
#include "kernel/requests/tests/request_link_fixture.h"

namespace qardoa::krn {
namespace {

using testing::Int32Hex;

constexpr std::int32_t kComputer = 2;
constexpr std::int32_t kOwnDevice = 40;
constexpr std::int32_t kForeignDevice = 50;

std::string Pair(std::int32_t A, std::int32_t B) { return Int32Hex(A) + Int32Hex(B); }

std::vector<TPendingCall> CallsNamed(const std::string& Name) {
  std::vector<TPendingCall> found;
  for (TPendingCall& c : TakePendingCalls())
    if (c.Name == Name) found.push_back(std::move(c));
  return found;
}

class ControllerTest : public testing::RequestLinkTest {
 protected:
  void SetUp() override {
    RequestLinkTest::SetUp();
    fPath = fFolder.File("work.fdb");
    fMain = testing::AttachSchemaCopy(fPath);
    // Device 40 stands under this kernel's computer, device 50 under another one.
    fObjects = std::make_unique<TkrnObjCh>(5000, TObjCacheParts{});
    kc.store(fObjects.get());
    for (const testing::NodeSpec& spec :
         {testing::Node(kComputer).Type(152), testing::Node(3).Type(152), testing::Node(kOwnDevice).Par(kComputer),
          testing::Node(kForeignDevice).Par(3)})
      ASSERT_NE(fObjects->iAddObject(*testing::MakeRec(spec), "test"), nullptr);
    fCompId = KrnCompId.load();
    KrnCompId.store(kComputer);
    KrnUseOnlyOwnHw.store(true);
    Open(4, lcsConEstablished);
    ASSERT_TRUE(testing::WaitUntil([&] {
      auto lock = fHandler->LockModule();
      return fHandler->Module() != nullptr && fHandler->Module()->DbConnected();
    }));
    // The uploads need controllers: the handler's routines are the recorder's.
    fHandler->AddTZbyNCNToAllDevices = &RecordAddTZbyNCNToAllDevices;
    fHandler->DelTZbyNCNFromAllDevices = &RecordDelTZbyNCNFromAllDevices;
    fHandler->AddHolydayByIdToAllDevices = &RecordAddHolydayByIdToAllDevices;
    fHandler->DeleteHolydayByIdFromAllDevices = &RecordDeleteHolydayByIdFromAllDevices;
    fHandler->ChangeKeysIntoDevs = &RecordChangeKeysIntoDevs;
    TakePendingCalls();
    TakeKeyZoneUploadCalls();
  }
  void TearDown() override {
    RequestLinkTest::TearDown();
    SetServerMsgHandlerDatabase(nullptr);
    fMain.reset();
    SarnixMsgHandler.store(nullptr);
    MixorMsgHandler.store(nullptr);
    kc.store(nullptr);
    KrnUseOnlyOwnHw.store(false);
    KrnCompId.store(fCompId);
    RemoveControllerListItem(kOwnDevice);
    RemoveControllerListItem(kForeignDevice);
    ClearPendingAnswers();
    TakePendingCalls();
    TakeKeyZoneUploadCalls();
  }
  static void Busy(std::int32_t Id, const std::string& User) {
    TKrnContrListRec item;
    item.id = Id;
    item.STATUS = 3;
    item.SetuserName(User);
    AddControllerListItem(item);
  }
  std::string Xml() { return DecodeBytes(NextXml(), CodePage::Cp1251); }

  test::TTempFolder fFolder;
  std::string fPath;
  std::unique_ptr<TDM_44> fMain;
  std::unique_ptr<TkrnObjCh> fObjects;
  std::int32_t fCompId = 0;
};

TEST_F(ControllerTest, NotInitialisedIsAnsweredBeforeBusy) {
  Busy(kForeignDevice, "Иванов");
  Request(848, Pair(kForeignDevice, 1));
  const std::string xml = Xml();
  EXPECT_NE(xml.find("<ControllerBusy><Id>50</Id><Msg>Контроллер не инициализирован, т.к. установлен флаг "
                     "\"Инициализировать только своё оборудование\"</Msg></ControllerBusy>"),
            std::string::npos)
      << xml;
  EXPECT_THAT(CallsNamed("InitControllerThread"), ::testing::IsEmpty());
}

TEST_F(ControllerTest, BusyListRefusesOrIsSkippedByCode) {
  struct TCase {
    std::int16_t Code;
    std::int32_t Device;
    const char* Refusal;  // empty: the job starts
  };
  const TCase cases[] = {
      {848, kOwnDevice, "<Msg>Контроллер занят пользователем(Иванов)</Msg>"},
      {858, kOwnDevice, "<Msg>Устройство занято пользователем(Иванов)</Msg>"},
      {859, kForeignDevice, "<Msg>Устройство не инициализировано, т.к. установлен флаг "},
      {866, kOwnDevice, "<Msg>Контроллер занят пользователем(Иванов)</Msg>"},
      // Setting and reading the base station's clock do not wait for the operator.
      {852, kOwnDevice, ""},
      {853, kOwnDevice, ""},
  };
  Busy(kOwnDevice, "Иванов");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    Request(c.Code, Pair(c.Device, 7));
    const std::vector<TPendingCall> jobs = CallsNamed("InitControllerThread");
    if (std::string(c.Refusal).empty()) {
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_EQ(jobs[0].Args, (std::vector<std::int64_t>{static_cast<std::int64_t>(fLink), c.Device, c.Code, 7}));
    } else {
      EXPECT_THAT(jobs, ::testing::IsEmpty());
      EXPECT_NE(Xml().find(c.Refusal), std::string::npos);
    }
  }
}

TEST_F(ControllerTest, FreeInitialisedControllerStartsItsJob) {
  Request(848, Pair(kOwnDevice, 5));
  const std::vector<TPendingCall> jobs = CallsNamed("InitControllerThread");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Args[2], 848);
  EXPECT_EQ(jobs[0].Args[3], 5);
}

TEST_F(ControllerTest, ControllerStateNamesTheBusyUser) {
  Busy(kOwnDevice, "Петров");
  Request(886, Int32Hex(kOwnDevice));
  EXPECT_NE(Xml().find("<ControllerState><Id>40</Id><State>3</State><User>Петров</User></ControllerState>"),
            std::string::npos);
  Request(886, Int32Hex(kForeignDevice));
  EXPECT_NE(Xml().find("<ControllerState><Id>50</Id><State>0</State><User></User></ControllerState>"),
            std::string::npos);
}

TEST_F(ControllerTest, KeyTableKindsTable) {
  // A Vekra panel whose firmware takes key operations.
  constexpr std::int32_t kPanel = 41;
  std::unique_ptr<TKrnConfigTreeNodeRec2> panel =
      testing::MakeRec(testing::Node(kPanel).Par(kComputer).Type(157).Sub(603).Luid(7041));
  panel->ObjInfo.SetHWVersion("V2.24.83");
  ASSERT_NE(fObjects->iAddObject(*panel, "test"), nullptr);
  TakePendingCalls();
  // Kind 170 needs the 832-byte table after the two values.
  Request(369, Pair(kPanel, 170) + std::string(2 * 831, '0'));
  EXPECT_THAT(TakePendingCalls(), ::testing::IsEmpty());
  Request(369, Pair(kPanel, 170) + std::string(2 * 832, 'A'));
  const std::vector<TPendingCall> jobs = CallsNamed("InitControllerThread");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Args, (std::vector<std::int64_t>{static_cast<std::int64_t>(fLink), kPanel, 912, 15, 832}));
  Request(369, Pair(kPanel, 187));
  const std::vector<TPendingCall> erase = CallsNamed("Cmd78_Builder(packet)");
  ASSERT_EQ(erase.size(), 1u);
  EXPECT_EQ(erase[0].Args, (std::vector<std::int64_t>{kPanel, 0, 3}));
  Request(369, Pair(kPanel, 99));
  EXPECT_THAT(TakePendingCalls(), ::testing::IsEmpty());
}

TEST_F(ControllerTest, KeyTableGoesOutOnlyWhenRead) {
  Request(369, Pair(kOwnDevice, 0));
  for (const testing::TArrival& a : Arrivals()) EXPECT_NE(a.Code, 369);
  SetPendingAnswer("GetAllVekraKeys", 3);
  Request(369, Pair(kOwnDevice, 0));
  bool sent = false;
  for (const testing::TArrival& a : Arrivals()) sent = sent || a.Code == 369;
  EXPECT_TRUE(sent);
}

TEST_F(ControllerTest, ReplacedHolidayIsDeletedUnderQuestionMarksThenAdded) {
  const std::int16_t id = -3;
  Request(884, testing::HexOf(&id, 2));
  const std::vector<TKeyZoneUploadCall> calls = TakeKeyZoneUploadCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Id, -3);
  EXPECT_EQ(calls[0].ThrName, "???");
  EXPECT_EQ(calls[1].Id, -3);
  EXPECT_EQ(calls[1].ThrName, fHandler->NameThr());
  EXPECT_NE(calls[0].Routine, calls[1].Routine);
}

TEST_F(ControllerTest, SkdParameterGoesToMixorOnlyUnderANewStyleTracker) {
  TMixorMsgHandler mixor;
  MixorMsgHandler.store(&mixor);
  ASSERT_NE(fObjects->iAddObject(*testing::MakeRec(testing::Node(60).Type(164)), "test"), nullptr);
  ASSERT_NE(fObjects->iAddObject(*testing::MakeRec(testing::Node(61).Par(60).Type(162)), "test"), nullptr);
  ASSERT_NE(fObjects->iAddObject(*testing::MakeRec(testing::Node(70).Type(159).Sub(10)), "test"), nullptr);
  ASSERT_NE(fObjects->iAddObject(*testing::MakeRec(testing::Node(71).Par(70).Type(162)), "test"), nullptr);
  Request(887, Pair(61, 1));
  EXPECT_THAT(CallsNamed("TMixorMsgHandler.AddMixorCmd"), ::testing::IsEmpty());
  Request(887, Pair(71, 1));
  const std::vector<TPendingCall> cmds = CallsNamed("TMixorMsgHandler.AddMixorCmd");
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].Args[0], 70);
  EXPECT_EQ(cmds[0].Args[1], 71);
  EXPECT_EQ(cmds[0].Args[2], 261);
  EXPECT_EQ(cmds[0].Args[3], 1);
}

TEST_F(ControllerTest, RadioConfigurationAnswersTheDatabaseManager) {
  TSarnixMsgHandler sarnix;
  SarnixMsgHandler.store(&sarnix);
  Record()->appType = 20;
  Request(856, Int32Hex(kOwnDevice));
  const std::vector<TPendingCall> built = CallsNamed("TSarnixMsgHandler.SarnixCmdBuilder");
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0].Args, (std::vector<std::int64_t>{kOwnDevice, 32}));
  bool answered = false;
  for (const testing::TArrival& a : Arrivals())
    if (a.Code == 856) {
      answered = true;
      EXPECT_EQ(a.Length, 4);
      EXPECT_EQ(a.Hex, testing::FrameHex(856, Int32Hex(kOwnDevice)));
    }
  EXPECT_TRUE(answered);
}

TEST_F(ControllerTest, ContinuedLoadNeedsBothIds) {
  Request(885, Pair(0, 5));
  Request(885, Pair(4, 5));
  const std::vector<TPendingCall> steps = CallsNamed("LoadControllerStep2");
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].Args, (std::vector<std::int64_t>{4, 5}));
}

}  // namespace
}  // namespace qardoa::krn
