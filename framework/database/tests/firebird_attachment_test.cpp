// One attachment serving a reading and a writing transaction at once, and databases made by
// a CREATE DATABASE statement.
#include <gtest/gtest.h>

#include <string>

#include "framework/database/firebird_client.h"
#include "framework/database/tests/firebird_test_db.h"

namespace qardoa {
namespace {

using test::TTempFolder;
using test::TTestDatabase;

std::int32_t Count(TFbTransaction& Tra) {
  TFbResultSet Set = Tra.Open("select count(*) from T");
  return Set[0].AsInteger();
}

TEST(FirebirdAttachment, AReadAndAWriteTransactionRunSideBySide) {
  TTestDatabase Db;
  Db.Exec("create table T (ID integer)");
  TFbAttachment Att = Db.Open();
  TFbTransaction Read = Att.StartTransaction();
  TFbTransactionOptions SnapshotOptions;
  SnapshotOptions.Isolation = TFbIsolation::Snapshot;
  TFbTransaction Snapshot = Att.StartTransaction(SnapshotOptions);
  TFbTransaction Write = Att.StartTransaction();

  Write.Execute("insert into T (ID) values (?)", {1});
  EXPECT_EQ(Count(Read), 0);
  EXPECT_EQ(Count(Write), 1);
  Write.Commit();
  EXPECT_EQ(Count(Read), 1);
  EXPECT_EQ(Count(Snapshot), 0);

  Write = Att.StartTransaction();
  Write.Execute("insert into T (ID) values (?)", {2});
  Write.Rollback();
  EXPECT_EQ(Count(Read), 1);
  Read.Commit();
  Snapshot.Commit();
}

// A literal in the statement: the path with its single quotes doubled.
std::string Quoted(const std::string& Text) {
  std::string Out = "'";
  for (char C : Text) {
    Out += C;
    if (C == '\'') Out += '\'';
  }
  return Out + "'";
}

TEST(FirebirdAttachment, CreateByStatement) {
  TTempFolder Folder;
  const std::string Path = Folder.File("it's new.fdb");
  const std::string Sql = "CREATE DATABASE " + Quoted(Path) +
                          " USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 8192 DEFAULT CHARACTER "
                          "SET WIN1251;";
  {
    TFbAttachment Created = TFbAttachment::CreateByStatement(Sql);
    ASSERT_TRUE(Created.Connected());
    Created.ExecuteImmediate("create table T (NAME varchar(10))");
  }
  TFbConnectParams Params;
  Params.Database = Path;
  Params.Password = "masterkey";
  TFbAttachment Att = TFbAttachment::Open(Params);
  TFbTransaction Tra = Att.StartTransaction();
  {
    TFbResultSet Set = Tra.Open("select mon$page_size from mon$database");
    EXPECT_EQ(Set[0].AsInteger(), 8192);
  }
  {
    TFbResultSet Set = Tra.Open("select trim(rdb$character_set_name) from rdb$database");
    EXPECT_EQ(Set[0].AsString(), "WIN1251");
  }
  Tra.Execute("insert into T (NAME) values (?)", {"Ёлка"});
  {
    TFbResultSet Set = Tra.Open("select NAME from T");
    EXPECT_EQ(Set[0].AsString(), "Ёлка");
  }
  Tra.Commit();
  Att.Close();

  EXPECT_THROW(TFbAttachment::CreateByStatement(Sql), EFirebirdException);
}

TEST(FirebirdAttachment, CreateByStatementTakesOnlyADatabaseCreation) {
  EXPECT_THROW(TFbAttachment::CreateByStatement("select 1 from rdb$database"), EFirebirdException);
}

}  // namespace
}  // namespace qardoa
