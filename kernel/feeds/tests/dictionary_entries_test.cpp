#include "kernel/feeds/dictionary_entries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/dbops/tests/reaction_fixture.h"
#include "kernel/feeds/tests/card_caches_fixture.h"
#include "kernel/transport/obj_conf_updates.h"

namespace qardoa::krn::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using TPush = std::pair<std::int32_t, std::int32_t>;

class DictionaryEntries : public CardCachesTest {
 protected:
  void SetUp() override {
    CardCachesTest::SetUp();
    TakeObjConfUpdateReqs();
  }
  void TearDown() override {
    TakeObjConfUpdateReqs();
    CardCachesTest::TearDown();
  }

  // The texts announced to all clients since the last call.
  std::vector<std::string> Announced() {
    std::vector<std::string> out;
    for (const TPushed& p : fSender.Take())
      if (p.Via == "xmlall") out.push_back(p.EndXML);
    return out;
  }
  std::string Text(const std::string& Sql) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rows = tra.Open(Sql);
    return rows.Eof() ? "<none>" : rows.Field(0).IsNull() ? "<null>" : rows.Field(0).AsString();
  }
  // The dictionary pushes (-8 changed, -7 deleted) since the last call.
  static std::vector<TPush> EntryPushes() {
    std::vector<TPush> out;
    for (const TPush& p : TakeObjConfUpdateReqs())
      if (p.second == -8 || p.second == -7) out.push_back(p);
    return out;
  }
  static TKrnConfigTreeNodeRec2 Cached(std::int32_t Id) {
    TKrnConfigTreeNodeRec2 rec{};
    kc.load()->Get_ObjectById2(Id, &rec, "test");
    return rec;
  }
};

TEST_F(DictionaryEntries, StreetLivesThroughAddRenameSwapAndDeleteWithItsPushes) {
  ExecSql("insert into LABELS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN, ISACTIVE) values (50, 0, 0, 'Садовая', 273, 4, 1)");
  AddNode(Node(50).Type(273).La(4).Label("Садовая"));

  ASSERT_TRUE(xAddLabelsLabel(*dm, 273, "Ленина", -1, -1, true, true));
  const std::int32_t id = std::stoi(Text("select ID from LABELS where LABEL = 'Ленина'"));
  EXPECT_EQ(Text("select NCN from LABELS where ID = " + std::to_string(id)), "5");
  EXPECT_EQ(std::int32_t{Cached(id).LA}, 5);
  EXPECT_EQ(std::int32_t{Cached(id).objType}, 273);
  EXPECT_EQ(Cached(id).GetLABEL_(), "Ленина");
  const std::string ids = std::to_string(id);
  EXPECT_THAT(Announced(), ElementsAre("<AddLabel2Labels><id>" + ids + "</id><label>Ленина</label><ncntype>273"
                                       "</ncntype><ncn>5</ncn><isactive>1</isactive></AddLabel2Labels>"));
  EXPECT_THAT(TakeObjConfUpdateReqs(), ElementsAre(TPush{id, -8}));

  ASSERT_TRUE(xUpdateLabelsLabel(*dm, id, 273, "Мира", true, -1, ""));
  EXPECT_EQ(Text("select LABEL from LABELS where ID = " + ids), "Мира");
  EXPECT_EQ(Cached(id).GetLABEL_(), "Мира");
  EXPECT_THAT(Announced(), ElementsAre("<UpdLabel2Labels><id>" + ids + "</id><ncntype>273</ncntype><label>Мира"
                                       "</label><isactive>1</isactive></UpdLabel2Labels>"));
  EXPECT_THAT(TakeObjConfUpdateReqs(), ElementsAre(TPush{id, -8}));

  ASSERT_TRUE(xSwapToLabels(*dm, 273, id, 50));
  EXPECT_EQ(Text("select NCN from LABELS where ID = " + ids), "4");
  EXPECT_EQ(Text("select NCN from LABELS where ID = 50"), "5");
  EXPECT_EQ(std::int32_t{Cached(id).LA}, 4);
  EXPECT_EQ(std::int32_t{Cached(50).LA}, 5);
  EXPECT_THAT(Announced(), ElementsAre("<SwapToLabels><ncntype>273</ncntype><id1>" + ids +
                                       "</id1><ncn1>4</ncn1><id2>50</id2><ncn2>5</ncn2></SwapToLabels>"));
  EXPECT_THAT(TakeObjConfUpdateReqs(), ElementsAre(TPush{id, -8}, TPush{50, -8}));

  ASSERT_TRUE(xDeleteLabels_AnyDicts(*dm, id, 273, 2, true));
  EXPECT_EQ(Text("select count(*) from LABELS where ID = " + ids), "0");
  EXPECT_EQ(kc.load()->Get_ObjectById(id, "test"), nullptr);
  EXPECT_THAT(Announced(),
              ElementsAre("<DelLabel2Labels><id>" + ids + "</id><ncntype>273</ncntype></DelLabel2Labels>"));
  EXPECT_THAT(EntryPushes(), ElementsAre(TPush{id, -7}));
}

TEST_F(DictionaryEntries, RenameWritesTheActiveFlagOnlyWhenGiven) {
  const struct {
    std::int32_t StoredFlag;
    std::int32_t Given;
    const char* Stored;
    const char* Announced;
  } cases[] = {{0, -1, "0", "1"}, {1, 0, "0", "0"}, {0, 1, "1", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Given);
    ExecSql("update or insert into LABELS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN, ISACTIVE) values (60, 0, 0, "
            "'Было', 261, 1, " + std::to_string(c.StoredFlag) + ") matching (ID)");
    ASSERT_TRUE(xUpdateLabelsLabel(*dm, 60, 261, "Стало", true, c.Given, ""));
    EXPECT_EQ(Text("select ISACTIVE from LABELS where ID = 60"), c.Stored);
    EXPECT_EQ(Text("select LABEL from LABELS where ID = 60"), "Стало");
    EXPECT_THAT(Announced(), ElementsAre(std::string("<UpdLabel2Labels><id>60</id><ncntype>261</ncntype><label>Стало"
                                                     "</label><isactive>") +
                                         c.Announced + "</isactive></UpdLabel2Labels>"));
    // No node of the entry: the row and the announcement, no push.
    EXPECT_THAT(TakeObjConfUpdateReqs(), IsEmpty());
  }
}

TEST_F(DictionaryEntries, RenamedNodeTakesTheFlagThroughTheCache) {
  ExecSql("insert into LABELS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN, ISACTIVE) values (61, 0, 0, 'Было', 262, 1, 1)");
  AddNode(Node(61).Type(262).La(1).Flags(1).Label("Было"));
  ASSERT_TRUE(xUpdateLabelsLabel(*dm, 61, 262, "Стало", true, 0, ""));
  EXPECT_EQ(std::int16_t{Cached(61).isActive}, 0);
  EXPECT_EQ(Cached(61).GetLABEL_(), "Стало");
  // A change made elsewhere: the cache keeps its node as it is.
  ASSERT_TRUE(xUpdateLabelsLabel(*dm, 61, 262, "Третье", false, 1, ""));
  EXPECT_EQ(Cached(61).GetLABEL_(), "Стало");
  EXPECT_EQ(Text("select LABEL from LABELS where ID = 61"), "Стало");
}

TEST_F(DictionaryEntries, EntryWithIdWritesItsRowButAnnouncesOnlyWhatTheCacheTook) {
  // Without the object cache the node is refused.
  DoneKrnCache();
  const std::int32_t id = xAddLabelsLabelReturnId(*dm, 286, "Посёлок", 0, -1);
  EXPECT_EQ(id, std::stoi(Text("select max(ID) from LABELS")));
  EXPECT_EQ(Text("select LABEL from LABELS where NCNTYPE = 286"), "Посёлок");
  EXPECT_THAT(Announced(), IsEmpty());
  EXPECT_THAT(TakeObjConfUpdateReqs(), IsEmpty());
  // xAddLabelsLabel announces and pushes all the same, and answers false.
  EXPECT_FALSE(xAddLabelsLabel(*dm, 286, "Хутор", -1, -1, true, true));
  EXPECT_EQ(Announced().size(), 1u);
  EXPECT_EQ(TakeObjConfUpdateReqs().size(), 1u);
  InitKrnCache(64);

  EXPECT_EQ(xAddLabelsLabelReturnId(*dm, 360, "112", kDictEmergencyServiceId, 0), -112);
  EXPECT_EQ(Text("select LABEL from LABELS where ID = -112"), "112");
  const PKrnConfigTreeNodeRec2 node = kc.load()->Get_ObjectById(-112, "test");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->objType + 0, 360);
  EXPECT_THAT(Announced(), ElementsAre("<AddLabel2Labels><id>-112</id><label>112</label><ncntype>360</ncntype>"
                                       "<ncn>0</ncn><isactive>1</isactive></AddLabel2Labels>"));
  EXPECT_THAT(TakeObjConfUpdateReqs(), ElementsAre(TPush{-112, -8}));
  // The same id again: the row is refused, nothing follows.
  EXPECT_EQ(xAddLabelsLabelReturnId(*dm, 360, "112", kDictEmergencyServiceId, 0), -1);
  EXPECT_THAT(Announced(), IsEmpty());
}

TEST_F(DictionaryEntries, ObjectsEntryIsAnnouncedNotPushedAndAFailedInsertAnswersMinusOne) {
  ExecSql("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (70, 0, 0, 'Охрана', 201, 6)");
  const std::int32_t id = xAddLabelReturnId(*dm, 201, "Склад");
  ASSERT_GT(id, 0);
  const std::string ids = std::to_string(id);
  EXPECT_EQ(Text("select NCN || ',' || PARID || ',' || NUMBER || ',' || CUST_ID || ',' || ZONE_ID || ',' || ISACTIVE "
                 "from OBJECTS where ID = " + ids),
            "7,0,0,-1,-1,1");
  EXPECT_EQ(kc.load()->Get_ObjectById(id, "test"), nullptr);
  EXPECT_THAT(Announced(), ElementsAre("<AddLabel2Obj><id>" + ids + "</id><label>Склад</label><ncntype>201"
                                       "</ncntype></AddLabel2Obj>"));
  EXPECT_THAT(TakeObjConfUpdateReqs(), IsEmpty());

  // LABEL holds 100 characters: the insert fails.
  EXPECT_EQ(xAddLabelReturnId(*dm, 201, std::string(120, 'x')), -1);
  EXPECT_THAT(Announced(), IsEmpty());

  ASSERT_TRUE(xUpdateLabel(*dm, id, 201, "Склад №2"));
  EXPECT_EQ(Text("select LABEL from OBJECTS where ID = " + ids), "Склад №2");
  EXPECT_THAT(Announced(), ElementsAre("<UpdLabel2Obj><id>" + ids + "</id><ncntype>201</ncntype><label>Склад №2"
                                       "</label></UpdLabel2Obj>"));

  AddNode(Node(id).Type(201).Label("Склад №2"));
  ASSERT_TRUE(xDeleteLabels_AnyDicts(*dm, id, 201, 1, true));
  EXPECT_EQ(Text("select count(*) from OBJECTS where ID = " + ids), "0");
  EXPECT_EQ(kc.load()->Get_ObjectById(id, "test"), nullptr);
  EXPECT_THAT(Announced(), ElementsAre("<DelLabel2Obj><id>" + ids + "</id><ncntype>201</ncntype></DelLabel2Obj>"));
  EXPECT_THAT(EntryPushes(), IsEmpty());

  EXPECT_FALSE(xDeleteLabels_AnyDicts(*dm, 70, 201, 3, true));
  EXPECT_EQ(Text("select count(*) from OBJECTS where ID = 70"), "1");
  EXPECT_NE(ErrLogText().find("aTypeObject = 3"), std::string::npos);
}

TEST_F(DictionaryEntries, SwapUsesTheTableThatHoldsTheEntryAndChangesNothingWhenOneIsMissing) {
  ExecSql("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (80, 0, 0, 'Бухгалтерия', 201, 3)");
  ExecSql("insert into OBJECTS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN) values (81, 0, 0, 'Охрана', 201, 7)");
  AddNode(Node(80).Type(201).La(3).Label("Бухгалтерия"));
  ASSERT_TRUE(xSwapToLabels(*dm, 201, 80, 81));
  EXPECT_EQ(Text("select NCN from OBJECTS where ID = 80"), "7");
  EXPECT_EQ(Text("select NCN from OBJECTS where ID = 81"), "3");
  EXPECT_EQ(std::int32_t{Cached(80).LA}, 7);
  fSender.Take();
  TakeObjConfUpdateReqs();

  const struct {
    std::int32_t Type;
    std::int32_t Id1;
    std::int32_t Id2;
  } missing[] = {{201, 80, 999}, {201, 999, 80}, {202, 80, 81}};
  for (const auto& c : missing) {
    SCOPED_TRACE(c.Id1 * 1000 + c.Id2);
    EXPECT_FALSE(xSwapToLabels(*dm, c.Type, c.Id1, c.Id2));
    EXPECT_EQ(Text("select NCN from OBJECTS where ID = 80"), "7");
    EXPECT_EQ(Text("select NCN from OBJECTS where ID = 81"), "3");
    EXPECT_THAT(Announced(), IsEmpty());
    EXPECT_THAT(TakeObjConfUpdateReqs(), IsEmpty());
  }
}

// Reaction executors with open alarms: the alarms get their closing action before the
// executor leaves the caches.
class ExecutorEntries : public ReactionDbTest {
 protected:
  void SetUp() override {
    ReactionDbTest::SetUp();
    TakeObjConfUpdateReqs();
  }
  void TearDown() override {
    TakeObjConfUpdateReqs();
    ReactionDbTest::TearDown();
  }
};

TEST_F(ExecutorEntries, DeletedExecutorClosesItsOpenAlarmsAndLeavesTheCaches) {
  const struct {
    std::int32_t Exec;
    std::int32_t Type;
    std::int32_t Action;
    const char* Comment;
  } cases[] = {{kRCrew, 280, 769, "Удалена при удалении ГЗ"},
               {kROrg, 360, 1015, "Удалена при удалении организации реагирования"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    Sql("insert into LABELS (ID, PARID, NUMBER, LABEL, NCNTYPE, NCN, ISACTIVE) values (?, 0, 0, 'Исполнитель', ?, 1, 1)",
        {c.Exec, c.Type});
    StoredReaction(600 + static_cast<std::uint32_t>(c.Exec) * 10, c.Exec, {780});
    StoredReaction(601 + static_cast<std::uint32_t>(c.Exec) * 10, c.Exec, {780});
    ASSERT_TRUE(fDm->xFillReactionGZch("test", false));
    TakeQueuedKrnQueries();

    ASSERT_TRUE(xDeleteLabels_AnyDicts(*fDm, c.Exec, c.Type, 2, true));
    EXPECT_EQ(Text("select count(*) from LABELS where ID = " + std::to_string(c.Exec)), "0");
    EXPECT_EQ(Text("select count(*) from REACTION_GZ_ALARM_ACTION where CLIENTID = " + std::to_string(c.Exec) +
                   " and ACTIONCODE = " + std::to_string(c.Action) + " and COMMENT = '" + c.Comment + "'"),
              "2");
    EXPECT_FALSE(KrnCacheReactexec()->ContainsExec(c.Exec));
    std::vector<std::string> queued;
    for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) queued.push_back(q.Sql);
    EXPECT_THAT(queued, ::testing::Contains("select * from ACT_DOBSTATE_REACT_GZ(0, " + std::to_string(c.Exec) +
                                            ", '')"));
    EXPECT_THAT(TakeObjConfUpdateReqs(), ::testing::Contains(TPush{c.Exec, -7}));
  }
}

}  // namespace
}  // namespace qardoa::krn::testing
