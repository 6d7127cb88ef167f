#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/device_connectivity.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/obj_params_store.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/objcache/obj_cache.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::DataModuleTest;
using testing::MainLogText;

std::vector<TPendingCall> CallsNamed(const std::vector<TPendingCall>& Calls, const std::string& Name) {
  std::vector<TPendingCall> found;
  for (const TPendingCall& c : Calls)
    if (c.Name == Name) found.push_back(c);
  return found;
}

class ObjectTreeLoad : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    InitKrnCache(64);
    ClearPendingAnswers();
    TakePendingCalls();
    fDm = Module();
  }
  void TearDown() override {
    fDm.reset();
    FreeReactCaches();
    DoneKrnCache();
    ClearPendingAnswers();
    ObjParamsStoreKept = false;
    ObjParamsStoreInFiles = false;
    SetDeviceConnectivityList({});
    DataModuleTest::TearDown();
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(fDm->xExecSQL(Sql, "", "T")) << Sql; }
  void Object(int Id, int ParId, int Type, int Number, const std::string& Extra = "") {
    Exec("insert into OBJECTS (ID, PARID, NCNTYPE, NUMBER, NCN, ISACTIVE, LABEL, CUST_ID, ZONE_ID) values (" +
         std::to_string(Id) + ", " + std::to_string(ParId) + ", " + std::to_string(Type) + ", " +
         std::to_string(Number) + ", 3, 1, 'obj" + std::to_string(Id) + "', 7, 9)" + Extra);
  }
  PKrnConfigTreeNodeRec2 Node(int Id) { return kc.load()->Get_ObjectById(Id, "T"); }
  void Document(int Id, const std::string& Data) {
    Exec("insert into OBJECTS_PROPERTIES (ID, DATA) values (" + std::to_string(Id) + ", '" + Data + "')");
  }
  std::uint8_t Section(int Id) { return Node(Id)->ObjInfo.LayoutA.section; }
  bool SendsAlarm112(int Id) { return (Node(Id)->ObjInfo.BsConnectType & 0x1) != 0; }

  std::unique_ptr<TDM_44> fDm;
};

TEST_F(ObjectTreeLoad, DocumentsFollowTheKindOfObject) {
  // A loop reads its document in the first pass unless it is a subtype-5 loop, whose
  // document waits for the pass over the loops of 411 devices.
  Object(1010, 1001, 162, 5);
  Object(1011, 1001, 162, 4);
  Document(1010, "<SEND_ALARM_112>1</SEND_ALARM_112>");
  Document(1011, "<SEND_ALARM_112>1</SEND_ALARM_112>");
  struct TCase {
    int Type, Number;
  } others[] = {{182, 1}, {182, 2}, {157, 1}, {185, 0}, {100, 0}, {152, 0}};
  int id = 1012;
  for (const TCase& c : others) Object(id++, 1001, c.Type, c.Number);
  Exec("insert into OBJECTS_STATES (ID, STATE, STATE_EX, STATE_HW) values (1017, 5, 6, 7)");
  Exec("insert into OBJECTS_STATES (ID, STATE, STATE_EX, STATE_HW) values (1014, 5, 6, 7)");
  fDm->xKrnFillInMemObjects3("SetDBConnection");
  for (int i = 1010; i < id; ++i) ASSERT_NE(Node(i), nullptr) << i;
  EXPECT_FALSE(SendsAlarm112(1010));
  EXPECT_TRUE(SendsAlarm112(1011));
  EXPECT_EQ(Node(1014)->State, 5);  // a device keeps its state
  EXPECT_EQ(Node(1017)->State, 0);  // a 152 starts from state 0
  EXPECT_EQ(Node(1017)->state_ex, 6);
  EXPECT_EQ(Node(1012)->cust_id, 7);
  EXPECT_EQ(Node(1012)->ZONE_ID, 9);
  EXPECT_EQ(Node(1012)->GetLABEL_(), "obj1012");
}

TEST_F(ObjectTreeLoad, DictionaryRowsBecomeNodesAndExecutors) {
  CreateReactCaches();
  Exec("insert into LABELS (ID, PARID, NCNTYPE, NUMBER, NCN, ISACTIVE, LABEL) values (-112, 0, 360, 0, 0, 1, '112')");
  Exec("insert into LABELS (ID, PARID, NCNTYPE, NUMBER, NCN, ISACTIVE, LABEL) values (0, 0, 360, 0, 0, 1, 'zero')");
  Exec("insert into LABELS (ID, PARID, NCNTYPE, NUMBER, NCN, ISACTIVE, LABEL) values (30, 0, 280, 0, 0, 1, 'crew')");
  Exec("insert into LABELS (ID, PARID, NCNTYPE, NUMBER, NCN, ISACTIVE, LABEL) values (31, 0, 999, 0, 0, 1, 'other')");
  Exec("insert into GZCUST (OBJ_ID, POSTATE) values (30, 'в пути')");
  fDm->xKrnFillInMemObjects3("SetDBConnection");
  ASSERT_NE(Node(-112), nullptr);
  EXPECT_EQ(Node(-112)->objType, 360);
  EXPECT_EQ(Node(-112)->cust_id, -1);
  EXPECT_EQ(Node(30)->ZONE_ID, -1);
  EXPECT_EQ(Node(31), nullptr);
  TKrnCacheReactexec& executors = *KrnCacheReactexec();
  EXPECT_TRUE(executors.ContainsExec(-112));
  EXPECT_TRUE(executors.ContainsExec(30));
  EXPECT_FALSE(executors.ContainsExec(0));
  EXPECT_EQ(executors.Get(30)->GetState(), "в пути");
  // Every object and the two dictionary nodes stored, then the closing raise; applying a
  // stored property document may raise it too.
  EXPECT_GE(kc.load()->Version(), Count("select count(*) from objects") + 2 + 1);
  EXPECT_THAT(MainLogText("app"), HasSubstr("  Кэш объектов из Labels* пополнен на: 2"));
}

TEST_F(ObjectTreeLoad, TrackerPositionAndPortIndex) {
  Object(1001, 0, 168, 1);
  Object(1002, 1001, 169, 3);
  Object(1003, 0, 169, 3);
  fDm->xKrnFillInMemObjects3("SetDBConnection");
  const TDATAMPOMessage none = Node(1003)->ObjInfo.GPSDATA;
  const double noLatitude = none.Latitude;
  EXPECT_EQ(none.metric_system, 'M');
  EXPECT_EQ(noLatitude, 0);
  const std::int32_t idx = Node(1002)->ObjInfo.GPSDATA.IdxLast;
  const std::int16_t port = Node(1001)->ObjInfo.GPSBASESettings.comport;
  EXPECT_EQ(idx, port);

  // The position row of the tracker's id (empty until its document names one).
  Exec("insert into GPSDATA (ID, CARID, DATE_TIME, LATITUDE, LONGITUDE, HDOP, METRIC_SYSTEM, SPEED, STATES) "
       "values (1, '', '2024-01-02 03:04:05', 55750000, 37620000, 1500, 'F', 60000, -2)");
  Exec("insert into GPSDATA (ID, CARID, DATE_TIME, LATITUDE) values (2, '', '2023-01-01 00:00:00', 1)");
  fDm->xKrnFillInMemObjects3("SetDBConnection");
  const TDATAMPOMessage d = Node(1003)->ObjInfo.GPSDATA;
  const double latitude = d.Latitude, longitude = d.Longitude, hdop = d.HDOP, speed = d.speed;
  const std::int64_t states = d.STATES;
  EXPECT_DOUBLE_EQ(latitude, 55.75);
  EXPECT_DOUBLE_EQ(longitude, 37.62);
  EXPECT_DOUBLE_EQ(hdop, 1.5);
  EXPECT_DOUBLE_EQ(speed, 60);
  EXPECT_EQ(d.metric_system, 'F');
  EXPECT_EQ(states, -2);
  EXPECT_FALSE(fDm->xROQuery2.Active());
}

TEST_F(ObjectTreeLoad, ParameterStoreGivesThePosition) {
  ObjParamsStoreKept = true;
  ObjParamsStoreInFiles = true;
  Object(1003, 0, 169, 3);
  fDm->xKrnFillInMemObjects3("SetDBConnection");
  const auto calls = CallsNamed(TakePendingCalls(), "xGetLastObjParamsFromFiles");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Args, (std::vector<std::int64_t>{-1, 1003, 1}));
}

TEST_F(ObjectTreeLoad, SecondPassReachesTheLoopsOf411Devices) {
  // The section of a loop is read only outside the first pass.
  Object(1001, 0, 157, 411);
  Object(1002, 1001, 162, 5);
  Object(1003, 0, 157, 1);
  Object(1004, 1003, 162, 5);
  Document(1002, "<SECTION>7</SECTION>");
  Document(1004, "<SECTION>7</SECTION>");
  fDm->xKrnFillInMemObjects3("SetDBConnection");
  EXPECT_EQ(Section(1002), 7);
  EXPECT_EQ(Section(1004), 0);
}

}  // namespace
}  // namespace qardoa::krn
