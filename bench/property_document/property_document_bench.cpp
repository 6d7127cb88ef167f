// Documents per second of xGetObjectExtInfo over a mix of typical documents (a type-157
// panel, a type-162 loop, a type-169 vehicle and a type-178 subtype-102 camera), with the
// allocations per document, against the baseline of looking up every element of the same
// documents once with GetValueFromXML and no rules, stages or side tables.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/property_document.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"

namespace {

std::atomic<std::uint64_t> Allocations{0};

}  // namespace

// Counts every allocation; kept out of line so the compiler pairs each free with the
// replaced operator new rather than with a malloc it cannot see.
[[gnu::noinline]] void* operator new(std::size_t Size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(Size == 0 ? 1 : Size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* P) noexcept { std::free(P); }
[[gnu::noinline]] void operator delete(void* P, std::size_t) noexcept { std::free(P); }

namespace {

using namespace qardoa::krn;

struct TBenchDoc {
  std::int32_t Type;
  std::int16_t Subtype;
  std::string Doc;
  std::vector<std::string> Names;  // every element name, for the baseline
};

std::vector<std::string> ElementNames(const std::string& Doc) {
  std::vector<std::string> names;
  for (std::size_t at = Doc.find('<'); at != std::string::npos; at = Doc.find('<', at + 1)) {
    if (Doc[at + 1] == '/') continue;
    const std::size_t end = Doc.find('>', at);
    if (end == std::string::npos) break;
    names.push_back(Doc.substr(at + 1, end - at - 1));
  }
  return names;
}

std::vector<TBenchDoc> Documents() {
  std::vector<TBenchDoc> docs = {
      {157, 100,
       "<ID>1201</ID><MAC>00:11:22:33:44:55</MAC><IMEI>356938035643809</IMEI><PHONE>+79161234567</PHONE>"
       "<PASSWORD>1234</PASSWORD><GUARD_MODE>1</GUARD_MODE><SMS_NOTIFY>1</SMS_NOTIFY><TIMEFAILTOALARM>60</TIMEFAILTOALARM>"
       "<WAITTIMEFAILTOALARM>45</WAITTIMEFAILTOALARM><SETALARMONTAMPERON>1</SETALARMONTAMPERON>"
       "<RIGHTS>3</RIGHTS><SERIALNUM>120045</SERIALNUM><VERSION>4.12</VERSION><DEVCODE>7</DEVCODE>"
       "<TIMETOFAIL>300</TIMETOFAIL>", {}},
      {162, 2, "<SECTION>3</SECTION><SEND_ALARM_112>1</SEND_ALARM_112><DROP_ALARM_112>0</DROP_ALARM_112>", {}},
      {169, 4,
       "<ID>77</ID><CARID>8801</CARID><CALLGRP>A-12</CALLGRP><DEPARTMENT>4</DEPARTMENT><PIN>0000</PIN>"
       "<CARMODEL>Газель</CARMODEL><CARMARK>ГАЗ</CARMARK><CARSTATENUM>А123ВС77</CARSTATENUM><TZ_ID>3</TZ_ID>"
       "<MAX_SPEED>90</MAX_SPEED><SHOWIT>1</SHOWIT><PROTOCOL>12</PROTOCOL><TIMEOUT>60</TIMEOUT>"
       "<FIO>Иванов И.И.</FIO><TUS.APN>internet</TUS.APN><NP_PERIOD>30</NP_PERIOD><NP_DISTANCE>200</NP_DISTANCE>"
       "<NP_ANGLE>15</NP_ANGLE><BB_PERIOD>60</BB_PERIOD><PHONE>+79035550000</PHONE>", {}},
      {178, 102,
       "<IPADDRESS>10.0.0.7</IPADDRESS><PORT>554</PORT><VIDEO_STREAM>[ip]:[port]/live</VIDEO_STREAM>"
       "<USER_NAME>admin</USER_NAME><USER_PASSWORD>pw</USER_PASSWORD><SHOWWITHALARM>1</SHOWWITHALARM>"
       "<SHOW_IN_BROWSER>0</SHOW_IN_BROWSER><RTSP_TRANSPORT>tcp</RTSP_TRANSPORT>", {}},
  };
  for (TBenchDoc& d : docs) d.Names = ElementNames(d.Doc);
  return docs;
}

struct TBenchState {
  std::unique_ptr<TkrnObjCh> Cache = std::make_unique<TkrnObjCh>(false, 64);
  std::unique_ptr<TDM_44> DM = std::make_unique<TDM_44>("", "", "", "bench");
  std::vector<TBenchDoc> Docs = Documents();
  TBenchState() {
    DM->offline.store(true);
    DM->thrname = "bench";
    kc.store(Cache.get());
    PropDocNoticeSend() = [](const void*, std::int32_t, std::int16_t, std::int32_t) { return 0; };
  }
};

TBenchState& State() {
  static TBenchState state;
  return state;
}

void BM_xGetObjectExtInfo(benchmark::State& S) {
  TBenchState& b = State();
  auto node = std::make_unique<TKrnConfigTreeNodeRec2>();
  std::int32_t id = 0;
  const std::uint64_t before = Allocations.load();
  std::int64_t docs = 0;
  for (auto _ : S) {
    for (const TBenchDoc& d : b.Docs) {
      *node = TKrnConfigTreeNodeRec2{};
      node->id = 1000 + (++id % 4096);  // the side tables stay the size of a large tree
      node->objType = d.Type;
      node->ObjSubtype = d.Subtype;
      b.DM->xGetObjectExtInfo(d.Doc, *node, "bench", true);
      benchmark::DoNotOptimize(node->ObjInfo.TACTIC);
      ++docs;
    }
  }
  S.SetItemsProcessed(docs);
  S.counters["allocs/doc"] = static_cast<double>(Allocations.load() - before) / static_cast<double>(docs);
}
BENCHMARK(BM_xGetObjectExtInfo);

void BM_PlainElementLookups(benchmark::State& S) {
  TBenchState& b = State();
  const std::uint64_t before = Allocations.load();
  std::int64_t docs = 0;
  for (auto _ : S) {
    for (const TBenchDoc& d : b.Docs) {
      for (const std::string& name : d.Names) benchmark::DoNotOptimize(GetValueFromXML(d.Doc, name));
      ++docs;
    }
  }
  S.SetItemsProcessed(docs);
  S.counters["allocs/doc"] = static_cast<double>(Allocations.load() - before) / static_cast<double>(docs);
}
BENCHMARK(BM_PlainElementLookups);

}  // namespace

BENCHMARK_MAIN();
