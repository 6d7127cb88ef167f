#include "kernel/dbops/crew_alarm_conversion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/test_files.h"
#include "kernel/alarms/reaction_alarm_cache.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/pending_calls.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::CountOf;
using testing::DataModuleTest;
using testing::MainLogText;

constexpr std::int32_t kCrew = 50;

// The statements the modules traced today.
std::string ConvSqlLogText() { return test::ReadFile(GetDatedLogFileName("SQLlog", "log", -1)); }

struct TWrite {
  std::int64_t Alarm;
  std::int64_t Code;
  std::string Comment;
  bool operator==(const TWrite&) const = default;
};

class CrewAlarmConversion : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    CreateReactCaches();
    ASSERT_TRUE(KrnCacheReactexec()->Add(280, kCrew, 1, "Экипаж-2"));
    Sql("insert into LABELS (ID, NCNTYPE, NCN, ISACTIVE, LABEL) values (50, 280, 2, 1, 'Экипаж-2')");
    TakePendingCalls();
  }
  void TearDown() override {
    dm.reset();
    FreeReactCaches();
    ClearPendingAnswers();
    TakePendingCalls();
    DataModuleTest::TearDown();
  }

  void Sql(const std::string& Text) {
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    tra.Execute(Text);
    tra.Commit();
  }
  void Call(std::int32_t Id, std::int32_t Card, const std::string& At, int Omit = 0, int Arrive = 0) {
    Sql("insert into GZALARMS (ID, GZ_ALARM, GZ_CALLDT, GZ_ID, GZ_OMMIT, GZ_ARRAIVE) values (" + std::to_string(Id) +
        ", " + std::to_string(Card) + ", '" + At + "', 50, " + std::to_string(Omit) + ", " + std::to_string(Arrive) +
        ")");
  }
  void Event(std::int64_t Id, std::int32_t Card, std::int32_t Code, const std::string& At, const std::string& Info) {
    Sql("insert into EVENTS (ID, DATE_TIME, EV_CLASS, CODE, OBJ_ID, USER_ID, MSG_ID, ADD_INFO, CARDID, XO_ID) values (" +
        std::to_string(Id) + ", '" + At + "', 0, " + std::to_string(Code) + ", 3, 0, 0, '" + Info + "', " +
        std::to_string(Card) + ", -1)");
  }
  std::int64_t Marker() {
    return Count("select coalesce(max(UPDATEFLAG), -1) from UPDATE_FLAGS where VERSION_NUM = 371899");
  }
  void Run() {
    if (!dm) dm = Module("convthr");
    xImportAlarmGZ(*dm);
  }
  static std::vector<TWrite> Writes(const std::vector<TPendingCall>& Calls) {
    std::vector<TWrite> out;
    for (const TPendingCall& c : Calls)
      if (c.Name == "ReactActionWriter") out.push_back({c.Args.at(0), c.Args.at(3), c.Text});
    return out;
  }

  std::unique_ptr<TDM_44> dm;
};

TEST_F(CrewAlarmConversion, MarkerPresentRunsOnlyTheCount) {
  Sql("insert into UPDATE_FLAGS (VERSION_NUM, UPDATEFLAG) values (371899, 5)");
  Call(1, 9, "2025-12-10 10:00:00");
  dm = Module("convthr");
  const std::string before = ConvSqlLogText();
  Run();
  const std::string trace = ConvSqlLogText().substr(before.size());
  EXPECT_EQ(CountOf(trace, "UPDATE_FLAGS"), 1);
  EXPECT_EQ(CountOf(trace, "GZALARMS"), 0);
  EXPECT_THAT(TakePendingCalls(), IsEmpty());
  EXPECT_EQ(Marker(), 5);
}

TEST_F(CrewAlarmConversion, EmptyStoreStillWritesTheMarker) {
  Run();
  EXPECT_EQ(Marker(), 0);
  EXPECT_THAT(Writes(TakePendingCalls()), IsEmpty());
}

TEST_F(CrewAlarmConversion, CallsFindTheirCrewEventsReadOncePerCard) {
  Call(1, 9, "2025-12-10 10:00:00");
  Call(2, 9, "2025-12-11 12:00:00");
  Event(1001, 9, 780, "2025-12-10 10:00:01", "Экипаж-21");
  Event(1002, 9, 780, "2025-12-10 10:00:02", "Экипаж-2 (смена)");
  Event(1003, 9, 921, "2025-12-10 10:00:10", "принял");
  Event(1004, 9, 783, "2025-12-10 10:05:00", "на месте");
  Event(1005, 9, 780, "2025-12-11 12:00:01", "Экипаж-21");
  dm = Module("convthr");
  const std::string before = ConvSqlLogText();
  Run();
  const std::string trace = ConvSqlLogText().substr(before.size());
  EXPECT_EQ(CountOf(trace, "GET_DATA_ALARMS_GZ_CONV("), 1);
  EXPECT_THAT(trace, HasSubstr("GET_DATA_ALARMS_GZ_CONV('10.12.2025 00:00:00'"));
  // The second call finds only another crew's call and falls back to the card's first.
  EXPECT_THAT(Writes(TakePendingCalls()),
              ElementsAre(TWrite{1002, 780, ""}, TWrite{1002, 921, "принял"}, TWrite{1002, 783, ""},
                          TWrite{1001, 780, ""}));
  EXPECT_EQ(Marker(), 2);
  EXPECT_THAT(MainLogText("app"), HasSubstr("Конвертация тревог ГЗ завершена. Сконвертировано тревог = 2.\n"));
}

TEST_F(CrewAlarmConversion, CardWithoutEventsGetsASyntheticCall) {
  Call(1, 12, "2025-12-10 10:00:00", 1, 1);
  TakeQueuedKrnQueries();
  Run();
  std::vector<std::int64_t> times;
  std::vector<TWrite> writes;
  for (const TPendingCall& c : TakePendingCalls()) {
    if (c.Name != "ReactActionWriter") continue;
    writes.push_back({c.Args.at(0), c.Args.at(3), c.Text});
    times.push_back(c.Args.at(4));
  }
  ASSERT_EQ(writes.size(), 3u);
  const std::int64_t eventId = writes[0].Alarm;
  EXPECT_GT(eventId, 0);
  EXPECT_THAT(writes, ElementsAre(TWrite{eventId, 780, ""}, TWrite{eventId, 921, ""}, TWrite{eventId, 783, ""}));
  EXPECT_EQ(times[1] - times[0], 1);
  EXPECT_EQ(times[2] - times[1], 1);
  // The new 771 event of the card carries the crew's name.
  bool logged = false;
  for (const TQueuedKrnQuery& q : TakeQueuedKrnQueries()) {
    if (q.Sql.find("insert into events") == std::string::npos) continue;
    logged = q.Sql.find("values(" + std::to_string(eventId) + ",") != std::string::npos &&
             q.Sql.find(",771,") != std::string::npos && q.Values.size() == 1 && q.Values[0].AsText() == "Экипаж-2";
  }
  EXPECT_TRUE(logged);
  EXPECT_EQ(Marker(), 1);
  EXPECT_THAT(test::ReadFile(GetDatedLogFileName("ConvAlarmGZ", "log", -1)),
              HasSubstr("в БД не найдено событие \"Вызов ГЗ\""));
  EXPECT_THAT(MainLogText("app"), HasSubstr("Сконвертировано тревог = 1. Подробности смотрите в ConvAlarmGZ.log."));
}

TEST_F(CrewAlarmConversion, RunFailingEarlyLeavesNoMarker) {
  Sql("drop table GZALARMS");
  Run();
  EXPECT_EQ(Marker(), -1);
  EXPECT_THAT(MainLogText("err"), HasSubstr("Функция(TDM_44.xImportAlarmGZ)"));
}

TEST(ReactAlarmLoaded, ScansInClientOrder) {
  const std::vector<std::pair<std::int64_t, std::int64_t>> loaded = {{1, 10}, {1, 11}, {3, 30}, {2, 20}};
  EXPECT_TRUE(IsReactAlarmLoaded(loaded, 1, 11));
  EXPECT_TRUE(IsReactAlarmLoaded(loaded, 3, 30));
  EXPECT_FALSE(IsReactAlarmLoaded(loaded, 1, 30));
  // A greater client id ends the scan.
  EXPECT_FALSE(IsReactAlarmLoaded(loaded, 2, 20));
  EXPECT_FALSE(IsReactAlarmLoaded({}, 1, 10));
}

}  // namespace
}  // namespace qardoa::krn
