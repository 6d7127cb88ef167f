#include "framework/database/firebird_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/database/tests/firebird_test_db.h"

namespace qardoa {
namespace {

using test::TTestDatabase;

const std::string kCyrillic = "Пожарная тревога: Ёлка №5";

class FirebirdClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Db.Exec(
        "create table T (ID integer not null primary key, NAME varchar(40) character set "
        "WIN1251, CODE char(6) character set WIN1251, AMOUNT numeric(12,2), RATIO double "
        "precision, STAMP timestamp, DAY_ date, FLAG boolean, RAW varchar(8) character set "
        "OCTETS, NOTE blob sub_type text character set WIN1251, DATA blob sub_type binary)");
  }
  TTestDatabase Db;
};

TEST_F(FirebirdClientTest, ValuesRoundTripThroughNamedAndPositionalParameters) {
  const TDateTime Stamp = EncodeDateTime(2024, 3, 5, 7, 8, 9, 10);
  std::string Binary;
  for (int I = 0; I < 70000; ++I) Binary += static_cast<char>(I * 7 % 256);
  {
    TFbAttachment Att = Db.Open();
    TFbTransaction Tra = Att.StartTransaction();
    TFbStatement Ins = Tra.Prepare(
        "insert into T (ID, NAME, CODE, AMOUNT, RATIO, STAMP, DAY_, FLAG, RAW, NOTE, DATA) "
        "values (:id, :name, :name, :amount, ?, :stamp, :stamp, :flag, :raw, :note, :data)");
    EXPECT_EQ(Ins.ParamCount(), 11u);
    EXPECT_EQ(Ins.ParamNames(), (std::vector<std::string>{"ID", "NAME", "AMOUNT", "STAMP", "FLAG",
                                                          "RAW", "NOTE", "DATA"}));
    Ins.SetParam("ID", 1)
        .SetParam(":Name", "Ёлка")
        .SetParam("amount", 12.5)
        .SetParam(4, 0.25)
        .SetParam("stamp", TFbValue::DateTime(Stamp))
        .SetParam("flag", true)
        .SetParam("raw", TFbValue::Bytes(std::string("\x00\xff\x10", 3)))
        .SetParam("note", kCyrillic)
        .SetParam("data", TFbValue::Bytes(Binary));
    EXPECT_EQ(Ins.Execute(), 1);
    Ins.ClearParams();
    Ins.SetParam("id", 2);
    EXPECT_EQ(Ins.Execute(), 1);  // every other value NULL
    Tra.Commit();
  }
  // The WIN1251 attachment decodes through the codec; the UTF8 one is converted by the engine.
  for (const char* Charset : {"UTF8", "WIN1251"}) {
    SCOPED_TRACE(Charset);
    TFbAttachment Att = Db.Open(Charset);
    TFbTransaction Tra = Att.StartTransaction();
    TFbResultSet Rs = Tra.Open("select * from T order by ID");
    ASSERT_FALSE(Rs.Eof());
    EXPECT_EQ(Rs["id"].AsInteger(), 1);
    EXPECT_EQ(Rs["NAME"].AsString(), "Ёлка");
    EXPECT_EQ(Rs["CODE"].AsString(), "Ёлка");  // CHAR padding dropped
    EXPECT_EQ(Rs["AMOUNT"].AsString(), "12.50");
    EXPECT_DOUBLE_EQ(Rs["AMOUNT"].AsDouble(), 12.5);
    EXPECT_DOUBLE_EQ(Rs["RATIO"].AsDouble(), 0.25);
    EXPECT_EQ(MilliSecondsBetween(Rs["STAMP"].AsDateTime(), Stamp), 0);
    EXPECT_EQ(Rs["DAY_"].AsDateTime(), EncodeDate(2024, 3, 5));
    EXPECT_TRUE(Rs["FLAG"].AsBoolean());
    EXPECT_EQ(Rs["RAW"].AsBytes(), std::string("\x00\xff\x10", 3));
    EXPECT_EQ(Rs["NOTE"].AsString(), kCyrillic);
    EXPECT_EQ(Rs["DATA"].AsBytes(), Binary);
    EXPECT_FALSE(Rs["NAME"].IsNull());
    ASSERT_TRUE(Rs.Next());
    EXPECT_EQ(Rs[0].AsInt64(), 2);
    for (const char* Name : {"NAME", "AMOUNT", "STAMP", "FLAG", "RAW", "NOTE", "DATA"}) {
      EXPECT_TRUE(Rs[Name].IsNull()) << Name;
      EXPECT_EQ(Rs[Name].AsString(), "") << Name;
      EXPECT_FALSE(Rs[Name].AsOptionalString().has_value()) << Name;
    }
    EXPECT_EQ(Rs["AMOUNT"].AsInteger(), 0);
    EXPECT_FALSE(Rs.Next());
    EXPECT_TRUE(Rs.Eof());
  }
  // The stored bytes are Windows-1251.
  TFbAttachment Att = Db.Open("WIN1251");
  TFbTransaction Tra = Att.StartTransaction();
  TFbResultSet Rs = Tra.Open("select NAME, NOTE from T where ID = 1");
  EXPECT_EQ(Rs["NAME"].AsBytes(), "\xA8\xEB\xEA\xE0");
  EXPECT_EQ(Rs["NOTE"].AsBytes(), EncodeText(kCyrillic, CodePage::Cp1251));
}

TEST_F(FirebirdClientTest, FieldsByNameIgnoreCaseAndTheFirstOfEqualNamesWins) {
  TFbAttachment Att = Db.Open();
  TFbTransaction Tra = Att.StartTransaction();
  TFbResultSet Rs = Tra.Open("select 1 as A, 2 as \"a\", 3 as A, 4 as B from rdb$database");
  EXPECT_EQ(Rs.FieldCount(), 4u);
  EXPECT_EQ(Rs.FieldByName("a").AsInteger(), 1);
  EXPECT_EQ(Rs.FieldByName("A").AsInteger(), 1);
  EXPECT_EQ(Rs.Field(2).AsInteger(), 3);
  EXPECT_EQ(Rs.FieldName(3), "B");
  EXPECT_FALSE(Rs.FindField("C").has_value());
  EXPECT_THROW(Rs.FieldByName("C"), EFirebirdFieldException);
  EXPECT_THROW(Rs.Field(4), EFirebirdFieldException);
}

TEST_F(FirebirdClientTest, ConversionsOfReadValues) {
  TFbAttachment Att = Db.Open();
  TFbTransaction Tra = Att.StartTransaction();
  TFbResultSet Rs = Tra.Open(
      "select '42' as T, ' 7 ' as P, 'x' as BAD, 5000000000 as BIG, cast(-1.25 as numeric(5,2)) "
      "as N from rdb$database");
  EXPECT_EQ(Rs["T"].AsInteger(), 42);
  EXPECT_EQ(Rs["P"].AsInteger(), 7);
  EXPECT_THROW(Rs["BAD"].AsInteger(), EFirebirdFieldException);
  EXPECT_EQ(Rs["BIG"].AsInt64(), 5000000000);
  EXPECT_THROW(Rs["BIG"].AsInteger(), EFirebirdFieldException);
  EXPECT_EQ(Rs["N"].AsString(), "-1.25");
  EXPECT_EQ(Rs["BIG"].AsString(), "5000000000");
  EXPECT_THROW(Rs["T"].AsDateTime(), EFirebirdFieldException);
}

TEST_F(FirebirdClientTest, TransactionWithoutCommitRollsBack) {
  TFbAttachment Att = Db.Open();
  {
    TFbTransaction Tra = Att.StartTransaction();
    EXPECT_EQ(Tra.Execute("insert into T (ID) values (?)", {1}), 1);
  }
  {
    TFbTransaction Tra = Att.StartTransaction();
    EXPECT_TRUE(Tra.Open("select ID from T").Eof());
    Tra.Execute("insert into T (ID) values (?)", {2});
    Tra.Commit();
    EXPECT_FALSE(Tra.Active());
    EXPECT_THROW(Tra.Commit(), EFirebirdException);
  }
  // A second attachment to the same file sees the committed row.
  TFbAttachment Other = Db.Open();
  TFbTransaction Tra = Other.StartTransaction();
  TFbResultSet Rs = Tra.Open("select count(*) from T");
  EXPECT_EQ(Rs[0].AsInteger(), 1);
}

TEST_F(FirebirdClientTest, DetachedSetOutlivesItsTransaction) {
  TFbAttachment Att = Db.Open();
  TFbTransaction Tra = Att.StartTransaction();
  for (int I = 1; I <= 3; ++I)
    Tra.Execute("insert into T (ID, NOTE) values (?, ?)", {I, "note " + std::to_string(I)});
  TFbResultSet Rs = Tra.Open("select ID, NOTE from T order by ID");
  Rs.Detach();
  Tra.Commit();
  EXPECT_EQ(Rs.RecordCount(), 3u);
  std::vector<std::string> Notes;
  for (; !Rs.Eof(); Rs.Next()) Notes.push_back(Rs["NOTE"].AsString());
  EXPECT_EQ(Notes, (std::vector<std::string>{"note 1", "note 2", "note 3"}));
}

TEST_F(FirebirdClientTest, ReturningGivesOneRowAndStatementsRunAgain) {
  TFbAttachment Att = Db.Open();
  TFbTransaction Tra = Att.StartTransaction();
  TFbStatement Ins = Tra.Prepare("insert into T (ID, NAME) values (:ID, :NAME) returning ID, NAME");
  EXPECT_FALSE(Ins.IsQuery());
  for (int I = 1; I <= 2; ++I) {
    Ins.SetParam("ID", I).SetParam("NAME", "n" + std::to_string(I));
    TFbResultSet Rs = Ins.Open();
    ASSERT_FALSE(Rs.Eof());
    EXPECT_EQ(Rs["ID"].AsInteger(), I);
    EXPECT_EQ(Rs["NAME"].AsString(), "n" + std::to_string(I));
  }
  TFbStatement Sel = Tra.Prepare("select NAME from T where ID = ?");
  EXPECT_TRUE(Sel.IsQuery());
  for (int I = 1; I <= 2; ++I) {
    Sel.SetParam(0, I);
    TFbResultSet Rs = Sel.Open();
    EXPECT_EQ(Rs[0].AsString(), "n" + std::to_string(I));
  }
  EXPECT_EQ(Tra.Execute("update T set NAME = 'x' where ID > 100"), 0);
  EXPECT_EQ(Tra.Execute("delete from T"), 2);
}

TEST_F(FirebirdClientTest, EngineErrorsCarryTheirCodes) {
  TFbAttachment Att = Db.Open();
  TFbTransaction Tra = Att.StartTransaction();
  try {
    Tra.Prepare("selec 1 from rdb$database");
    FAIL() << "no error";
  } catch (const EFirebirdException& E) {
    EXPECT_EQ(E.SqlCode(), -104);
    EXPECT_NE(std::string(E.what()).find("Token unknown"), std::string::npos) << E.what();
  }
  Tra.Execute("insert into T (ID) values (1)");
  try {
    Tra.Execute("insert into T (ID) values (1)");
    FAIL() << "no error";
  } catch (const EFirebirdException& E) {
    EXPECT_EQ(E.SqlState(), "23000") << E.what();
    EXPECT_NE(E.GdsCode(), 0);
  }
  EXPECT_THROW(Tra.Execute("insert into T (ID) values (?)", {1, 2}), EFirebirdFieldException);
  EXPECT_THROW(Tra.Prepare("select 1 from rdb$database").SetParam("X", 1), EFirebirdFieldException);
}

TEST_F(FirebirdClientTest, OutsideTextIsInertAsAParameter) {
  TFbAttachment Att = Db.Open();
  TFbTransaction Tra = Att.StartTransaction();
  const std::string Evil = "x'); delete from T; --";
  Tra.Execute("insert into T (ID, NAME) values (1, 'keep')");
  Tra.Execute("insert into T (ID, NAME) values (2, :N)", {Evil});
  TFbResultSet Rs = Tra.Open("select NAME from T where NAME = :N", {Evil});
  EXPECT_EQ(Rs[0].AsString(), Evil);
  EXPECT_EQ(Tra.Open("select count(*) from T")[0].AsInteger(), 2);
}

TEST_F(FirebirdClientTest, ExecuteImmediateAndPing) {
  TFbAttachment Att = Db.Open();
  EXPECT_TRUE(Att.Ping());
  Att.ExecuteImmediate("create generator G_TEST");
  Att.ExecuteImmediate("set generator G_TEST to 41");
  TFbTransaction Tra = Att.StartTransaction();
  EXPECT_EQ(Tra.Open("select gen_id(G_TEST, 1) from rdb$database")[0].AsInt64(), 42);
  EXPECT_THROW(Att.ExecuteImmediate("drop table NO_SUCH"), EFirebirdException);
  Att.Close();  // the open transaction is rolled back first
  EXPECT_FALSE(Att.Connected());
  EXPECT_FALSE(Att.Ping());
  EXPECT_FALSE(Tra.Active());
  EXPECT_THROW(Att.StartTransaction(), EFirebirdException);
}

TEST(FirebirdClient, OpeningAMissingDatabaseFails) {
  test::TTempFolder Folder;
  TFbConnectParams P;
  P.Database = Folder.File("missing.fdb");
  EXPECT_THROW(TFbAttachment::Open(P), EFirebirdException);
  P.CharacterSet = "KOI8R_NOT";
  EXPECT_THROW(TFbAttachment::Open(P), EFirebirdException);
}

TEST(FirebirdClient, ConnectionStrings) {
  struct TCase {
    std::string Host;
    std::uint16_t Port;
    std::string Database;
    std::string Expected;
    bool Remote;
  };
  const TCase Cases[] = {
      {"", 0, "/var/db/a.fdb", "/var/db/a.fdb", false},
      {"", 0, "srv:/var/db/a.fdb", "srv:/var/db/a.fdb", true},
      {"", 0, "srv/3051:/var/db/a.fdb", "srv/3051:/var/db/a.fdb", true},
      {"", 0, "/var/x:y/a.fdb", "/var/x:y/a.fdb", false},
      {"10.0.0.5", 0, "/db/a.fdb", "10.0.0.5:/db/a.fdb", true},
      {"10.0.0.5", 3050, "/db/a.fdb", "10.0.0.5/3050:/db/a.fdb", true},
  };
  for (const auto& C : Cases) {
    TFbConnectParams P;
    P.Host = C.Host;
    P.Port = C.Port;
    P.Database = C.Database;
    EXPECT_EQ(P.ConnectionString(), C.Expected);
    EXPECT_EQ(P.IsRemote(), C.Remote) << C.Database;
  }
}

TEST(FirebirdClient, NamedParameters) {
  struct TCase {
    std::string Sql;
    std::string Expected;
    std::vector<std::string> Params;
  };
  const TCase Cases[] = {
      {"select * from T where A = :a and B = :B_1 or A = :A", "select * from T where A = ? and B = ? or A = ?",
       {"A", "B_1", "A"}},
      {"update T set A = ? where B = :b", "update T set A = ? where B = ?", {"", "B"}},
      {"select ':x', \":y\" from T -- :z\n where /* :w */ C = :c",
       "select ':x', \":y\" from T -- :z\n where /* :w */ C = ?", {"C"}},
      {"select 'it''s :x' from T where A=:p", "select 'it''s :x' from T where A=?", {"P"}},
      {"execute block as declare x int; begin x = :x; end", "execute block as declare x int; begin x = :x; end", {}},
      {"create procedure P as begin :x = 1; end", "create procedure P as begin :x = 1; end", {}},
      {"select a:b from T", "select a:b from T", {}},
  };
  for (const auto& C : Cases) {
    const TFbParsedSql P = ParseNamedParams(C.Sql);
    EXPECT_EQ(P.Sql, C.Expected);
    EXPECT_EQ(P.Params, C.Params) << C.Sql;
  }
}

}  // namespace
}  // namespace qardoa
