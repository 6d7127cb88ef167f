// The pass decision: Get_ResByIdZoneAndXOR_PIN (the sanction of a zone that a presented code
// opens, checked against the keys' current PINs) and Get_KeyByPIN2 (a copy of the key of a
// code), with 35,000 keys and 80,000 sanctions, on one and eight threads. BM_Baseline* do
// the same searches in plain sorted arrays under std::shared_mutex. Then the load of 50,000
// key holders, 35,000 keys and 80,000 sanctions (xKrnFillInMemPersonsAndKeys into fresh
// caches, resident memory as RssMB) against the raw client fetching the same three selects
// (BM_RawFetch). The ratios are the cost of the caches' locks, checks and copies. Runs on
// an embedded database made from the creation script in a temporary folder.
#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <vector>

#include "bench/common/schema_database.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/custcache/person_keys_cache.h"
#include "kernel/custcache/zone_key_cache.h"
#include "kernel/dbmodule/data_module.h"

namespace {

using namespace qardoa;
using namespace qardoa::krn;

constexpr std::int32_t kHolders = 50000;
constexpr std::int32_t kKeys = 35000;
constexpr std::int32_t kSanctions = 80000;
constexpr std::int32_t kPerZone = 40;
constexpr std::size_t kProbes = 4096;

std::int64_t PinOf(std::int32_t Key) { return 100000000LL + static_cast<std::int64_t>(Key) * 7919; }
// Sanction i (from 0): 40 per zone, every tenth a pair.
std::tuple<std::int32_t, std::int32_t, std::int32_t> SanctionOf(std::int32_t I) {
  const std::int32_t key = 1 + I % kKeys;
  const std::int32_t key2 = I % 10 == 0 ? 1 + (I * 7 + 3) % kKeys : 0;
  return {1 + I / kPerZone, key, key2 == key ? 0 : key2};
}

double ResidentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

struct TDecisionProbe {
  std::int32_t Zone;
  std::int64_t Code;
  std::int64_t Pin;
};

// The caches filled in memory, and the same data in plain sorted arrays.
struct TBenchCaches {
  std::vector<TDecisionProbe> Probes;
  std::vector<TKrnZoneXoKeyRec> SortedSanctions;  // zone order
  std::vector<std::pair<std::int64_t, TKrnPersonKey>> SortedPins;
  std::shared_mutex BaselineLock;

  TBenchCaches() {
    InitKrnPersonsKeysCache(kKeys);
    InitKrnZoneXoKeyCache(kSanctions);
    for (std::int32_t k = 1; k <= kKeys; ++k) {
      TKrnPersonKey key;
      key.Id_Key = k;
      key.Id_Person = 1 + k % kHolders;
      key.PIN = PinOf(k);
      krnPersonsKeysCache.load()->AddKey(key);
      SortedPins.emplace_back(key.PIN, key);
    }
    for (std::int32_t i = 0; i < kSanctions; ++i) {
      const auto [zone, key, key2] = SanctionOf(i);
      const std::int64_t pin2 = key2 == 0 ? 0 : PinOf(key2);
      const TKrnZoneXoKeyRec rec{zone, key, key2, PinOf(key), pin2, PinOf(key) ^ pin2};
      krnZoneXoKeyCache.load()->AddZoneXoKey(rec);
      SortedSanctions.push_back(rec);
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> pick(0, kSanctions - 1);
    for (std::size_t i = 0; i < kProbes; ++i) {
      const TKrnZoneXoKeyRec& s = SortedSanctions[static_cast<std::size_t>(pick(random))];
      Probes.push_back(TDecisionProbe{s.Id_Zone, s.XOR_PIN, s.Key1_PIN});
    }
  }
};

TBenchCaches& Caches() {
  static TBenchCaches caches;
  return caches;
}

void BM_GetResByIdZoneAndXOR_PIN(benchmark::State& State) {
  TBenchCaches& c = Caches();
  TkrnZoneXoKeyCache& zones = *krnZoneXoKeyCache.load();
  std::size_t i = static_cast<std::size_t>(State.thread_index()) * 101;
  for (auto _ : State) {
    const TDecisionProbe& p = c.Probes[i++ % kProbes];
    std::int32_t k1 = 0;
    std::int32_t k2 = 0;
    if (zones.Get_ResByIdZoneAndXOR_PIN(p.Zone, p.Code, k1, k2) != 1) State.SkipWithError("refused");
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_GetResByIdZoneAndXOR_PIN)->Threads(1)->Threads(8)->UseRealTime();

void BM_BaselineSanctionsUnderSharedMutex(benchmark::State& State) {
  TBenchCaches& c = Caches();
  std::size_t i = static_cast<std::size_t>(State.thread_index()) * 101;
  for (auto _ : State) {
    const TDecisionProbe& p = c.Probes[i++ % kProbes];
    const std::shared_lock lock(c.BaselineLock);
    auto at = std::lower_bound(c.SortedSanctions.begin(), c.SortedSanctions.end(), p.Zone,
                               [](const TKrnZoneXoKeyRec& S, std::int32_t Zone) { return S.Id_Zone < Zone; });
    while (at != c.SortedSanctions.end() && at->Id_Zone == p.Zone && at->XOR_PIN != p.Code) ++at;
    benchmark::DoNotOptimize(at);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_BaselineSanctionsUnderSharedMutex)->Threads(1)->Threads(8)->UseRealTime();

void BM_GetKeyByPIN2(benchmark::State& State) {
  TBenchCaches& c = Caches();
  TkrnPersonsKeysCache& keys = *krnPersonsKeysCache.load();
  std::size_t i = static_cast<std::size_t>(State.thread_index()) * 101;
  for (auto _ : State) {
    TKrnPersonKey copy;
    if (!keys.Get_KeyByPIN2(c.Probes[i++ % kProbes].Pin, copy)) State.SkipWithError("missing");
    benchmark::DoNotOptimize(copy);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_GetKeyByPIN2)->Threads(1)->Threads(8)->UseRealTime();

void BM_BaselinePinsUnderSharedMutex(benchmark::State& State) {
  TBenchCaches& c = Caches();
  std::size_t i = static_cast<std::size_t>(State.thread_index()) * 101;
  for (auto _ : State) {
    const std::int64_t pin = c.Probes[i++ % kProbes].Pin;
    TKrnPersonKey copy;
    {
      const std::shared_lock lock(c.BaselineLock);
      const auto at = std::lower_bound(c.SortedPins.begin(), c.SortedPins.end(), pin,
                                       [](const auto& E, std::int64_t Pin) { return E.first < Pin; });
      if (at != c.SortedPins.end() && at->first == pin) copy = at->second;
    }
    benchmark::DoNotOptimize(copy);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_BaselinePinsUnderSharedMutex)->Threads(1)->Threads(8)->UseRealTime();

const char* const kHolderSelect =
    "select ID_XO,TABNUM,NAME,PATRONYMIC,SURNAME,GENDER,DEPARTMENT,JOB,GROUPID,FOTO_ID,WORKPLACE from xo order by id_xo";
const char* const kKeySelect =
    "select xo_keys.*, keys_passes.id_az, keys_passes.id_reader, keys_passes.DateTime from xo_keys Left outer join "
    "keys_passes ON xo_keys.id_key=keys_passes.id_key order by xo_keys.id_key";
const char* const kSanctionSelect =
    "select id_zone, id_key, id_key2 from zone_xo_key where rights = 1 order by id_zone, id_key, id_key2 ";

std::string Loop(std::int32_t Count, const std::string& Insert) {
  return "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(Count) + ") DO BEGIN " +
         Insert + "; I = I + 1; END END";
}

bool FillDatabase(const bench::SchemaDatabase& Database) {
  TFbAttachment att = TFbAttachment::Open(Database.Params);
  att.ExecuteImmediate(Loop(kHolders, "INSERT INTO XO (ID_XO, TABNUM, NAME, PATRONYMIC, SURNAME, GENDER, DEPARTMENT, "
                                      "JOB, GROUPID, FOTO_ID, WORKPLACE) VALUES (:I + 1, :I, 'Name', 'Patronymic', "
                                      "'Surname ' || :I, 1, 2, 3, 4, 5, 'Workplace')"));
  att.ExecuteImmediate(Loop(kKeys, "INSERT INTO XO_KEYS (ID_KEY, ID_XO, OWNER_TYPE, XO_KEY, KEY_TYPE, "
                                   "IS_EMERGENCY_KEY, ID_LEVEL, ISACTIVE, PASS_TYPE, ANTIPASSBACK) VALUES (:I + 1, "
                                   "MOD(:I + 1, 50000) + 1, 1, 100000000 + (:I + 1) * 7919, 1, 0, 3, 1, 1, 0)"));
  att.ExecuteImmediate(Loop(kKeys / 2, "INSERT INTO KEYS_PASSES (ID_KEY, ID_AZ, ID_READER, DATETIME) VALUES "
                                       "(:I * 2 + 1, 5, 6, CURRENT_TIMESTAMP)"));
  att.ExecuteImmediate(Loop(kSanctions, "INSERT INTO ZONE_XO_KEY (ID_ZONE, ID_KEY, ID_KEY2, RIGHTS) VALUES "
                                        "(1 + :I / 40, 1 + MOD(:I, 35000), IIF(MOD(:I, 10) = 0, 1 + MOD(:I * 7 + 3, "
                                        "35000), 0), 1)"));
  att.Close();
  return true;
}

bench::SchemaDatabase& Database() {
  static bench::SchemaDatabase database("pass-decision", QARDOA_SOURCE_DIR_DEFAULT "/dbupdate/scripts/ms_3_8_3.sql");
  static const bool filled = FillDatabase(database);
  (void)filled;
  return database;
}

void BM_ModulePersonsAndKeysLoad(benchmark::State& State) {
  const TFbConnectParams& p = Database().Params;
  auto dm = TDM_44::Create(nullptr, p.Database, p.UserName, p.Password, "bench");
  dm->thrname = "bench";
  double rss = 0;
  for (auto _ : State) {
    State.PauseTiming();
    DisposeKrnPersonsKeysCache();
    DisposeKrnZoneXoKeyCache();
    DisposeKrnPersonsCache();
    InitKrnPersonsCache(kHolders);
    InitKrnZoneXoKeyCache(kSanctions);
    InitKrnPersonsKeysCache(kKeys);
    State.ResumeTiming();
    if (!dm->xKrnFillInMemPersonsAndKeys("bench")) State.SkipWithError("load failed");
    State.PauseTiming();
    rss = ResidentMB();
    State.ResumeTiming();
  }
  if (krnZoneXoKeyCache.load()->Count() != kSanctions || krnPersonsKeysCache.load()->Count() != kKeys) {
    State.SkipWithError("rows missing");
  }
  State.counters["RssMB"] = rss;
  State.SetItemsProcessed(State.iterations() * (kHolders + kKeys + kSanctions));
}
BENCHMARK(BM_ModulePersonsAndKeysLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Every row of Sql fetched through the object API into one message buffer.
std::int64_t RawFetch(Firebird::IAttachment* Att, Firebird::ITransaction* Tra, Firebird::ThrowStatusWrapper& Status,
                      const char* Sql) {
  Firebird::IStatement* statement = Att->prepare(&Status, Tra, 0, Sql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* meta = statement->getOutputMetadata(&Status);
  std::vector<unsigned char> buffer(meta->getMessageLength(&Status));
  Firebird::IResultSet* rows = statement->openCursor(&Status, Tra, nullptr, nullptr, meta, 0);
  std::int64_t count = 0;
  while (rows->fetchNext(&Status, buffer.data()) == Firebird::IStatus::RESULT_OK) ++count;
  rows->close(&Status);
  meta->release();
  statement->free(&Status);
  return count;
}

void BM_RawFetch(benchmark::State& State) {
  Database();
  Firebird::IMaster* master = Firebird::fb_get_master_interface();
  Firebird::ThrowStatusWrapper status(master->getStatus());
  Firebird::CheckStatusWrapper check(master->getStatus());
  Firebird::IAttachment* att = bench::RawAttach(master, check, Database().Params);
  for (auto _ : State) {
    Firebird::ITransaction* tra = att->startTransaction(&status, 0, nullptr);
    std::int64_t rows = RawFetch(att, tra, status, kHolderSelect);
    rows += RawFetch(att, tra, status, kKeySelect);
    rows += RawFetch(att, tra, status, kSanctionSelect);
    tra->commit(&status);
    if (rows != kHolders + kKeys + kSanctions) State.SkipWithError("rows missing");
  }
  att->detach(&status);
  check.dispose();
  status.dispose();
  State.SetItemsProcessed(State.iterations() * (kHolders + kKeys + kSanctions));
}
BENCHMARK(BM_RawFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
