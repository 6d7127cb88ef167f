// The object table, dictionary and card requests on real links with the real caches.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/testing/test_files.h"
#include "framework/text/conversions.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/custs_cache_switch.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/requests/card_history_requests.h"
#include "kernel/requests/object_dictionary_requests.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/requests/tests/workstation_fixture.h"

namespace qardoa::krn {
namespace {

using testing::CallsOf;
using testing::Int32Hex;
using testing::TakeEvents;
using testing::TextHex;

std::string IntList(std::initializer_list<std::int32_t> Values) {
  std::string hex;
  for (const std::int32_t v : Values) hex += Int32Hex(v);
  return hex;
}

class ObjectCardRequestsTest : public testing::WorkstationTest {
 protected:
  void TearDown() override {
    KrnOutOfMemory.store(false);
    KrnUseCustsCache.store(true);
    WorkstationTest::TearDown();
  }
  void Objects() {
    AddNode(kPanel, 0, 157, 1, kCard);
    AddNode(301, kPanel, 162, 1, kCard, 1);
    AddNode(302, kPanel, 162, 1, kCard, 2);
  }
  std::vector<std::int32_t> Codes(const std::vector<testing::TArrival>& Got) {
    std::vector<std::int32_t> codes;
    for (const testing::TArrival& a : Got) codes.push_back(a.Code);
    return codes;
  }
};

TEST(LabelKindTest, ObjectKindsAndTheSubtypeThatAsksForAll) {
  for (const std::int32_t kind : {150, 162, 183, 240}) EXPECT_TRUE(IsObjectLabelKind(kind)) << kind;
  for (const std::int32_t kind : {149, 184, 201, 239, 241, 280}) EXPECT_FALSE(IsObjectLabelKind(kind)) << kind;
  for (const std::int32_t subtype : {0, -1, 65535, 70000}) EXPECT_TRUE(AllSubtypesAsked(subtype)) << subtype;
  for (const std::int32_t subtype : {1, 7, 65534}) EXPECT_FALSE(AllSubtypesAsked(subtype)) << subtype;
}

TEST_F(ObjectCardRequestsTest, ATypeFilterGetsTheCountOfTheWholeCacheAlone) {
  Workstation();
  Objects();
  Request(257, Int32Hex(162));
  const std::vector<testing::TArrival> got = Arrivals();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Size, 10);
  EXPECT_EQ(got[0].Hex, testing::FrameHex(258, Int32Hex(3)));
}

TEST_F(ObjectCardRequestsTest, TheWholeTableGoesAsDataPacketOrAsOneMessageToMobileWorkstations) {
  Workstation();
  Objects();
  Request(257, Int32Hex(-1));
  std::vector<testing::TArrival> got = Arrivals();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.front().Hex, testing::FrameHex(258, Int32Hex(3)));
  EXPECT_EQ(got[1].Code, 259);
  EXPECT_EQ(got.back().Code, 36);
  EXPECT_NE(NextXml().find("<ObjEnd"), std::string::npos);

  Record()->appType = 12;
  Request(257, Int32Hex(-1));
  got = Arrivals();
  EXPECT_EQ(Codes(got), (std::vector<std::int32_t>{258, 266}));
}

TEST_F(ObjectCardRequestsTest, AnEmptyTableWarnsOfMemoryOnlyWithTheOutOfMemoryFlag) {
  Workstation();
  Request(257, Int32Hex(-1));
  EXPECT_EQ(Codes(Arrivals()), (std::vector<std::int32_t>{258}));

  KrnOutOfMemory.store(true);
  Request(257, Int32Hex(-1));
  EXPECT_EQ(Codes(Arrivals()), (std::vector<std::int32_t>{258, 36}));
  const std::string xml = NextXml();
  EXPECT_NE(xml.find("<LASTERRINFO>"), std::string::npos);
  EXPECT_NE(xml.find("<AfterShowAction>HALT</AfterShowAction>"), std::string::npos);
}

// The dictionary requests with the handler's module on a copy of the schema database.
class LabelRequestsTest : public ObjectCardRequestsTest {
 protected:
  void SetUp() override {
    ObjectCardRequestsTest::SetUp();
    fPath = fFolder.File("work.fdb");
    fMain = testing::AttachSchemaCopy(fPath);
    Workstation();
    ASSERT_TRUE(testing::WaitUntil([&] {
      auto lock = fHandler->LockModule();
      return fHandler->Module() != nullptr && fHandler->Module()->DbConnected();
    }));
  }
  void TearDown() override {
    ObjectCardRequestsTest::TearDown();
    SetServerMsgHandlerDatabase(nullptr);
    fMain.reset();
  }
  void Sql(const std::string& Text) {
    TFbConnectParams params;
    params.Database = fPath;
    params.UserName = "SYSDBA";
    params.Password = "masterkey";
    TFbAttachment att = TFbAttachment::Open(params);
    TFbTransaction tra = att.StartTransaction();
    tra.Execute(Text);
    tra.Commit();
  }
  std::string Value(const std::string& Query) {
    TFbConnectParams params;
    params.Database = fPath;
    params.UserName = "SYSDBA";
    params.Password = "masterkey";
    TFbAttachment att = TFbAttachment::Open(params);
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Query);
    return rows.Eof() ? "<none>" : rows.Field(0).IsNull() ? "<null>" : rows.Field(0).AsString();
  }
  void Label(std::int32_t Id, std::int32_t Type, std::int32_t Ncn, const std::string& Text, std::int32_t Active = 1) {
    Sql("insert into LABELS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN, ISACTIVE) values (" + std::to_string(Id) +
        ", 0, 0, '" + Text + "', " + std::to_string(Type) + ", " + std::to_string(Ncn) + ", " +
        std::to_string(Active) + ")");
  }

  test::TTempFolder fFolder;
  std::string fPath;
  std::unique_ptr<TDM_44> fMain;
};

TEST_F(LabelRequestsTest, LabelRequestsReadTheirFieldsWhereTheyStand) {
  Label(11, 280, 1, "Первый");
  Label(12, 280, 2, "Второй");
  Request(281, IntList({11, 12, 280}));
  EXPECT_EQ(Value("select NCN from LABELS where ID = 11"), "2");
  EXPECT_EQ(Value("select NCN from LABELS where ID = 12"), "1");

  Request(273, Int32Hex(201) + TextHex("Отдел"));
  EXPECT_EQ(Value("select NCNTYPE from OBJECTS where LABEL = 'Отдел'"), "201");
}

TEST_F(LabelRequestsTest, DeletesAndReplacesSkipIdsBelowOneAndRefuseAnOverrunningCount) {
  for (const std::int32_t id : {4, 5, 6, 7}) Label(id, 203, id, "Метка");
  Request(280, IntList({203, 3, 5, 0, 6}));
  EXPECT_EQ(Value("select list(ID) from (select ID from LABELS where NCNTYPE = 203 order by ID)"), "4,7");

  Request(291, IntList({203, 9, 3, -1, 4, 8}));
  const std::vector<TPendingCall> replaced = CallsOf(TakePendingCalls(), "xReplaceLabels");
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].Args, (std::vector<std::int64_t>{203, 9, static_cast<std::int64_t>(fLink), 4, 8}));

  const std::string overruns[] = {IntList({203, 4, 4, 7}), IntList({203, -1, 4}), IntList({203, 0x7FFFFFFF})};
  for (const std::string& body : overruns) {
    Request(275, body);
    Request(280, body);
    Request(291, IntList({203, 9}) + body.substr(8));
    EXPECT_EQ(Value("select list(ID) from (select ID from LABELS where NCNTYPE = 203 order by ID)"), "4,7") << body;
    EXPECT_TRUE(CallsOf(TakePendingCalls(), "xReplaceLabels").empty()) << body;
  }
}

TEST_F(LabelRequestsTest, DictionaryPropertiesOfAnotherKindTouchNoCarData) {
  Label(14, 203, 1, "Старое", 0);
  const std::string xml = "<DICT><NAME>Смена</NAME><ISACTIVE>1</ISACTIVE><ID_GPRS>77</ID_GPRS></DICT>";
  Request(289, IntList({14, 203}) + TextHex(xml));
  const std::vector<TPendingCall> calls = TakePendingCalls();
  ASSERT_EQ(CallsOf(calls, "xUpdatePropertiesForDict").size(), 1u);
  EXPECT_EQ(CallsOf(calls, "xUpdatePropertiesForDict")[0].Text, xml);
  EXPECT_EQ(Value("select LABEL || ',' || ISACTIVE from LABELS where ID = 14"), "Смена,1");
  EXPECT_TRUE(CallsOf(calls, "xSetCarParam").empty());
  EXPECT_TRUE(TakeEvents().empty());
  // Nothing answers the requester; every client hears of the change.
  EXPECT_EQ(Codes(Arrivals()), (std::vector<std::int32_t>{36}));
  EXPECT_NE(CodepageToStr(NextXml(), false)
                .find("<UpdLabel2Labels><id>14</id><ncntype>203</ncntype><label>Смена</label><isactive>1</isactive>"
                      "</UpdLabel2Labels>"),
            std::string::npos);

  // Non-numeric values take the defaults: the flag stays.
  Label(15, 280, 1, "Экипаж", 0);
  Request(289, IntList({15, 280}) + TextHex("<NAME>ГБР</NAME><ISACTIVE>да</ISACTIVE>"));
  EXPECT_EQ(Value("select LABEL || ',' || ISACTIVE from LABELS where ID = 15"), "ГБР,0");
  const std::vector<testing::TTapeEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Code, 2019);
  EXPECT_EQ(events[0].Text, "ГБР");
}

TEST_F(ObjectCardRequestsTest, CardRequestsReadTheirOptionalFields) {
  Workstation();
  Request(345, Int32Hex(kCard));
  EXPECT_NE(CodepageToStr(NextXml(), false).find("<Характеристика></Характеристика>"), std::string::npos);
  Request(345, IntList({kCard, 44}));
  EXPECT_NE(NextXml().find("<sessid>44</sessid><custid>" + std::to_string(kCard) + "</custid>"), std::string::npos);
  Request(345);
  EXPECT_EQ(NextXml(std::chrono::milliseconds(400)), "");

  Request(366, Int32Hex(4096));
  EXPECT_NE(NextXml().find("<UpdateStateCardLongArm>4096</UpdateStateCardLongArm>"), std::string::npos);
}

TEST_F(ObjectCardRequestsTest, SchemesOfModeZeroGoInReverseOrder) {
  Workstation();
  Request(597, Int32Hex(5) + "00" + IntList({3, 7, 8, 9}));
  Request(597, Int32Hex(6) + "01" + Int32Hex(kCard));
  Request(597, Int32Hex(7) + "03" + Int32Hex(kCard));
  Request(597, Int32Hex(8) + "00" + IntList({3, 7, 8}));
  Request(597, Int32Hex(9) + "00" + IntList({-2, 7, 8}));
  Request(597, Int32Hex(10) + "01" + "0700");
  const std::vector<TPendingCall> schemes = CallsOf(TakePendingCalls(), "SendSchemes");
  ASSERT_EQ(schemes.size(), 2u);
  EXPECT_EQ(schemes[0].Text, "9,8,7");
  EXPECT_EQ(schemes[0].Args[0], 5);
  EXPECT_EQ(schemes[1].Text, std::to_string(kCard));
}

TEST(GroupLongArmSqlTest, OneConditionPerCardJoinedByOr) {
  EXPECT_EQ(GroupLongArmSql(true, {31, 32}),
            "Update Anothercust Set CUSTALWAYSGUARDED = 4096, Lastcustupdate = Current_timestamp Where "
            "(ID_CUST = 31) OR (ID_CUST = 32)");
  EXPECT_EQ(GroupLongArmSql(false, {31}),
            "Update Anothercust Set CUSTALWAYSGUARDED = 0, LONGARMCLIENTDT = null, Lastcustupdate = "
            "Current_timestamp Where (ID_CUST = 31)");
  EXPECT_EQ(GroupLongArmSql(true, {}), "");
}

TEST_F(ObjectCardRequestsTest, GroupLongArmLeavesOutCardsWithoutObject) {
  Workstation();
  for (const std::int32_t card : {kCard, 31, 32}) AddCard(card);
  AddNode(310, 0, 157, 1, 31);
  AddNode(320, 0, 157, 1, 32);
  TakeQueuedKrnQueries();
  Request(364, IntList({kCard, 3, kCard, 31, 32}));
  std::vector<std::string> statements;
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries())
    if (q.Sql.rfind("Update Anothercust", 0) == 0) statements.push_back(q.Sql);
  EXPECT_EQ(statements, (std::vector<std::string>{GroupLongArmSql(true, {31, 32})}));
  std::vector<std::int32_t> logged;
  for (const testing::TTapeEvent& e : TakeEvents()) {
    EXPECT_EQ(e.Code, 2010);
    logged.push_back(e.CustId);
  }
  EXPECT_EQ(logged, (std::vector<std::int32_t>{31, 32}));

  // A count past the body is refused whole.
  Request(365, IntList({kCard, 5, 31, 32}));
  Request(364, IntList({kCard, -1, 31}));
  EXPECT_TRUE(TakeEvents().empty());
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) EXPECT_NE(q.Sql.rfind("Update Anothercust", 0), 0u);
}

TEST(RelaySizeLimitTest, ZeroOrAboveTheBlockBecomesTheBlock) {
  const struct {
    std::int32_t In, Out;
  } rows[] = {{0, 63000}, {70000, 63000}, {-5, 63000}, {63000, 63000}, {1, 1}, {62999, 62999}};
  for (const auto& row : rows) EXPECT_EQ(RelaySizeLimit(row.In), row.Out) << row.In;
}

TEST_F(ObjectCardRequestsTest, PictureRequestsAreRelayedToTheDatabaseManager) {
  Workstation();
  AddCard(kCard, 1234);
  // Without a manager: the notice "Нет связи с Менеджером БД" (40 bytes).
  const std::string body = Int32Hex(77) + "0200" + "05" + IntList({kCard, 1, 0, 2});
  Request(386, body);
  std::vector<testing::TArrival> got = Arrivals();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, 386);
  EXPECT_EQ(got[0].Length, 40);

  const std::uint64_t manager = OpenLinks(1).at(0);
  TLinkInfo* li = nullptr;
  ASSERT_GE(GetLinkInfoByHandle2(manager, li), 0);
  li->appType = 20;
  li->StoreConnState(lcsAppRegistered);
  for (const std::int32_t limit : {0, 70000}) {
    Request(386, Int32Hex(77) + "0200" + "05" + IntList({kCard, 1, limit, 2}));
    got = Arrivals();
    ASSERT_EQ(got.size(), 1u) << limit;
    EXPECT_EQ(got[0].Code, kCustimgRelayCode);
    const std::string link = testing::HexOf(&fLink, 8);
    EXPECT_EQ(got[0].Hex.substr(12), Int32Hex(18) + link + Int32Hex(77) + "0200" + Int32Hex(0) + Int32Hex(0) + "05" +
                                         "0200" + IntList({kCard, 1234, -1, 1, 63000, 2}))
        << limit;
  }
  Request(598, Int32Hex(78) + "01" + IntList({4, 5, 70000, 6}));
  got = Arrivals();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, kSchemepackRelayCode);
  EXPECT_EQ(got[0].Hex.substr(12), Int32Hex(16) + testing::HexOf(&fLink, 8) + Int32Hex(78) + Int32Hex(0) +
                                       Int32Hex(0) + "01" + IntList({4, 5, 63000, 6}));
}

}  // namespace
}  // namespace qardoa::krn

namespace qardoa::krn {
namespace {

class OperativeHistoryTest : public testing::WorkstationTest {};

TEST_F(OperativeHistoryTest, AcceptedReportRequestsAnswerWithTheFirstPage) {
  Workstation();
  SetPendingAnswer("GetPartHistory", 0, "PAGE");
  // page size, card, format, object, unused, request id, hide, start id, last
  Request(385, IntList({50, kCard, 1, 0, 0, 9, 0, 100, 1}));
  const std::vector<TPendingCall> asked = CallsOf(TakePendingCalls(), "RekonSendReportRequest");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Args, (std::vector<std::int64_t>{9, static_cast<std::int64_t>(fLink), 4, 385, 100, 1, 50, 1}));
  EXPECT_EQ(asked[0].Text, "cust:" + std::to_string(kCard));
  std::vector<testing::TArrival> got = Arrivals();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Hex, testing::FrameHex(385, "01" + testing::HexOf("PAGE", 4)));

  Request(385, IntList({50, 0, 1, kPanel, 0, 9, 0, 100, 0}));
  EXPECT_EQ(CallsOf(TakePendingCalls(), "RekonSendReportRequest")[0].Text, "device:" + std::to_string(kPanel));
  Arrivals();

  SetPendingAnswer("RekonSendReportRequest", 0);
  Request(385, IntList({50, kCard, 1, 0, 0, 9, 0, 100, 0}));
  Request(385, IntList({50, 0, 1, 0, 0, 9, 0, 100, 0}));
  EXPECT_TRUE(Arrivals().empty());
}

TEST_F(OperativeHistoryTest, AutomaticChecksTellWhetherTheCheckerRuns) {
  Workstation();
  Request(1088);
  std::vector<testing::TArrival> got = Arrivals();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Code, 1089);
  EXPECT_EQ(got[0].Hex.substr(12, 20), TextHex("Поток проверки").substr(0, 20));
}

}  // namespace
}  // namespace qardoa::krn
