// Rows per second of the start-up object load (xKrnFillInMemObjects3) into a fresh object
// cache, on an embedded database made from the creation script and filled with 100,000
// objects in a realistic mix: per ten objects one panel (157/5) with its property document
// and states, eight loops of it (two of subtype 4 with a document, six plain ones) and one
// camera (178/102) with its document, every hundredth of those a vehicle (169/4) under a
// serial unit (168/1) instead, which also reads its last position. BM_RawObjectFetch runs
// the same select on the Firebird client's object API, reading every document blob, in the
// same run; the ratio of the two is the cost of the load above the database. The resident
// memory after a load is the counter RssMB.

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/median_reporter.h"
#include "bench/common/schema_database.h"
#include "framework/database/firebird_client.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/objcache/obj_cache.h"

namespace {

using namespace qardoa;
using namespace qardoa::krn;

constexpr int kObjects = 100000;
// Ids of the generated objects; below them the creation script's own rows, the server node
// (100) and the serial unit of the vehicles (101).
constexpr int kFirstId = 1000;
constexpr int kLastId = kFirstId + kObjects - 1;
// Every row of the select: the generated objects and the ones made before them.
std::int64_t TotalRows = 0;

const char* const kObjectSelect =
    "select objects.*, objects_states.*, objects_properties.data from (objects left outer join "
    "objects_properties on (objects_properties.id = objects.id)) left outer join objects_states on "
    "(objects_states.id = objects.id) order by objects.id";

const char* const kPanelDoc =
    "<ID>' || :I || '</ID><MAC>00:11:22:33:44:55</MAC><IMEI>356938035643809</IMEI><PHONE>+7916' || :I || "
    "'</PHONE><PASSWORD>1234</PASSWORD><GUARD_MODE>1</GUARD_MODE><TIMEFAILTOALARM>60</TIMEFAILTOALARM>"
    "<WAITTIMEFAILTOALARM>45</WAITTIMEFAILTOALARM><RIGHTS>3</RIGHTS><SERIALNUM>' || :I || '</SERIALNUM>"
    "<VERSION>4.12</VERSION>";
const char* const kLoopDoc = "<SECTION>3</SECTION><SEND_ALARM_112>1</SEND_ALARM_112><TEMPERATURE_MAX>12.5</TEMPERATURE_MAX>";
const char* const kCameraDoc =
    "<IPADDRESS>10.0.0.7</IPADDRESS><PORT>554</PORT><VIDEO_STREAM>[ip]:[port]/live</VIDEO_STREAM>"
    "<USER_NAME>admin</USER_NAME><USER_PASSWORD>pw</USER_PASSWORD><SHOWWITHALARM>1</SHOWWITHALARM>";
const char* const kVehicleDoc =
    "<ID>' || :I || '</ID><CARID>car' || :I || '</CARID><CALLGRP>A-12</CALLGRP><CARMODEL>Van</CARMODEL>"
    "<MAX_SPEED>90</MAX_SPEED><PROTOCOL>12</PROTOCOL><TIMEOUT>60</TIMEOUT><NP_PERIOD>30</NP_PERIOD>"
    "<PHONE>+7903' || :I || '</PHONE>";

std::string Loop(int From, int To, const std::string& Body) {
  return "EXECUTE BLOCK AS DECLARE I INTEGER = " + std::to_string(From) + "; BEGIN WHILE (I <= " +
         std::to_string(To) + ") DO BEGIN " + Body + " I = I + 1; END END";
}

void Fill(TFbAttachment& Att) {
  Att.ExecuteImmediate(
      "INSERT INTO OBJECTS (ID, PARID, NCNTYPE, NUMBER, NCN, ISACTIVE, LABEL) VALUES (100, -1, 152, 0, 1, 1, 'Server')");
  Att.ExecuteImmediate(
      "INSERT INTO OBJECTS (ID, PARID, NCNTYPE, NUMBER, NCN, ISACTIVE, LABEL) VALUES (101, 100, 168, 1, 2, 1, 'Serial')");
  Att.ExecuteImmediate(Loop(
      kFirstId, kLastId,
      "INSERT INTO OBJECTS (ID, PARID, NCNTYPE, NUMBER, NCN, ISACTIVE, LABEL, CUST_ID, ZONE_ID) VALUES (:I, " +
          std::string("IIF(MOD(:I, 10) = 1, 100, IIF(MOD(:I, 10) = 0, IIF(MOD(:I, 100) = 0, 101, 100), :I - MOD(:I, 10) + 1)), ") +
          "IIF(MOD(:I, 10) = 1, 157, IIF(MOD(:I, 10) = 0, IIF(MOD(:I, 100) = 0, 169, 178), 162)), "
          "IIF(MOD(:I, 10) = 1, 5, IIF(MOD(:I, 10) = 0, IIF(MOD(:I, 100) = 0, 4, 102), IIF(MOD(:I, 10) < 4, 4, 1))), "
          "MOD(:I, 10), 1, 'Object ' || :I, :I / 10, -1);"));
  Att.ExecuteImmediate(Loop(kFirstId, kLastId,
                            "IF (MOD(:I, 10) <> 0) THEN INSERT INTO OBJECTS_STATES (ID, STATE, STATE_EX, STATE_HW) "
                            "VALUES (:I, 2, 0, 0);"));
  Att.ExecuteImmediate(Loop(
      kFirstId, kLastId,
      std::string("INSERT INTO OBJECTS_PROPERTIES (ID, DATA) SELECT :I, ") +
          "IIF(MOD(:I, 10) = 1, '" + kPanelDoc + "', IIF(MOD(:I, 10) = 0, IIF(MOD(:I, 100) = 0, '" + kVehicleDoc +
          "', '" + kCameraDoc + "'), '" + kLoopDoc + "')) FROM RDB$DATABASE WHERE MOD(:I, 10) IN (0, 1, 2, 3);"));
  Att.ExecuteImmediate(Loop(kFirstId / 100, kLastId / 100,
                            "INSERT INTO GPSDATA (ID, CARID, DATE_TIME, LATITUDE, LONGITUDE, METRIC_SYSTEM) VALUES "
                            "(:I, 'car' || (:I * 100), CURRENT_TIMESTAMP, 55750000, 37620000, 'M');"));
}

bench::SchemaDatabase& Database() {
  static bench::SchemaDatabase database("object-load", QARDOA_SCHEMA_SCRIPT);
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

void BM_ModuleObjectLoad(benchmark::State& State) {
  const TFbConnectParams& p = Database().Params;
  auto dm = TDM_44::Create(nullptr, p.Database, p.UserName, p.Password, "bench");
  dm->thrname = "bench";
  for (auto _ : State) {
    State.PauseTiming();
    DoneKrnCache();
    InitKrnCache(kObjects + 1000);
    State.ResumeTiming();
    dm->xKrnFillInMemObjects3("bench");
  }
  if (kc.load() == nullptr || kc.load()->Get_ObjectById(kLastId, "bench") == nullptr)
    State.SkipWithError("objects missing");
  State.counters["RssMB"] = ResidentMB();
  State.SetItemsProcessed(State.iterations() * TotalRows);
  DoneKrnCache();
}

// Every row of the select fetched through the object API, with every document blob read.
std::int64_t RawObjectFetch() {
  Firebird::IMaster* master = Firebird::fb_get_master_interface();
  Firebird::ThrowStatusWrapper status(master->getStatus());
  Firebird::CheckStatusWrapper attachStatus(master->getStatus());
  Firebird::IAttachment* att = bench::RawAttach(master, attachStatus, Database().Params);
  Firebird::ITransaction* tra = att->startTransaction(&status, 0, nullptr);
  Firebird::IStatement* statement =
      att->prepare(&status, tra, 0, kObjectSelect, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Firebird::IMessageMetadata* meta = statement->getOutputMetadata(&status);
  const unsigned columns = meta->getCount(&status);
  const unsigned dataColumn = columns - 1;  // objects_properties.data
  const unsigned dataOffset = meta->getOffset(&status, dataColumn);
  const unsigned dataNull = meta->getNullOffset(&status, dataColumn);
  std::vector<unsigned char> buffer(meta->getMessageLength(&status));
  Firebird::IResultSet* rows = statement->openCursor(&status, tra, nullptr, nullptr, meta, 0);
  std::int64_t count = 0;
  std::string text;
  char segment[4096];
  while (rows->fetchNext(&status, buffer.data()) == Firebird::IStatus::RESULT_OK) {
    ++count;
    if (*reinterpret_cast<short*>(&buffer[dataNull]) != 0) continue;
    ISC_QUAD blobId;
    std::memcpy(&blobId, &buffer[dataOffset], sizeof blobId);
    Firebird::IBlob* blob = att->openBlob(&status, tra, &blobId, 0, nullptr);
    text.clear();
    unsigned got = 0;
    for (;;) {
      const int result = blob->getSegment(&status, sizeof segment, segment, &got);
      if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT) break;
      text.append(segment, got);
    }
    blob->close(&status);
    benchmark::DoNotOptimize(text.data());
  }
  rows->close(&status);
  meta->release();
  statement->free(&status);
  tra->commit(&status);
  att->detach(&status);
  status.dispose();
  attachStatus.dispose();
  return count;
}

void BM_RawObjectFetch(benchmark::State& State) {
  Database();
  for (auto _ : State) {
    if (RawObjectFetch() != TotalRows) State.SkipWithError("rows missing");
  }
  State.SetItemsProcessed(State.iterations() * TotalRows);
}

void PrintRatio(bench::MedianReporter::Medians& Medians) {
  std::printf("; %lld objects\n", static_cast<long long>(TotalRows));
  const double mine = Medians["BM_ModuleObjectLoaditems_per_second"];
  const double raw = Medians["BM_RawObjectFetchitems_per_second"];
  if (mine > 0 && raw > 0)
    std::printf("xKrnFillInMemObjects3 / raw fetch of the same select (medians): %.0f / %.0f rows per s = %.3f\n",
                mine, raw, mine / raw);
  std::printf("resident memory after the load: %.1f MB\n", Medians["BM_ModuleObjectLoadRssMB"]);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    TFbConnectParams raw = Database().Params;
    TFbAttachment att = TFbAttachment::Open(raw);
    Fill(att);
    TFbTransaction tra = att.StartTransaction();
    TotalRows = tra.Open("select count(*) from objects").Field(0).AsInt64();
    tra.Commit();
    att.Close();
  }
  benchmark::RegisterBenchmark("BM_ModuleObjectLoad", BM_ModuleObjectLoad)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(3);
  benchmark::RegisterBenchmark("BM_RawObjectFetch", BM_RawObjectFetch)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(3);
  bench::MedianReporter reporter({"items_per_second", "RssMB"}, PrintRatio);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
