// Changes of the configuration tree: reloads from the database, dictionary labels, the kind
// of a deletion, the binding log and database-change events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/transport/tests/change_kinds_fixture.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::CallsOf;
using testing::ChangeKindsTest;
using testing::Compressed;
using testing::QueuedEventTexts;

class DeviceChangesTest : public ChangeKindsTest {
 protected:
  void SetUp() override {
    ChangeKindsTest::SetUp();
    Applier->LogBinds.store(true);
    Applier->LogDbChanges.store(true);
    fBindMark = BindLog().size();
  }
  void Row(int Id, int ParId, int Type, int Number) {
    Exec("insert into OBJECTS (ID, PARID, NCNTYPE, NUMBER, NCN, ISACTIVE, LABEL, CUST_ID, ZONE_ID) values (" +
         std::to_string(Id) + ", " + std::to_string(ParId) + ", " + std::to_string(Type) + ", " +
         std::to_string(Number) + ", 3, 1, 'obj" + std::to_string(Id) + "', -1, 9)");
  }
  static std::string BindLog() { return test::ReadFile(GetDatedLogFileName("bindlog", "log", -1)); }
  std::string NewBindLines() const { return After(BindLog(), fBindMark); }

  std::size_t fBindMark = 0;
};

// Three "</ID>" pieces: three reloads, each with its binding-log line and event; the
// compressed form of the same list does the same.
TEST_F(DeviceChangesTest, BindReloadsEachPiece) {
  Row(100, 0, 152, 0);
  for (const int id : {101, 102, 103}) Row(id, 100, 157, 5);
  const std::string pieces = "<ID>101</ID><ID>102</ID><ID>103</ID>";
  for (const std::string& text : {pieces, "<CMP_STR>" + Compressed(pieces) + "</CMP_STR>"}) {
    TakeQueuedKrnRequests();
    fBindMark = BindLog().size();
    EXPECT_EQ(Change(1, 3, text), -1);
    for (const int id : {101, 102, 103}) EXPECT_TRUE(Cached(id)) << id;
    EXPECT_EQ(testing::CountOf(NewBindLines(), "-----> Привязали устройство"), 3);
    std::vector<std::string> events = QueuedEventTexts();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Привязка"), 3);
  }
}

// An added object the cache does not hold but the dictionary does: a label of type 360 with
// the dictionary's number, taken from the database.
TEST_F(DeviceChangesTest, AddedDictionaryObjectOfType360BecomesALabel) {
  SetPendingAnswer("xGetLabelFromLabelsById:300", 360, "7|Метка");
  EXPECT_EQ(Change(1, 4, "<ID>300</ID>"), -1);
  const PKrnConfigTreeNodeRec2 label = kc.load()->Get_ObjectById(300, "test");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->objType, 360);
  EXPECT_EQ(label->LA, 7);
  EXPECT_EQ(label->GetLABEL_(), "Метка");
  EXPECT_THAT(NewBindLines(), HasSubstr("-----> Добавили устройство"));
  EXPECT_THAT(QueuedEventTexts(300), ElementsAre("Добавлено устройство"));
}

TEST_F(DeviceChangesTest, MassDeleteChoosesTheKindOfEachObject) {
  Node(40, 0, 250, 0);
  Node(41, 0, 150, 0);
  Change(1, 7, "<ID>40</ID><ID>41</ID>");
  EXPECT_THAT(CallsOf(TakePendingCalls(), "delObjectFromKC"), ElementsAre(StartsWith("40,2"), StartsWith("41,1")));
  EXPECT_FALSE(Cached(40));
  EXPECT_FALSE(Cached(41));
  EXPECT_THAT(QueuedEventTexts(), ElementsAre("Удалено", "Удалено"));
}

TEST_F(DeviceChangesTest, MassModifyLedByANonNumberDoesNothing) {
  Row(101, 0, 157, 5);
  Change(1, 9, "<ID>x</ID><ID>101</ID><IDAPP>4</IDAPP>");
  EXPECT_FALSE(Cached(101));
  Change(1, 9, "<ID>101</ID><ID>x</ID><IDAPP>4</IDAPP>");
  EXPECT_TRUE(Cached(101));
  EXPECT_THAT(QueuedEventTexts(101), ElementsAre("Изменены параметры"));
}

// A modification that asks for no event (mode bit 0) still reloads and logs the binding.
TEST_F(DeviceChangesTest, ModifyWithoutEventStillReloads) {
  Row(102, 0, 157, 5);
  Change(1, 8, "<ID>102</ID>", 0, 1);
  EXPECT_TRUE(Cached(102));
  EXPECT_TRUE(QueuedEventTexts(102).empty());
  EXPECT_THAT(NewBindLines(), HasSubstr("-----> Изменили устройство"));
}

TEST_F(DeviceChangesTest, DeletedAccessZoneIsTheObjectOfItsEvent) {
  Node(50, 0, 221, 0);
  Change(18, 6, "<ID>50</ID>");
  EXPECT_THAT(QueuedEventTexts(50), ElementsAre("Удалена зона доступа"));
  EXPECT_THAT(CallsOf(TakePendingCalls(), "delObjectFromKC"), ElementsAre(StartsWith("50,18")));
  EXPECT_THAT(AutoloadLog(), HasSubstr("AIdAccZone=50,"));
}

// Links reloaded from the database: the linked objects' channel counts go to the
// workstations in one XML, a camera link's object to the web clients as well.
TEST_F(DeviceChangesTest, AddedLinksAnnounceTheirObjectsOnce) {
  Node(101, 0, 157, 5);
  Node(102, 0, 157, 5);
  Exec("insert into LINKS (ID, OBJID, PARID, CATEGORY, TYPE_) values (31, 101, -1, 5, 1)");
  Exec("insert into LINKS (ID, OBJID, PARID, CATEGORY, TYPE_) values (32, 102, 50, 3, 0)");
  Exec("insert into LINKS (ID, OBJID, PARID, CATEGORY, TYPE_) values (33, 101, 51, 3, 0)");
  TakeSentClientXml();
  Change(10, 5, "<ID>31</ID><ID>32</ID><ID>33</ID>");
  std::vector<std::string> sent;
  for (const TSentClientXml& x : TakeSentClientXml()) sent.push_back(std::to_string(x.AcCode) + " " + x.Xml);
  const std::string xml = "<UPDATE_CNT_CHN_CONN><OBJINFO><OBJID>101</OBJID><CNT_CHN_CONN>0</CNT_CHN_CONN></OBJINFO>"
                          "<OBJINFO><OBJID>102</OBJID><CNT_CHN_CONN>0</CNT_CHN_CONN></OBJINFO></UPDATE_CNT_CHN_CONN>";
  EXPECT_THAT(sent, ElementsAre("4 " + xml, "24 " + xml, "25 " + xml, "29 " + xml, "30 " + xml));
  EXPECT_THAT(CallsOf(TakePendingCalls(), "WardexNotyDevicesModify"), ElementsAre("101|KrnUpdateHandler"));
  EXPECT_EQ(testing::CountOf(NewBindLines(), "-----> Добавляем запись в таблицу связей"), 3);
}

TEST_F(DeviceChangesTest, ReinitialisationRequestNeedsACachedDevice) {
  Node(60, 0, 159, 9);
  EXPECT_EQ(Change(-1, 1, "<id> 60 </id>"), 60);
  EXPECT_THAT(QueuedEventTexts(60), ElementsAre("Переинициализация устройства"));
  EXPECT_EQ(Change(-1, 1, "<id>61</id>"), -1);
  EXPECT_EQ(Change(-1, 1, "<id>x</id>"), -1);
  EXPECT_TRUE(QueuedEventTexts().empty());
}

}  // namespace
}  // namespace qardoa::krn
