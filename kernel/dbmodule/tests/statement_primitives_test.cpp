#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/db_server_host.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using testing::DataModuleTest;
using testing::MainLogText;

class StatementPrimitives : public DataModuleTest {};

TEST_F(StatementPrimitives, StartOnTheSecondStatementCommitsTheSharedTransaction) {
  auto dm = Module();
  ASSERT_TRUE(dm->StartTransaction(dm->xSTAQuery));
  ASSERT_TRUE(dm->Exec_SQL(dm->xSTAQuery, "insert into LABELS (ID, LABEL) values (901, 'a')", true));
  EXPECT_EQ(Count("select count(*) from LABELS where ID = 901"), 0);
  ASSERT_TRUE(dm->StartTransaction(dm->xSTA2Query));
  EXPECT_EQ(Count("select count(*) from LABELS where ID = 901"), 1);
  EXPECT_TRUE(dm->CommitTransaction(dm->xSTA2Query));
}

TEST_F(StatementPrimitives, OfflineStartsNothingAndCountsNothing) {
  auto dm = Module();
  ASSERT_TRUE(dm->StartTransaction(dm->X2));
  dm->offline = true;
  EXPECT_FALSE(dm->StartTransaction(dm->X1));
  EXPECT_FALSE(dm->CommitTransaction(dm->X2));  // even with a transaction open
  EXPECT_TRUE(dm->X2.Active());
  EXPECT_EQ(dm->FCriticalErrorCount.load(), 0);
  dm->offline = false;
  EXPECT_TRUE(dm->CommitTransaction(dm->X2));
  EXPECT_FALSE(dm->X2.Active());
  EXPECT_TRUE(dm->CommitTransaction(dm->X2));  // nothing open
}

TEST_F(StatementPrimitives, FailingExecQueryCountsRaisesAndTheCleanUpCommits) {
  auto dm = Module();
  ASSERT_TRUE(dm->StartTransaction(dm->X2));
  ASSERT_TRUE(dm->Exec_SQL(dm->X2, "insert into LABELS (ID, LABEL) values (902, 'b')", true));
  bool raised = false;
  try {
    dm->Exec_Query(dm->X2, "select no_such_column from LABELS", true, false);
  } catch (const std::exception&) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(dm->FCriticalErrorCount.load(), 1);
  EXPECT_TRUE(dm->CommitTransaction(dm->X2));
  EXPECT_EQ(Count("select count(*) from LABELS where ID = 902"), 1);
}

TEST_F(StatementPrimitives, BlankTextRunsTheTextAndParametersAlreadySet) {
  auto dm = Module();
  ASSERT_TRUE(dm->StartTransaction(dm->X2));
  dm->X2.SetSQL("insert into LABELS (ID, LABEL) values (:ID, :LABEL)");
  dm->X2.SetParam("ID", 903);
  dm->X2.SetParam("LABEL", "Ёлка 'x'");
  ASSERT_TRUE(dm->Exec_Query(dm->X2, " \t\r\n", true, false));
  ASSERT_TRUE(dm->Exec_Query(dm->X2, "select LABEL from LABELS where ID = 903", true, false));
  EXPECT_EQ(dm->X2.FieldByName("LABEL").AsString(), "Ёлка 'x'");
  EXPECT_TRUE(dm->CommitTransaction(dm->X2));
}

TEST_F(StatementPrimitives, UpdateThroughExecQueryRunsWithoutRows) {
  auto dm = Module();
  ASSERT_TRUE(dm->StartTransaction(dm->X2));
  ASSERT_TRUE(dm->Exec_Query(dm->X2, "insert into LABELS (ID, LABEL) values (904, 'c')", true,
                             false));
  EXPECT_FALSE(dm->X2.IsOpen());
  EXPECT_TRUE(dm->CommitTransaction(dm->X2));
  EXPECT_EQ(Count("select count(*) from LABELS where ID = 904"), 1);
}

TEST_F(StatementPrimitives, StatementCountAndSqlLogLine) {
  auto dm = Module();
  const std::int64_t before = SqlStatementCount.load();
  ASSERT_TRUE(dm->StartTransaction(dm->tmpl));
  ASSERT_TRUE(dm->Exec_Query(dm->tmpl, "select 1 from rdb$database", true, false));
  ASSERT_TRUE(dm->Exec_Query2(dm->tmpl, "select 2 from rdb$database", true, false));
  dm->CommitTransaction(dm->tmpl);
  EXPECT_EQ(SqlStatementCount.load(), before + 2);
  const std::string log = test::ReadFile(GetDatedLogFileName("SQLlog", "log", -1));
  EXPECT_THAT(log, HasSubstr("mdm" + std::string(32, ' ') + " ( select 1 from rdb$database )"));
}

TEST_F(StatementPrimitives, ExecQuery2AndExecSqlLogTheirErrors) {
  auto dm = Module("w1");
  ASSERT_TRUE(dm->StartTransaction(dm->X1));
  EXPECT_FALSE(dm->Exec_Query2(dm->X1, "select bad from nowhere", false, false));
  std::int32_t affected = 77;
  EXPECT_FALSE(dm->Exec_SQL(dm->X1, "update nowhere set a = 1", affected, true));
  EXPECT_EQ(affected, 77);
  EXPECT_EQ(dm->FCriticalErrorCount.load(), 2);
  const std::string log = MainLogText("err");
  EXPECT_THAT(log, HasSubstr("Трэд(w1) Функция(TDM_44.Exec_Query(X1, SQL=select bad from nowhere)"));
  EXPECT_THAT(log, HasSubstr("Трэд(w1) Функция(TDM_44.Exec_SQL(X1, SQL=update nowhere set a = 1)"));
  EXPECT_TRUE(dm->CommitTransaction(dm->X1));
}

TEST_F(StatementPrimitives, ExecSqlCountsChangedRows) {
  auto dm = Module();
  ASSERT_TRUE(dm->xExecWritingQuery("insert into LABELS (ID, LABEL) values (905, 'd')"));
  ASSERT_TRUE(dm->xExecWritingQuery("insert into LABELS (ID, LABEL) values (906, 'd')"));
  ASSERT_TRUE(dm->StartTransaction(dm->X2));
  std::int32_t affected = -1;
  ASSERT_TRUE(dm->Exec_SQL(dm->X2, "update LABELS set LABEL = 'e' where LABEL = 'd'", affected,
                           true));
  EXPECT_EQ(affected, 2);
  EXPECT_TRUE(dm->CommitTransaction(dm->X2));
}

TEST_F(StatementPrimitives, GeneratorValuesFollowEachOther) {
  auto dm = Module();
  const std::int64_t first = dm->xGetNextGenValue("SELECT GEN_ID(EVENTS_GEN, 1) FROM RDB$DATABASE");
  EXPECT_EQ(dm->xGetNextGenValue("SELECT GEN_ID(EVENTS_GEN, 1) FROM RDB$DATABASE"), first + 1);
  EXPECT_THROW(dm->xGetNextGenValue("SELECT GEN_ID(NO_GEN, 1) FROM RDB$DATABASE"), std::exception);
}

TEST_F(StatementPrimitives, ReadOnlyStatementFetchesAllAndCounts) {
  auto dm = Module();
  ASSERT_TRUE(dm->xExecWritingQuery("insert into LABELS (ID, LABEL) values (907, 'f')"));
  ASSERT_TRUE(dm->xExecWritingQuery("insert into LABELS (ID, LABEL) values (908, 'f')"));
  ASSERT_TRUE(dm->StartTransaction(dm->xROQuery));
  ASSERT_TRUE(dm->Exec_Query(dm->xROQuery, "select ID from LABELS where LABEL = 'f'", true, false));
  EXPECT_EQ(dm->xROQuery.RecordCount(), 2u);
  EXPECT_TRUE(dm->CommitTransaction(dm->xROQuery));
  // A read-only statement refuses to write.
  ASSERT_TRUE(dm->StartTransaction(dm->tmpl));
  EXPECT_FALSE(dm->Exec_SQL(dm->tmpl, "delete from LABELS", true));
  EXPECT_TRUE(dm->CommitTransaction(dm->tmpl));
}

TEST(SqlStatementCounter, LosesNoIncrementAcrossThreads) {
  const std::int64_t before = SqlStatementCount.load();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 10000; ++i) SqlStatementCount.fetch_add(1);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(SqlStatementCount.load(), before + 80000);
}

}  // namespace
}  // namespace qardoa::krn
