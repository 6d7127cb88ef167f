#include "framework/database/firebird_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/database/tests/firebird_test_db.h"

namespace qardoa {
namespace {

using test::TTestDatabase;

class FirebirdDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Db.Exec("create table T (ID integer not null primary key, NAME varchar(40), STAMP timestamp)");
    Conn.Connect();
  }
  TTestDatabase Db;
  TFirebirdDatabase Conn{"test", Db.Path(), "", 0, "SYSDBA", "masterkey"};

  int Count() {
    std::int32_t N = -1;
    Conn.ReqValue("select count(*) from T", N);
    return N;
  }
};

TEST_F(FirebirdDatabaseTest, ExecRollsBackOnErrorAndTheNextCallStartsAfresh) {
  EXPECT_EQ(Conn.Exec("insert into T (ID, NAME) values (1, 'a')"), 1);
  // The second insert of the same key fails: its transaction is rolled back, the first
  // statement's row stays, nothing of the failed statement remains.
  EXPECT_THROW(Conn.Exec("insert into T (ID, NAME) select 2, 'b' from rdb$database union all "
                         "select 1, 'c' from rdb$database"),
               EFirebirdException);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Conn.Exec("insert into T (ID, NAME) values (:ID, :NAME)", {2, "b"}), 1);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(Conn.Exec("update T set NAME = 'x' where ID = 99"), 0);  // ran well, touched no row
  EXPECT_EQ(Conn.Exec("update T set NAME = 'x'"), 2);
}

TEST_F(FirebirdDatabaseTest, ReqValueReadsTheFirstColumnOfTheFirstRow) {
  Conn.Exec("insert into T (ID, NAME, STAMP) values (5, 'Пять', ?)",
            {TFbValue::DateTime(EncodeDateTime(2023, 12, 31, 23, 59, 58, 0))});
  Conn.Exec("insert into T (ID) values (6)");
  std::int32_t Id = 0;
  EXPECT_TRUE(Conn.ReqValue("select ID, NAME from T order by ID", Id));
  EXPECT_EQ(Id, 5);
  std::string Name = "old";
  EXPECT_TRUE(Conn.ReqValue("select NAME from T where ID = ?", Name, {5}));
  EXPECT_EQ(Name, "Пять");
  TDateTime Stamp = 0;
  EXPECT_TRUE(Conn.ReqDateTime("select STAMP from T where ID = 5", Stamp));
  EXPECT_EQ(Stamp, EncodeDateTime(2023, 12, 31, 23, 59, 58, 0));
  EXPECT_THROW(Conn.ReqDateTime("select ID from T where ID = 5", Stamp), EFirebirdFieldException);
  // No row or a NULL raise; the text is emptied before the query runs.
  Name = "old";
  EXPECT_THROW(Conn.ReqValue("select NAME from T where ID = 6", Name), EFirebirdFieldException);
  EXPECT_EQ(Name, "");
  EXPECT_THROW(Conn.ReqValue("select ID from T where ID = 7", Id), EFirebirdFieldException);
  EXPECT_THROW(Conn.ReqValue("select NAME from T where ID = 5", Id), EFirebirdFieldException);
}

// The double overload reads any numeric column; a date-time column gives its date-time.
TEST_F(FirebirdDatabaseTest, ReqValueReadsADoubleFromAnyNumericColumn) {
  const struct {
    const char* sql;
    double expected;
  } cases[] = {
      {"select cast(2.5 as double precision) from rdb$database", 2.5},
      {"select cast(-0.25 as float) from rdb$database", -0.25},
      {"select cast(12.34 as numeric(10, 2)) from rdb$database", 12.34},
      {"select cast(7 as integer) from rdb$database", 7},
      {"select cast(-3000000000 as bigint) from rdb$database", -3000000000.0},
      {"select cast('2024-03-05 12:00:00' as timestamp) from rdb$database",
       EncodeDateTime(2024, 3, 5, 12, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    double Value = -1;
    EXPECT_TRUE(Conn.ReqValue(c.sql, Value)) << c.sql;
    EXPECT_DOUBLE_EQ(Value, c.expected) << c.sql;
  }
  double Value = 0;
  EXPECT_THROW(Conn.ReqValue("select cast(null as double precision) from rdb$database", Value),
               EFirebirdFieldException);
}

// A connection whose version check failed is not left attached: the next Connect checks
// again instead of returning at once.
TEST_F(FirebirdDatabaseTest, FailedAutoValidCheckDetaches) {
  Db.Exec("create exception NO_CHECK 'version check refused'");
  Db.Exec("create trigger REFUSE_CHECK on transaction start as begin "
          "if (current_user = 'NOCHECK') then exception NO_CHECK; end");
  TFirebirdDatabase Refused("refused", Db.Path(), "", 0, "NOCHECK", "x");
  Refused.SetAutoValid(true);
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    EXPECT_THROW(Refused.Connect(), EFirebirdException) << Attempt;
    EXPECT_FALSE(Refused.Connected()) << Attempt;
  }
  Refused.SetAutoValid(false);
  Refused.Connect();
  EXPECT_TRUE(Refused.Connected());
}

// The connection's lost, recover and restored events reach the hooks in that order.
TEST_F(FirebirdDatabaseTest, LostRecoverAndRestoredHooks) {
  class TRecording : public TFirebirdDatabase {
   public:
    using TFirebirdDatabase::TFirebirdDatabase;
    std::vector<std::string> Calls;

   protected:
    void OnLost() override { Calls.push_back("lost"); }
    void OnRestored() override { Calls.push_back("restored"); }
    void OnRecover(const std::exception&) override { Calls.push_back("recover"); }
  };
  TRecording Other("other", Db.Path(), "", 0, "SYSDBA", "masterkey");
  Other.Connect();
  EXPECT_TRUE(Other.Test());
  EXPECT_TRUE(Other.Calls.empty());
  Conn.ClearAttachments();
  EXPECT_FALSE(Other.Test());
  EXPECT_EQ(Other.Calls, (std::vector<std::string>{"recover", "lost"}));
  Other.Disconnect();
  Other.Connect();
  EXPECT_TRUE(Other.Test());
  EXPECT_EQ(Other.Calls, (std::vector<std::string>{"recover", "lost", "restored"}));
}

TEST_F(FirebirdDatabaseTest, ReqDataCallsTheHandlerOnlyForRows) {
  int Calls = 0;
  EXPECT_TRUE(Conn.ReqData("select ID from T", [&](TFbResultSet&) { ++Calls; }));
  EXPECT_EQ(Calls, 0);
  for (int I = 1; I <= 3; ++I) Conn.Exec("insert into T (ID) values (?)", {I});
  std::vector<int> Ids;
  Conn.ReqData("select ID from T order by ID", [&](TFbResultSet& Rs) {
    ++Calls;
    for (; !Rs.Eof(); Rs.Next()) Ids.push_back(Rs["ID"].AsInteger());
  });
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Ids, (std::vector<int>{1, 2, 3}));
  // A handler that raises rolls the statement's transaction back and passes the error on.
  EXPECT_THROW(Conn.ReqData("delete from T where ID = 1 returning ID",
                            [](TFbResultSet&) { throw std::runtime_error("handler"); }),
               std::runtime_error);
  EXPECT_EQ(Count(), 3);
  TFbResultSet Owned;
  EXPECT_TRUE(Conn.ReqData("select ID from T order by ID desc", Owned));
  EXPECT_EQ(Owned.RecordCount(), 3u);
  EXPECT_EQ(Owned["ID"].AsInteger(), 3);
}

TEST_F(FirebirdDatabaseTest, TransWithoutCommitRollsBack) {
  {
    auto Trans = Conn.GetTrans();
    EXPECT_TRUE(Trans->Exec("insert into T (ID) values (1)"));
    EXPECT_FALSE(Trans->Exec("update T set NAME = 'x' where ID = 2"));  // succeeded, no row
  }
  EXPECT_EQ(Count(), 0);
  {
    auto Trans = Conn.GetTrans();
    Trans->Exec("insert into T (ID) values (1)");
    Trans->Fix();  // durable even though the rest is rolled back
    Trans->Exec("insert into T (ID) values (2)");
  }
  EXPECT_EQ(Count(), 1);
  {
    auto Trans = Conn.GetTrans();
    Trans->Exec("insert into T (ID) values (:ID)", {3});
    Trans->SetCommit(true);
  }
  EXPECT_EQ(Count(), 2);
  auto Tr = Conn.GetTransaction();
  EXPECT_FALSE(Tr->Active());
  Tr->StartTransaction();
  TFbStatement Q = Tr->GetQuery("delete from T");
  EXPECT_EQ(Q.Execute(), 2);
  Tr->Rollback();
  EXPECT_EQ(Count(), 2);
}

TEST_F(FirebirdDatabaseTest, VersionsOfThisEngine) {
  // The engine answers "3.0.x": major 3 and minor 0, which counts as unset, so it is read
  // again on every request and its text is empty.
  const auto Engine = Conn.EngineVersion();
  EXPECT_EQ(Engine.fMajor, 3);
  EXPECT_EQ(Engine.fMinor, 0);
  EXPECT_FALSE(Engine.Assigned());
  const auto ODS = Conn.ODSVersion();
  EXPECT_EQ(ODS.fMajor, 12);
  std::string EngineText = "x", ODSText = "x";
  EXPECT_TRUE(Conn.Validate(EngineText, ODSText));
  EXPECT_EQ(EngineText, "");
  Conn.SetAutoValid(true);
  Conn.Disconnect();
  EXPECT_FALSE(Conn.Connected());
  Conn.Connect();
  EXPECT_TRUE(Conn.Test());
  EXPECT_LT(std::abs(Conn.GetTimestamp() - Now()), 1.0 / 24);
}

TEST(FirebirdDatabaseVersion, ParseAndValidate) {
  using V = TFirebirdDatabase::TVersion;
  const auto P = TFirebirdDatabase::ParseEngineVersion("3.0.10");
  EXPECT_EQ(P.fMajor, 3);
  EXPECT_EQ(P.fMinor, 0);
  EXPECT_EQ(P.ToString(), "");
  EXPECT_EQ(TFirebirdDatabase::ParseEngineVersion("2.5.9").ToString(), "2.5");
  EXPECT_EQ(TFirebirdDatabase::ParseEngineVersion("none").fMajor, 0);
  struct TCase {
    V Engine;
    V ODS;
    bool Match;
  };
  const TCase Cases[] = {
      {{3, 0}, {12, 0}, true},  {{3, 0}, {12, 7}, true},  {{3, 0}, {11, 2}, false},
      {{2, 5}, {11, 2}, true},  {{2, 5}, {11, 1}, false}, {{2, 1}, {11, 1}, true},
      {{2, 0}, {11, 0}, true},  {{1, 5}, {10, 1}, true},  {{1, 0}, {10, 0}, true},
      {{4, 0}, {13, 0}, false}, {{4, 0}, {12, 0}, false}, {{0, 0}, {0, 0}, false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(TFirebirdDatabase::VersionsMatch(C.Engine, C.ODS), C.Match)
        << C.Engine.fMajor << "." << C.Engine.fMinor << " / " << C.ODS.fMajor << "." << C.ODS.fMinor;
  EXPECT_EQ((V{12, 2}).ToString(), "12.2");
  EXPECT_EQ((V{12, -1}).ToString(), "12");
  EXPECT_EQ((V{-1, 2}).ToString(), ".2");
  EXPECT_EQ((V{-1, -2}).ToString(), "");
  EXPECT_TRUE((V{2, 5}).Equals([](int Major, int Minor) { return Major == 2 && Minor > 1; }));
}

TEST(FirebirdDatabaseText, CastAndAttachmentText) {
  EXPECT_EQ(TFirebirdDatabase::Cast(EncodeDateTime(2021, 3, 5, 7, 8, 9, 10)),
            "05.03.2021 07:08:09.010");
  const auto A = TFirebirdDatabaseAttachment::Create(
      0x1F, EncodeDateTime(2021, 3, 5, 7, 8, 9, 0), 100, 4242, "TCPv4", "10.0.0.7/5000", "/opt/x");
  EXPECT_EQ(A.ToString(), "0x00001F 05.03.2021 07:08:09 - 10.0.0.7/5000 (/opt/x; PID=4242) ");
}

TEST_F(FirebirdDatabaseTest, AttachmentsOfOthersOnly) {
  PFirebirdDatabaseAttachments List;
  EXPECT_TRUE(Conn.GetAttachments(List, false));
  EXPECT_TRUE(List.empty());
  TFirebirdDatabase Other("other", Db.Path(), "", 0, "SYSDBA", "masterkey");
  Other.Connect();
  EXPECT_TRUE(Conn.GetAttachments(List, false));
  ASSERT_EQ(List.size(), 1u);
  EXPECT_GT(List[0].fId, 0);
  EXPECT_TRUE(Conn.GetAttachments(List, true));  // the other one is idle
  EXPECT_TRUE(List.empty());
  Conn.ClearAttachments();
  EXPECT_FALSE(Other.Test());
  EXPECT_TRUE(Conn.Test());
}

TEST_F(FirebirdDatabaseTest, ConnectFailureAndTrace) {
  test::TTempFolder Folder;
  const std::string TraceFile = Folder.File("fb.trace");
  SetFirebirdTraceFile(TraceFile);
  TFirebirdDatabase Missing("m", Folder.File("none.fdb"), "", 0, "SYSDBA", "secret-pass");
  std::exception_ptr Reason;
  EXPECT_FALSE(Missing.TryConnect(Reason));
  EXPECT_TRUE(Reason);
  EXPECT_THROW(Missing.Exec("select 1 from rdb$database"), EFirebirdException);
  Conn.Exec("insert into T (ID) values (?)", {1});
  SetFirebirdTraceFile("");
  std::ifstream In(TraceFile);
  std::stringstream Text;
  Text << In.rdbuf();
  EXPECT_NE(Text.str().find("insert into T (ID) values (?)"), std::string::npos) << Text.str();
  EXPECT_EQ(Text.str().find("secret-pass"), std::string::npos);
}

}  // namespace
}  // namespace qardoa
