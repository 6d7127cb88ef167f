// The deferred-SQL thread on a copy of the schema database and a temporary cache folder:
// statements run in order with their bound values, go to the spool file while the database
// is away and come back in order, a file left by an earlier run is replayed first, damage
// and failing statements are passed over, and nothing handed over is lost or run twice
// when the connection or the process goes in the middle of a batch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/core/main_data_module.h"
#include "kernel/dbmodule/tests/dbmodule_test_support.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/tests/wait_until.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/transport/spool_reader.h"
#include "kernel/transport/spool_writer.h"

namespace qardoa::krn {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::CountOf;
using testing::MainLogText;
using testing::WaitUntil;

// Stands for the process being killed: no handler of the thread catches it.
struct TKilled {};

// The real thread with a look at each statement before it runs.
class TWatchedHandler : public TKrnSQLQueryHandler {
 public:
  using THook = std::function<void(TDM_44&, const TSqlQueryRec&)>;
  TWatchedHandler(const TDM_44& Main, const std::string& Folder, THook Hook)
      : TKrnSQLQueryHandler(Main, nullptr, Folder), Before(std::move(Hook)) {}
  const THook Before;

 protected:
  void RunStatement(TDM_44& Module, const TSqlQueryRec& Query) override {
    if (Before) Before(Module, Query);
    TKrnSQLQueryHandler::RunStatement(Module, Query);
  }
};

// Holds the thread in the statement whose text is Text until Release.
class TLatch {
 public:
  void Hold(TDM_44&, const TSqlQueryRec& Q, const std::string& Text) {
    if (Q.QueryTxt != Text) return;
    std::unique_lock lock(fLock);
    fHeld = true;
    fCv.notify_all();
    fCv.wait(lock, [this] { return fReleased; });
  }
  bool Held() {
    std::lock_guard lock(fLock);
    return fHeld;
  }
  void Release() {
    std::lock_guard lock(fLock);
    fReleased = true;
    fCv.notify_all();
  }

 private:
  std::mutex fLock;
  std::condition_variable fCv;
  bool fHeld = false;
  bool fReleased = false;
};

// One event row; CODE is the number of rows the statement saw, so the codes tell the
// order in which the statements ran.
std::string Insert(int Id) {
  return Format("insert into events(ID,CODE)values(%d,(select count(*) from events))", Id);
}

// The same with the text bound to ADD_INFO.
std::string InsertWithInfo(int Id) {
  return Format("insert into events(ID,CODE,ADD_INFO)values(%d,(select count(*) from events),?)", Id);
}

std::string Tail(const std::string& Log) { return Log.substr(Log.size() > 3000 ? Log.size() - 3000 : 0); }

class DeferredSql : public testing::DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    KrnRunning.store(false);
    KrnThreadsDBAllowed.store(true);
    KrnUseSystemClock();
    fMain = std::make_unique<TDM_44>(fPath, "SYSDBA", "masterkey", "mdm");
    fSpoolFolder = fFolder.File("Last_Down");
    TakeQueuedKrnQueries();
  }
  void TearDown() override {
    if (fLatch) fLatch->Release();
    fHandler.reset();
    DoneKrnSQLQueryHandler();
    KrnDBLost.store(false);
    KrnStopping.store(false);
    DataModuleTest::TearDown();
  }

  TWatchedHandler& Start(TWatchedHandler::THook Hook = {}) {
    fHandler = TThread::Create<TWatchedHandler>(*fMain, fSpoolFolder, std::move(Hook));
    return *fHandler;
  }
  // The thread held in the statement Text until the latch is released.
  TWatchedHandler& StartHeldAt(const std::string& Text) {
    fLatch = std::make_unique<TLatch>();
    return Start([this, Text](TDM_44& M, const TSqlQueryRec& Q) { fLatch->Hold(M, Q, Text); });
  }
  std::string SpoolFile() const { return fSpoolFolder + "/Queries.sav"; }
  void Spool(const std::vector<std::string>& Records) {
    std::string bytes;
    for (const std::string& r : Records) bytes += r;
    std::filesystem::create_directories(fSpoolFolder);
    AppendSpoolRecord(SpoolFile(), bytes);
  }
  static std::string Rec(int Id) { return EncodeSpoolRecord(TSqlQueryRec{Insert(Id), {}, 0}).value(); }
  // (id, code) of every event row, by code.
  std::vector<std::pair<std::int64_t, std::int64_t>> Rows() const {
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;
    TFbAttachment att = Open();
    TFbTransaction tra = att.StartTransaction();
    TFbResultSet rs = tra.Open("select ID, CODE from events order by CODE, ID");
    for (; !rs.Eof(); rs.Next()) rows.emplace_back(rs.Field(0).AsInt64(), rs.Field(1).AsInt64());
    return rows;
  }
  // The ids in the order they ran, once every one of Count rows is there.
  std::vector<std::int64_t> RunOrder(std::size_t Count) {
    EXPECT_TRUE(WaitUntil([&] { return Count == 0 || Rows().size() >= Count; }))
        << Tail(MainLogText("app")) << Tail(MainLogText("err"));
    std::vector<std::int64_t> ids;
    for (const auto& [id, code] : Rows()) ids.push_back(id);
    return ids;
  }
  static bool LogHas(const std::string& Text, const std::string& Title = "app") {
    return WaitUntil([&] { return MainLogText(Title).find(Text) != std::string::npos; });
  }

  std::unique_ptr<TDM_44> fMain;
  std::string fSpoolFolder;
  TThreadPtr<TWatchedHandler> fHandler;
  std::unique_ptr<TLatch> fLatch;
};

TEST_F(DeferredSql, RunsStatementsInOrderWithTheirBoundValues) {
  TWatchedHandler& h = Start();
  EXPECT_EQ(h.LoopsToCommit(), 128);
  EXPECT_EQ(h.CyclicExecQueryCount(), 50000);
  const std::string text = "Кто-то'); delete from events; --";
  for (int id = 1; id <= 5; ++id) ASSERT_TRUE(h.AddQuery(InsertWithInfo(id), {TFbValue(text)}));
  EXPECT_FALSE(h.AddQuery(""));
  EXPECT_THAT(RunOrder(5), ElementsAre(1, 2, 3, 4, 5));
  EXPECT_EQ(Count("select count(*) from events where ADD_INFO = 'Кто-то''); delete from events; --'"), 5);
  EXPECT_FALSE(std::filesystem::exists(SpoolFile()));
  EXPECT_EQ(h.Mode(), 0);
}

TEST_F(DeferredSql, AFailingStatementIsLoggedAndTheRestOfItsBatchCommits) {
  TWatchedHandler& h = StartHeldAt(Insert(1));
  ASSERT_TRUE(h.AddQuery(Insert(1)));
  ASSERT_TRUE(WaitUntil([&] { return fLatch->Held(); }));
  // Held inside the first statement: these run in its transaction.
  ASSERT_TRUE(h.AddQuery(Insert(2)));
  ASSERT_TRUE(h.AddQuery("insert into no_such_table values (1)"));
  ASSERT_TRUE(h.AddQuery(Insert(3)));
  fLatch->Release();
  EXPECT_THAT(RunOrder(3), ElementsAre(1, 2, 3));
  EXPECT_TRUE(LogHas("ОШИБКА при выполнении запроса: {insert into no_such_table values (1)} :::::: ", "err"));
}

TEST_F(DeferredSql, StatementsOfALostDatabaseRunAfterTheRingOnceItIsBack) {
  TWatchedHandler& h = StartHeldAt(Insert(1));
  ASSERT_TRUE(h.AddQuery(Insert(1)));
  ASSERT_TRUE(WaitUntil([&] { return fLatch->Held(); }));
  ASSERT_TRUE(h.AddQuery(Insert(10)));  // X and Y: in the ring
  ASSERT_TRUE(h.AddQuery(Insert(11)));
  KrnDBLost.store(true);
  for (int id : {20, 21, 22}) ASSERT_TRUE(h.AddQuery(InsertWithInfo(id), {TFbValue("A")}));  // A, B, C
  EXPECT_TRUE(h.Mode() & kSqlModeSpooling);
  const TSpoolScan spooled = ScanSpoolChunk(test::ReadFile(SpoolFile()), true);
  ASSERT_EQ(spooled.Queries.size(), 3u);
  EXPECT_EQ(spooled.Queries[0].QueryTxt, InsertWithInfo(20));
  EXPECT_EQ(spooled.Queries[2].Values.at(0).AsText(), "A");
  fLatch->Release();
  ASSERT_TRUE(WaitUntil([&] { return (h.Mode() & kSqlModeReplaying) != 0; }));
  EXPECT_THAT(RunOrder(1), ElementsAre(1));  // X and Y wait with the database
  KrnDBLost.store(false);
  EXPECT_THAT(RunOrder(6), ElementsAre(1, 10, 11, 20, 21, 22));
  ASSERT_TRUE(WaitUntil([&] { return h.Mode() == 0; }));
  EXPECT_FALSE(std::filesystem::exists(SpoolFile()));
  ASSERT_TRUE(h.AddQuery(Insert(30)));
  EXPECT_FALSE(std::filesystem::exists(SpoolFile()));  // the ring again
  EXPECT_THAT(RunOrder(7), ElementsAre(1, 10, 11, 20, 21, 22, 30));
}

TEST_F(DeferredSql, AFileLeftByAnEarlierRunIsReplayedFirstAndTheEventGeneratorFollowsIt) {
  {
    TFbAttachment att = Open();
    att.ExecuteImmediate("set generator EVENTS_GEN to 10");
  }
  // 300 is refused by the database (its code is no number): the generator still follows
  // the highest id the file named.
  const std::string refused =
      EncodeSpoolRecord(TSqlQueryRec{"insert into events(ID,CODE)values(300,'x')", {}, 0}).value();
  Spool({Rec(100), Rec(250), refused, Rec(7)});
  // Queued before the thread exists: held, then handed to its ring.
  ASSERT_TRUE(KrnQueueQuery(InsertWithInfo(1), {TFbValue("after")}));
  InitKrnSQLQueryHandler(*fMain, nullptr, fSpoolFolder);
  EXPECT_THAT(RunOrder(4), ElementsAre(100, 250, 7, 1));
  EXPECT_TRUE(LogHas("Найден файл SQL запросов ("));
  EXPECT_TRUE(LogHas("Выполнена коррекция значения генератора ленты: текущее=332, предыдущее=10"));
  ASSERT_TRUE(WaitUntil([&] { return !std::filesystem::exists(SpoolFile()); }));
  EXPECT_TRUE(TakeQueuedKrnQueries().empty());
}

TEST_F(DeferredSql, AnEmptyFileAtStartIsReportedAndNotReplayed) {
  Spool({});
  TWatchedHandler& h = Start();
  EXPECT_TRUE(LogHas("Файл SQL запросов имеет нулевой размер!"));
  ASSERT_TRUE(h.AddQuery(Insert(1)));
  EXPECT_THAT(RunOrder(1), ElementsAre(1));
  EXPECT_EQ(h.Mode(), 0);
}

TEST_F(DeferredSql, DamagedRecordsArePassedOverAndAFileEndingInDamageIsReported) {
  std::vector<std::string> records{Rec(1), Rec(2), Rec(3), Rec(4), Rec(5)};
  records[1][kSpoolCrcOffset] ^= 0x10;
  std::memcpy(records[3].data() + kSpoolLengthOffset, "\xFF\xFF\xFF\x7F", 4);
  Spool({std::string(1024, '\0')});
  Spool(records);
  Spool({"torn tail"});
  Start();
  EXPECT_THAT(RunOrder(3), ElementsAre(1, 3, 5));
  EXPECT_TRUE(LogHas("Неверный формат файла \"" + SpoolFile() + "\"!", "err"));
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(SpoolFile()); }));
}

TEST_F(DeferredSql, AConnectionLostInABatchLosesNothingAndRunsNothingTwice) {
  fLatch = std::make_unique<TLatch>();
  std::atomic<bool> dropped{false};
  TWatchedHandler& h = Start([&](TDM_44& M, const TSqlQueryRec& Q) {
    fLatch->Hold(M, Q, Insert(1));
    if (Q.QueryTxt == Insert(4) && !dropped.exchange(true)) M.DB1.Close();
  });
  ASSERT_TRUE(h.AddQuery(Insert(1)));
  ASSERT_TRUE(WaitUntil([&] { return fLatch->Held(); }));
  for (int id = 2; id <= 6; ++id) ASSERT_TRUE(h.AddQuery(Insert(id)));
  fLatch->Release();
  EXPECT_THAT(RunOrder(6), ElementsAre(1, 2, 3, 4, 5, 6));
  EXPECT_TRUE(dropped.load());
  ASSERT_TRUE(h.AddQuery(Insert(7)));
  EXPECT_THAT(RunOrder(7), ElementsAre(1, 2, 3, 4, 5, 6, 7));
}

TEST_F(DeferredSql, AProcessKilledBeforeTheReplayCommittedReplaysAtTheNextStart) {
  Spool({Rec(1), Rec(2), Rec(3)});
  std::atomic<bool> killed{false};
  Start([&](TDM_44&, const TSqlQueryRec& Q) {
    if (Q.QueryTxt != Insert(2)) return;
    killed = true;
    throw TKilled{};
  });
  ASSERT_TRUE(WaitUntil([&] { return killed.load(); }));
  fHandler.reset();
  EXPECT_THAT(RunOrder(0), ElementsAre());
  Start();
  EXPECT_THAT(RunOrder(3), ElementsAre(1, 2, 3));
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(SpoolFile()); }));
}

// Records zeroed only once their statements committed: the first three, read and run in
// one batch, while a fourth appended during that batch waits for the next read.
TEST_F(DeferredSql, ReplayedRecordsAreZeroedOnceTheyCommitted) {
  KrnDBLost.store(true);
  TLatch first, fourth;
  TWatchedHandler& h = Start([&](TDM_44& M, const TSqlQueryRec& Q) {
    first.Hold(M, Q, Insert(1));
    fourth.Hold(M, Q, Insert(4));
  });
  for (int id = 1; id <= 3; ++id) ASSERT_TRUE(h.AddQuery(Insert(id)));
  const std::string three = Rec(1) + Rec(2) + Rec(3);
  KrnDBLost.store(false);
  ASSERT_TRUE(WaitUntil([&] { return first.Held(); }));
  EXPECT_EQ(test::ReadFile(SpoolFile()), three);  // read, not yet run
  ASSERT_TRUE(h.AddQuery(Insert(4)));
  first.Release();
  ASSERT_TRUE(WaitUntil([&] { return fourth.Held(); }));
  EXPECT_EQ(Count("select count(*) from events"), 3);
  EXPECT_EQ(test::ReadFile(SpoolFile()), std::string(three.size(), '\0') + Rec(4));
  fourth.Release();
  EXPECT_THAT(RunOrder(4), ElementsAre(1, 2, 3, 4));
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(SpoolFile()); }));
}

TEST_F(DeferredSql, StatementsWaitingAtTheStopRunBeforeTheThreadEnds) {
  TWatchedHandler& h = StartHeldAt(Insert(1));
  ASSERT_TRUE(h.AddQuery(Insert(1)));
  ASSERT_TRUE(WaitUntil([&] { return fLatch->Held(); }));
  for (int id = 2; id <= 300; ++id) ASSERT_TRUE(h.AddQuery(Insert(id)));
  KrnStopping.store(true);
  fLatch->Release();
  fHandler.reset();
  EXPECT_EQ(Count("select count(*) from events"), 300);
  EXPECT_FALSE(std::filesystem::exists(SpoolFile()));
}

TEST_F(DeferredSql, WithoutADatabaseAtTheStopWaitingStatementsGoToTheFileForTheNextStart) {
  fLatch = std::make_unique<TLatch>();
  TWatchedHandler& h = Start([this](TDM_44& M, const TSqlQueryRec& Q) { fLatch->Hold(M, Q, Insert(1)); });
  ASSERT_TRUE(h.AddQuery(Insert(1)));
  ASSERT_TRUE(WaitUntil([&] { return fLatch->Held(); }));
  ASSERT_TRUE(h.AddQuery(Insert(2)));
  ASSERT_TRUE(h.AddQuery(Insert(3)));
  KrnDBLost.store(true);
  KrnStopping.store(true);
  fLatch->Release();
  fHandler.reset();
  const TSpoolScan spooled = ScanSpoolChunk(test::ReadFile(SpoolFile()), true);
  ASSERT_EQ(spooled.Queries.size(), 2u);
  EXPECT_EQ(spooled.Queries[0].QueryTxt, Insert(2));
  KrnDBLost.store(false);
  KrnStopping.store(false);
  Start();
  EXPECT_THAT(RunOrder(3), ElementsAre(1, 2, 3));
}

// A full ring sends what follows to the file; the ring runs first, then the file.
TEST_F(DeferredSql, AFullRingSpoolsTheRestAndEverythingRunsInOrder) {
  const auto numbered = [](int Id) {
    return Format("insert into events(ID,CODE)values(%d,gen_id(EVENTS_GEN,1))", Id);
  };
  TWatchedHandler& h = StartHeldAt(numbered(1));
  ASSERT_TRUE(h.AddQuery(numbered(1)));
  ASSERT_TRUE(WaitUntil([&] { return fLatch->Held(); }));
  const int total = kGTMsgBufferSlots + 20;
  for (int id = 2; id <= total; ++id) ASSERT_TRUE(h.AddQuery(numbered(id)));
  EXPECT_TRUE(h.QueryBufOverflow());
  EXPECT_TRUE(std::filesystem::exists(SpoolFile()));
  EXPECT_TRUE(LogHas(Format("В очереди %d SQL запросов! Начинаем сохранять запросы в файл.", kGTMsgBufferSlots - 1)));
  fLatch->Release();
  std::vector<std::int64_t> expected(total);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(RunOrder(total), expected);
  ASSERT_TRUE(WaitUntil([&] { return h.Mode() == 0; }));
  EXPECT_FALSE(std::filesystem::exists(SpoolFile()));
}

TEST_F(DeferredSql, RenewsItsConnectionAfterTheSetNumberOfStatements) {
  TWatchedHandler& h = Start();
  h.SetCyclicExecQueryCount(100);
  for (int id = 1; id <= 150; ++id) ASSERT_TRUE(h.AddQuery(Insert(id)));
  RunOrder(150);
  EXPECT_TRUE(LogHas("     Total SQLQueryLoopCount  > 100 => make reconnect. Queries in queue - "));
  EXPECT_EQ(CountOf(MainLogText("app"), "Total SQLQueryLoopCount  > 100"), 1);
  EXPECT_TRUE(LogHas("     database CONNECT : True  Queries in queue - "));
  EXPECT_GE(h.MaxExecQueryCount(), 150);
}

TEST_F(DeferredSql, AStatementTooLongForTheSpoolIsRefusedWithALogLine) {
  KrnDBLost.store(true);
  TWatchedHandler& h = Start();
  EXPECT_FALSE(h.AddQuery("insert into events(ID)values(1) /*" + std::string(70000, 'x') + "*/"));
  EXPECT_TRUE(LogHas("Запрос не сохранён в файл: длина записи больше 65536 байтов", "err"));
  EXPECT_FALSE(std::filesystem::exists(SpoolFile()));
}

// The table of the batch size: (current, seconds, taken, ring, mode) -> next.
struct TLoopsCase {
  std::int32_t Current;
  double Seconds;
  std::int32_t Taken;
  std::int32_t Ring;
  std::int32_t Mode;
  std::int32_t Next;
};

TEST(DeferredSqlBatchSize, FollowsDurationAndCount) {
  const TLoopsCase cases[] = {
      {128, 1.0, 128, 500, 0, 256},      {8192, 0.5, 8192, 20000, 0, 16384}, {16384, 0.1, 100, 20000, 0, 16384},
      {512, 3.9, 0, 0, 0, 128},          {512, 1.0, 40, 40, 0, 512},         {512, 1.0, 50, 10, 0, 512},
      {4096, 4.0, 4096, 9000, 2, 16},    {4096, 4.0, 4096, 9000, 6, 128},    {4096, 7.0, 10, 0, 0, 128},
  };
  for (const TLoopsCase& c : cases)
    EXPECT_EQ(NextLoopsToCommit(c.Current, c.Seconds, c.Taken, c.Ring, c.Mode), c.Next)
        << c.Current << " " << c.Seconds << " " << c.Taken << " " << c.Ring << " " << c.Mode;
}

}  // namespace
}  // namespace qardoa::krn
