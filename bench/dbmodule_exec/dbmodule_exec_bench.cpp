// Rows per second of the event row insert through the kernel data module (one row per
// transaction with xExecWritingQuery, 100 per transaction with Exec_SQL on X2) and
// generator values per second with xGetNextGenValue. The BM_Raw* cases do the same work
// straight on the Firebird client's object API (one attachment, a transaction per batch,
// execute without a prepared statement kept); the ratio of the two is the module's cost.
// Runs on an embedded database in a temporary folder, made at start and removed at the end.

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/base/format.h"
#include "framework/database/firebird_client.h"
#include "kernel/dbmodule/data_module.h"

namespace {

using namespace qardoa;
using namespace qardoa::krn;

struct TBenchDatabase {
  std::filesystem::path Folder;
  TFbConnectParams Params;

  TBenchDatabase() {
    Folder = std::filesystem::temp_directory_path() /
             ("qardoa-dbmodule-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    Params.Database = (Folder / "bench.fdb").string();
    Params.UserName = "SYSDBA";
    Params.Password = "masterkey";
    TFbAttachment att = TFbAttachment::Create(Params);
    att.ExecuteImmediate(
        "CREATE TABLE EVENTS (ID BIGINT NOT NULL, DATE_TIME TIMESTAMP, EV_CLASS INTEGER, "
        "CODE INTEGER, OBJ_ID INTEGER, USER_ID INTEGER, MSG_ID INTEGER, ADD_INFO VARCHAR(1024), "
        "CARDID INTEGER, XO_ID INTEGER, CONSTRAINT PK_EVENTS PRIMARY KEY (ID))");
    att.ExecuteImmediate("CREATE GENERATOR EVENTS_GEN");
    att.Close();
  }
  ~TBenchDatabase() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }
};

TBenchDatabase& Database() {
  static TBenchDatabase database;
  return database;
}

const std::string kEventInsert =
    "insert into events(ID,DATE_TIME,EV_CLASS,CODE,OBJ_ID,USER_ID,MSG_ID,ADD_INFO,CARDID,XO_ID)"
    "values(NEXT VALUE FOR EVENTS_GEN,'2026.03.05 14:07:09:123',1064960,256,1,1,0,'',-1,-1 )";
const std::string kNextEventId = "SELECT GEN_ID(EVENTS_GEN, 1) FROM RDB$DATABASE";

std::unique_ptr<TDM_44> BenchModule() {
  const TFbConnectParams& p = Database().Params;
  auto dm = TDM_44::Create(nullptr, p.Database, p.UserName, p.Password, "bench");
  dm->thrname = "bench";
  return dm;
}

void BM_ModuleInsertOnePerTransaction(benchmark::State& State) {
  auto dm = BenchModule();
  for (auto _ : State)
    if (!dm->xExecWritingQuery(kEventInsert)) State.SkipWithError("insert failed");
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ModuleInsertOnePerTransaction)->UseRealTime();

// The client's object API without the framework: attach, run, commit.
class TRawClient {
 public:
  TRawClient() : fMaster(Firebird::fb_get_master_interface()), fStatus(fMaster->getStatus()) {
    Firebird::IUtil* util = fMaster->getUtilInterface();
    Firebird::IXpbBuilder* dpb =
        util->getXpbBuilder(&fStatus, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&fStatus, isc_dpb_user_name, Database().Params.UserName.c_str());
    dpb->insertString(&fStatus, isc_dpb_password, Database().Params.Password.c_str());
    Firebird::IProvider* provider = fMaster->getDispatcher();
    fAtt = provider->attachDatabase(&fStatus, Database().Params.Database.c_str(),
                                    dpb->getBufferLength(&fStatus), dpb->getBuffer(&fStatus));
    dpb->dispose();
    provider->release();
  }
  ~TRawClient() {
    fAtt->detach(&fStatus);
    fStatus.dispose();
  }
  Firebird::ITransaction* Start() { return fAtt->startTransaction(&fStatus, 0, nullptr); }
  void Exec(Firebird::ITransaction* Tra, const std::string& Sql) {
    fAtt->execute(&fStatus, Tra, 0, Sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
  }
  std::int64_t NextValue(Firebird::ITransaction* Tra, const std::string& Sql) {
    struct {
      ISC_INT64 Value;
      short Null;
    } row{};
    Firebird::IMessageMetadata* meta = nullptr;
    Firebird::IStatement* statement =
        fAtt->prepare(&fStatus, Tra, 0, Sql.c_str(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    meta = statement->getOutputMetadata(&fStatus);
    Firebird::IResultSet* rows = statement->openCursor(&fStatus, Tra, nullptr, nullptr, meta, 0);
    unsigned char buffer[64] = {};
    rows->fetchNext(&fStatus, buffer);
    std::memcpy(&row.Value, buffer + meta->getOffset(&fStatus, 0), sizeof row.Value);
    rows->close(&fStatus);
    meta->release();
    statement->free(&fStatus);
    return row.Value;
  }
  void Commit(Firebird::ITransaction* Tra) { Tra->commit(&fStatus); }
  bool Failed() const { return (fStatus.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }

 private:
  Firebird::IMaster* fMaster;
  Firebird::CheckStatusWrapper fStatus;
  Firebird::IAttachment* fAtt = nullptr;
};

void BM_RawInsertOnePerTransaction(benchmark::State& State) {
  TRawClient raw;
  for (auto _ : State) {
    Firebird::ITransaction* tra = raw.Start();
    raw.Exec(tra, kEventInsert);
    raw.Commit(tra);
  }
  if (raw.Failed()) State.SkipWithError("client error");
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_RawInsertOnePerTransaction)->UseRealTime();

void BM_ModuleInsertHundredPerTransaction(benchmark::State& State) {
  auto dm = BenchModule();
  for (auto _ : State) {
    dm->StartTransaction(dm->X2);
    for (int i = 0; i < 100; ++i) dm->Exec_SQL(dm->X2, kEventInsert, false);
    dm->CommitTransaction(dm->X2);
  }
  State.SetItemsProcessed(State.iterations() * 100);
}
BENCHMARK(BM_ModuleInsertHundredPerTransaction)->UseRealTime();

void BM_RawInsertHundredPerTransaction(benchmark::State& State) {
  TRawClient raw;
  for (auto _ : State) {
    Firebird::ITransaction* tra = raw.Start();
    for (int i = 0; i < 100; ++i) raw.Exec(tra, kEventInsert);
    raw.Commit(tra);
  }
  if (raw.Failed()) State.SkipWithError("client error");
  State.SetItemsProcessed(State.iterations() * 100);
}
BENCHMARK(BM_RawInsertHundredPerTransaction)->UseRealTime();

void BM_ModuleNextGenValue(benchmark::State& State) {
  auto dm = BenchModule();
  for (auto _ : State) benchmark::DoNotOptimize(dm->xGetNextGenValue(kNextEventId));
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ModuleNextGenValue)->UseRealTime();

void BM_RawNextGenValue(benchmark::State& State) {
  TRawClient raw;
  for (auto _ : State) {
    Firebird::ITransaction* tra = raw.Start();
    benchmark::DoNotOptimize(raw.NextValue(tra, kNextEventId));
    raw.Commit(tra);
  }
  if (raw.Failed()) State.SkipWithError("client error");
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_RawNextGenValue)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
