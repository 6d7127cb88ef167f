#include "kernel/types/db_monitor_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/database/firebird_client.h"
#include "framework/database/tests/firebird_test_db.h"

namespace qardoa::krn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A monitoring column as the reader hands it over, by the kind its field takes.
template <class R>
TDbMonValue MonValueOf(const TFbField& Field, const TDbMonColumn<R>& Column) {
  TDbMonValue value;
  if (Field.IsNull()) return value;
  value.Kind = DbMonColumnKind(Column);
  if (value.Kind == TDbMonValue::mvText) value.Text = Field.AsString();
  if (value.Kind == TDbMonValue::mvFloat) value.Float = Field.AsDateTime();
  if (value.Kind == TDbMonValue::mvInteger) value.Integer = Field.AsInt64();
  return value;
}

template <class R>
bool ReadFirstMonRow(TFbTransaction& Tra, const std::string& Sql,
                     std::span<const TDbMonColumn<R>> Columns, R& Record) {
  TFbResultSet rows = Tra.Open(Sql);
  if (rows.Eof()) return false;
  EXPECT_EQ(rows.FieldCount(), Columns.size());
  FillDbMonRecord(Record, Columns, [&](std::size_t Index, std::string_view Column) {
    EXPECT_EQ(rows.FieldName(Index), Column);
    return MonValueOf(rows.Field(Index), Columns[Index]);
  });
  return true;
}

// One row of each monitoring table of a fresh embedded database, read while a statement of
// this attachment runs.
TEST(DbMonitorRecords, RowsOfAFreshDatabaseFillTheirRecords) {
  test::TTestDatabase db;
  TFbAttachment att = db.Open();
  TFbTransaction tra = att.StartTransaction();

  TDBStat stat;
  ASSERT_TRUE(ReadFirstMonRow(tra, DBStatSql(), DBStatColumns(), stat));
  EXPECT_THAT(stat.DATABASE_NAME, HasSubstr("test.fdb"));
  EXPECT_EQ(stat.PAGE_SIZE, 8192);
  EXPECT_EQ(stat.ODS_MAJOR, 12);
  EXPECT_EQ(stat.SQL_DIALECT, 3);
  EXPECT_GT(stat.NEXT_TRANSACTION, 0);
  EXPECT_GT(stat.PAGES, 0);
  EXPECT_GT(stat.CREATION_DATE, EncodeDate(2020, 1, 1));
  EXPECT_GT(stat.STAT_ID, 0);

  TDBConnection connection;
  ASSERT_TRUE(ReadFirstMonRow(tra, DBConnectionSql(), DBConnectionColumns(), connection));
  EXPECT_GT(connection.ATTACHMENT_ID, 0);
  EXPECT_THAT(connection.ATTACHMENT_NAME, HasSubstr("test.fdb"));
  EXPECT_EQ(connection.USER, "SYSDBA");
  EXPECT_GT(connection.TIMESTAMP, EncodeDate(2020, 1, 1));
  EXPECT_TRUE(connection.krnThread_Name.empty());

  TDBTransaction transaction;
  ASSERT_TRUE(ReadFirstMonRow(tra, DBTransactionSql(), DBTransactionColumns(), transaction));
  EXPECT_GT(transaction.TRANSACTION_ID, 0);
  EXPECT_EQ(transaction.ATTACHMENT_ID, connection.ATTACHMENT_ID);
  EXPECT_GT(transaction.TIMESTAMP, EncodeDate(2020, 1, 1));

  TDBStatement statement;
  ASSERT_TRUE(ReadFirstMonRow(tra, DBStatementSql(), DBStatementColumns(), statement));
  EXPECT_GT(statement.STATEMENT_ID, 0);
  EXPECT_EQ(statement.ATTACHMENT_ID, connection.ATTACHMENT_ID);
  EXPECT_THAT(statement.SQL_TEXT, HasSubstr("MON$"));
  tra.Commit();
}

TEST(DbMonitorRecords, SelectsExactlyTheMappedColumns) {
  EXPECT_EQ(DBStatColumns().size(), 19u);
  EXPECT_EQ(DBConnectionColumns().size(), 14u);
  EXPECT_EQ(DBTransactionColumns().size(), 13u);
  EXPECT_EQ(DBStatementColumns().size(), 7u);
  EXPECT_THAT(DBConnectionSql(), HasSubstr("from MON$ATTACHMENTS order by MON$ATTACHMENT_ID"));
  EXPECT_EQ(DBStatementSql(),
            "select MON$STATEMENT_ID, MON$ATTACHMENT_ID, MON$TRANSACTION_ID, MON$STATE, "
            "MON$TIMESTAMP, MON$SQL_TEXT, MON$STAT_ID from MON$STATEMENTS");
}

TEST(DbMonitorRecords, NullsAndMismatchedKindsLeaveTheField) {
  TDBStat stat;
  stat.PAGE_SIZE = 7;
  stat.DATABASE_NAME = "kept";
  const TDbMonColumn<TDBStat>& pageSize = DBStatColumns()[1];
  const TDbMonColumn<TDBStat>& name = DBStatColumns()[0];
  ApplyDbMonValue(stat, pageSize, TDbMonValue{});
  ApplyDbMonValue(stat, pageSize, TDbMonValue{TDbMonValue::mvText, 0, 0, "4096"});
  ApplyDbMonValue(stat, name, TDbMonValue{TDbMonValue::mvInteger, 5, 0, ""});
  EXPECT_EQ(stat.PAGE_SIZE, 7);
  EXPECT_EQ(stat.DATABASE_NAME, "kept");
  ApplyDbMonValue(stat, pageSize, TDbMonValue{TDbMonValue::mvInteger, 16384, 0, ""});
  EXPECT_EQ(stat.PAGE_SIZE, 16384);
}

TEST(DbMonitorRecords, DatabaseDescriptionHidesThePassword) {
  TKrnR_DBInfo info;
  info.id = 2;
  info.name = "Основная";
  info.host = "db1";
  info.PATH = "/var/db/main.fdb";
  info.USER = "SYSDBA";
  info.PSWR = "s3cr3t-Pa55";
  info.Current = true;
  const std::string text = DescribeDBInfo(info);
  EXPECT_EQ(text,
            "id=2 name=Основная host=db1 path=/var/db/main.fdb user=SYSDBA password=******** "
            "current=1 good=0");
  EXPECT_THAT(text, Not(HasSubstr("s3cr3t")));
  info.PSWR.clear();
  EXPECT_THAT(DescribeDBInfo(info), HasSubstr("password=<none>"));
}

}  // namespace
}  // namespace qardoa::krn
