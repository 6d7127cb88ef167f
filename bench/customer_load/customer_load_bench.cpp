// Rows per second of the start-up card load (xKrnFillInMemCusts3: 100,000 cards with their
// extensions, contracts and addresses) and phone load (xKrnFillInPhones: 120,000 phones)
// into fresh caches, against the Firebird client's object API fetching the same selects
// row by row (BM_Raw*). The ratio of the two is the cost of the load. The resident memory
// after a load is reported as the counter RssMB. Runs on an embedded database made from
// the creation script in a temporary folder, removed at the end.

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/database/firebird_client.h"
#include "framework/database/sql_script_splitter.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/dbmodule/data_module.h"

namespace {

using namespace qardoa;
using namespace qardoa::krn;

constexpr int kCards = 100000;
constexpr int kPhones = 120000;

const char* const kCardSelect =
    "Select c.*, ce.Back, ce.Balkon, ce.BuildingType, ce.CustKeyCase, ce.Floor, ce.Front, ce.Hallcod, "
    "ce.Hardwareowner, ce.Hardwareprice, ce.Id_ATS, ce.Id_Cell, ce.Id_Eltechnick, ce.InDocNum, "
    "ce.InspectionDate, ce.InstallationDate, ce.KTS, ce.Latitude, ce.Longitude, ce.Montag, ce.ObjKeysNum, "
    "ce.ObjOpen, ce.ObjPodezdNum, ce.Officer, ce.Other1, ce.Other2, ce.Other3, ce.Other4, ce.Other5, "
    "ce.Podezd, ce.PodezdCod, ce.PriborType, ce.RadiusGZ, ce.Ramka, ce.Reactions, ce.RequestNum, "
    "ce.RequestRegDate, ce.Rip, ce.Rooms, ce.Shtift, ce.Spi_Name, ce.Support, ce.SupportPauseFinishDate, "
    "ce.SupportPauseStartDate, ce.Torec, ce.Windows, ce.IsSupportPause, d.PauseStartDate, "
    "d.PauseFinishDate From (Anothercust c left outer join Anothercust_ext ce on (ce.id_cust = "
    "c.id_cust)  left outer join Dogovora d on (d.id_dog = c.id_dog))Where((c.ObjId>0)and(c.RangeId>0)) "
    "Order by c.id_cust";
const char* const kPhoneSelect =
    "select id_phone, id_owner, owner_type, phone_type, phone, comment, code, status_notify from phones "
    "order by id_owner, owner_type";

std::string Loop(int Count, const std::string& Insert) {
  return "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(Count) +
         ") DO BEGIN " + Insert + "; I = I + 1; END END";
}

struct TBenchDatabase {
  std::filesystem::path Folder;
  TFbConnectParams Params;

  TBenchDatabase() {
    Folder = std::filesystem::temp_directory_path() / ("qardoa-custload-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    Params.Database = (Folder / "bench.fdb").string();
    Params.UserName = "SYSDBA";
    Params.Password = "masterkey";
    TFbCreateParams create;
    create.DefaultCharacterSet = "WIN1251";
    TFbAttachment::Create(Params, create).Close();
    TFbConnectParams raw = Params;
    raw.CharacterSet = "NONE";
    TFbAttachment att = TFbAttachment::Open(raw);
    std::ifstream in(std::string(QARDOA_SOURCE_DIR_DEFAULT) + "/dbupdate/scripts/ms_3_8_3.sql", std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TSqlScriptSplitter splitter(script);
    TSqlScriptStatement statement;
    while (splitter.Next(statement)) {
      const std::string& text = statement.Text;
      if (text.rfind("SET SQL DIALECT", 0) == 0 || text.rfind("SET NAMES", 0) == 0 || text.rfind("COMMIT", 0) == 0)
        continue;
      att.ExecuteImmediate(text);
    }
    att.ExecuteImmediate(Loop(kCards / 10, "INSERT INTO DOGOVORA (ID_DOG, DOGNUM, STRDOGNUM, CONTRACTISACTIVE) "
                                           "VALUES (:I, :I, 'D-' || :I, 1)"));
    att.ExecuteImmediate(Loop(kCards, "INSERT INTO ANOTHERCUST (ID_CUST, OBJID, RANGEID, CUSTNUM, ZONENUM, CUSTNAME, "
                                      "ID_DOG, CUSTTZID, DELTATIME) VALUES (:I, :I, 1, :I, -1, 'Card ' || :I, "
                                      "MOD(:I, 10000) + 1, 0, 0)"));
    att.ExecuteImmediate(Loop(kCards, "INSERT INTO ANOTHERCUST_EXT (ID_CUST, OTHER1, LATITUDE, HALLCOD) VALUES "
                                      "(:I, 'other ' || :I, :I, '12')"));
    att.ExecuteImmediate(Loop(kCards, "INSERT INTO ADDRESSES (ID_ADDRESS, ID_OWNER, OWNER_TYPE, ADDRESS_TYPE, "
                                      "HOUSE_NUM, FLAT_NUM) VALUES (:I, :I, 1, 5, '1', '2')"));
    att.ExecuteImmediate(Loop(kPhones, "INSERT INTO PHONES (ID_PHONE, ID_OWNER, OWNER_TYPE, PHONE_TYPE, PHONE, "
                                       "COMMENT, CODE, STATUS_NOTIFY) VALUES (:I, MOD(:I, 100000) + 1, 1, 10, "
                                       "'+7900' || :I, 'comment', 3, 1)"));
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

double ResidentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

std::unique_ptr<TDM_44> BenchModule() {
  const TFbConnectParams& p = Database().Params;
  auto dm = TDM_44::Create(nullptr, p.Database, p.UserName, p.Password, "bench");
  dm->thrname = "bench";
  return dm;
}

void BM_ModuleCardLoad(benchmark::State& State) {
  auto dm = BenchModule();
  for (auto _ : State) {
    State.PauseTiming();
    DoneKrnCustsCache();
    InitKrnCustsCache(kCards + 1000);
    State.ResumeTiming();
    dm->xKrnFillInMemCusts3("bench");
  }
  if (kcusts.load() == nullptr || kcusts.load()->Get_CustById(kCards) == nullptr) State.SkipWithError("cards missing");
  State.counters["RssMB"] = ResidentMB();
  State.SetItemsProcessed(State.iterations() * kCards);
  DoneKrnCustsCache();
}
BENCHMARK(BM_ModuleCardLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ModulePhoneLoad(benchmark::State& State) {
  auto dm = BenchModule();
  for (auto _ : State) {
    State.PauseTiming();
    DisposeKrnPhonesCache();
    InitKrnPhonesCache(kPhones);
    State.ResumeTiming();
    dm->xKrnFillInPhones("bench");
  }
  if (krnPhonesCache.load() == nullptr || krnPhonesCache.load()->Count() != kPhones) State.SkipWithError("phones missing");
  State.counters["RssMB"] = ResidentMB();
  State.SetItemsProcessed(State.iterations() * kPhones);
  DisposeKrnPhonesCache();
}
BENCHMARK(BM_ModulePhoneLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Every row of Sql fetched through the object API into one message buffer.
std::int64_t RawFetch(const std::string& Sql) {
  Firebird::IMaster* master = Firebird::fb_get_master_interface();
  Firebird::ThrowStatusWrapper status(master->getStatus());
  Firebird::IUtil* util = master->getUtilInterface();
  Firebird::IXpbBuilder* dpb = util->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(&status, isc_dpb_user_name, Database().Params.UserName.c_str());
  dpb->insertString(&status, isc_dpb_password, Database().Params.Password.c_str());
  Firebird::IProvider* provider = master->getDispatcher();
  Firebird::IAttachment* att = provider->attachDatabase(&status, Database().Params.Database.c_str(),
                                                        dpb->getBufferLength(&status), dpb->getBuffer(&status));
  dpb->dispose();
  Firebird::ITransaction* tra = att->startTransaction(&status, 0, nullptr);
  Firebird::IStatement* statement = att->prepare(&status, tra, 0, Sql.c_str(), 3,
                                                 Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* meta = statement->getOutputMetadata(&status);
  std::vector<unsigned char> buffer(meta->getMessageLength(&status));
  Firebird::IResultSet* rows = statement->openCursor(&status, tra, nullptr, nullptr, meta, 0);
  std::int64_t count = 0;
  while (rows->fetchNext(&status, buffer.data()) == Firebird::IStatus::RESULT_OK) ++count;
  rows->close(&status);
  meta->release();
  statement->free(&status);
  tra->commit(&status);
  att->detach(&status);
  provider->release();
  status.dispose();
  return count;
}

void BM_RawCardFetch(benchmark::State& State) {
  Database();
  for (auto _ : State) {
    if (RawFetch(kCardSelect) != kCards) State.SkipWithError("rows missing");
    RawFetch("select * from addresses order by ID_ADDRESS");
    RawFetch("Select Id_Dog, DogNum, CustStartDate, CustRestartDate, CustExpirationDate, ContractIsActive, "
             "ContractIsPaused, PauseStartDate, PauseFinishDate, LitDogNum, IsJuridicalPerson, StrDogNum From "
             "Dogovora Order By Id_Dog");
  }
  State.SetItemsProcessed(State.iterations() * kCards);
}
BENCHMARK(BM_RawCardFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RawPhoneFetch(benchmark::State& State) {
  Database();
  for (auto _ : State) {
    if (RawFetch(kPhoneSelect) != kPhones) State.SkipWithError("rows missing");
  }
  State.SetItemsProcessed(State.iterations() * kPhones);
}
BENCHMARK(BM_RawPhoneFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
