#include "kernel/custcache/cust_xo_cache.h"
#include "kernel/custcache/sorted_table.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <memory>
#include <mutex>

#include "framework/base/format.h"
#include "framework/base/sync.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/sorted_arrays.h"
#include "kernel/types/krn_ulog.h"

namespace qardoa::krn {

std::atomic<TkrnACustsXoCache*> krnACustsXoCache{nullptr};
std::atomic<TkrnCustGenAlarmTZCache*> krnCustGenAlarmTZCache{nullptr};
TOpsTypes krnOpsTypes;

namespace {

struct TXoTable : TKrnSortedTable<TKrnACustsXORec> {
  TSyncMREW Lock{"krnACustsXoIdxAccessSynchronizer"};
};

struct TGenAlarmList : TKrnSortedTable<std::int32_t> {
  TSyncMREW Lock{"krnCustGenAlarmTZSynchronizer"};
};

std::mutex gXoSetupCs;
std::unique_ptr<TXoTable> gXoTable;
std::unique_ptr<TGenAlarmList> gGenAlarm;
std::unique_ptr<TkrnACustsXoCache> gXoOwned;
std::unique_ptr<TkrnCustGenAlarmTZCache> gGenAlarmOwned;

const char* XoBoolText(bool Value) { return Value ? "True" : "False"; }

void XoLog(const char* Pattern, std::int32_t IdXo, std::int32_t IdCust, bool Result) {
  ULog::TLog::saveToFile("logXoKey", Format(Pattern, IdXo, IdCust, XoBoolText(Result)),
                         ULog::wmLog, true);
}

std::int32_t XoCmpBoth(const void* Element, const void* Key) {
  const auto* a = static_cast<const TKrnACustsXORec*>(Element);
  const auto* b = static_cast<const TKrnACustsXORec*>(Key);
  if (a->ID_CUST != b->ID_CUST) return a->ID_CUST < b->ID_CUST ? -1 : 1;
  if (a->Id_XO != b->Id_XO) return a->Id_XO < b->Id_XO ? -1 : 1;
  return 0;
}

std::int32_t XoCmpCust(const void* Element, const void* Key) {
  const std::int32_t a = static_cast<const TKrnACustsXORec*>(Element)->ID_CUST;
  const std::int32_t b = static_cast<const TKrnACustsXORec*>(Key)->ID_CUST;
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::int32_t GenAlarmCmp(const void* Element, const void* Key) {
  const std::int32_t a = *static_cast<const std::int32_t*>(Element);
  const std::int32_t b = *static_cast<const std::int32_t*>(Key);
  return a < b ? -1 : (a > b ? 1 : 0);
}

TXoTable& XoTable() {
  if (!gXoTable) throw std::runtime_error("the binding table does not exist");
  return *gXoTable;
}

TGenAlarmList& GenAlarmList() {
  if (!gGenAlarm) throw std::runtime_error("the generated-alarm list does not exist");
  return *gGenAlarm;
}

// The first record of the card, or -1; the caller holds the lock.
std::int32_t XoFirstOfCust(const TXoTable& t, std::int32_t ID_CUST) {
  TKrnACustsXORec key;
  key.ID_CUST = ID_CUST;
  std::int32_t at = t.Find(key, XoCmpCust);
  while (at > 0 && t.At(at - 1).ID_CUST == ID_CUST) --at;
  return at;
}

std::int32_t XoFind(const TXoTable& t, std::int32_t ID_CUST, std::int32_t Id_XO) {
  TKrnACustsXORec key;
  key.ID_CUST = ID_CUST;
  key.Id_XO = Id_XO;
  return t.Find(key, XoCmpBoth);
}

}  // namespace

// ---- bindings

TkrnACustsXoCache::TkrnACustsXoCache(std::int32_t InitialCapacity) {
  KrnGuarded("TkrnACustsXoCache.InitACustsXoIdx", false, [&] {
    const std::lock_guard guard(gXoSetupCs);
    if (gXoTable) return true;
    auto table = std::make_unique<TXoTable>();
    table->Reserve(InitialCapacity);
    gXoTable = std::move(table);
    return true;
  });
}

TkrnACustsXoCache::~TkrnACustsXoCache() {
  KrnGuarded("TkrnACustsXoCache.DisposeACustsXoIdx", false, [&] {
    const std::lock_guard guard(gXoSetupCs);
    gXoTable.reset();
    return true;
  });
}

bool TkrnACustsXoCache::AddACustsXo(const TKrnACustsXORec& ACustXo) {
  const bool done = KrnGuarded("TkrnACustsXoCache.AddACustsXoIdx", false, [&] {
    TXoTable& t = XoTable();
    const SyncWriteGuard guard(t.Lock);
    t.GrowFor(kACustsXoGrowStep, kACustsXoFirstCapacity);
    TKrnACustsXORec rec;
    rec.ID_CUST = ACustXo.ID_CUST;
    rec.Id_XO = ACustXo.Id_XO;
    rec.XO_Number = ACustXo.XO_Number;
    rec.Who_Is_XO = ACustXo.Who_Is_XO;
    return t.Insert(rec, XoCmpBoth) >= 0;
  });
  XoLog("Добавление ХО в карточку, idXo=%d, idcust=%d, результат %s", ACustXo.Id_XO,
        ACustXo.ID_CUST, done);
  return done;
}

bool TkrnACustsXoCache::DelACustsXo(std::int32_t ID_CUST, std::int32_t Id_XO) {
  const bool done = KrnGuarded("TkrnACustsXoCache.DeleteACustsXoIdx", false, [&] {
    TXoTable& t = XoTable();
    const SyncWriteGuard guard(t.Lock);
    const std::int32_t at = XoFind(t, ID_CUST, Id_XO);
    return at >= 0 && t.DeleteAt(at);
  });
  XoLog("Удаление ХО из карточки, idXo=%d, idcust=%d, результат %s", Id_XO, ID_CUST, done);
  return done;
}

std::int32_t TkrnACustsXoCache::Get_ByIdCustAndIdXo(std::int32_t ID_CUST, std::int32_t Id_XO) {
  return KrnGuarded("TkrnACustsXoCache.Get_ByIdCustAndIdXo", -1, [&] {
    TXoTable& t = XoTable();
    const SyncReadGuard guard(t.Lock);
    return XoFind(t, ID_CUST, Id_XO);
  });
}

std::int32_t TkrnACustsXoCache::Get_IdXoByIdCustAndXoNum(std::int32_t ID_CUST, std::int64_t Xo_Num) {
  return KrnGuarded("TkrnACustsXoCache.Get_IdXoByIdCustAndXoNum", -1, [&] {
    TXoTable& t = XoTable();
    const SyncReadGuard guard(t.Lock);
    const std::int32_t first = XoFirstOfCust(t, ID_CUST);
    if (first < 0) return -1;
    for (std::int32_t i = first; i < t.Count && t.At(i).ID_CUST == ID_CUST; ++i) {
      if (t.At(i).XO_Number == Xo_Num) return t.At(i).Id_XO;
    }
    return -1;
  });
}

TArrPers2 TkrnACustsXoCache::Get_XosByIdCust(std::int32_t ID_CUST) {
  return KrnGuarded("TkrnACustsXoCache.Get_XosByIdCust", TArrPers2{}, [&] {
    TXoTable& t = XoTable();
    const SyncReadGuard guard(t.Lock);
    TArrPers2 out;
    const std::int32_t first = XoFirstOfCust(t, ID_CUST);
    if (first < 0) return out;
    for (std::int32_t i = first; i < t.Count && t.At(i).ID_CUST == ID_CUST; ++i) {
      const TKrnACustsXORec& r = t.At(i);
      out.push_back({r.Id_XO, static_cast<std::int32_t>(r.XO_Number & 0xFFFFFFFF), r.Who_Is_XO});
    }
    return out;
  });
}

std::int32_t TkrnACustsXoCache::Get_XoNumByCustIdXoId(std::int32_t ID_CUST, std::int32_t Id_XO) {
  return KrnGuarded("TkrnACustsXoCache.Get_XoNumByCustIdXoId", -1, [&] {
    TXoTable& t = XoTable();
    const SyncReadGuard guard(t.Lock);
    const std::int32_t at = XoFind(t, ID_CUST, Id_XO);
    if (at < 0) return -1;
    return static_cast<std::int32_t>(t.At(at).XO_Number & 0xFF);
  });
}

bool TkrnACustsXoCache::Set_NewXoNumByIdCustAndIdXo(std::int32_t ID_CUST, std::int32_t Id_XO,
                                                    std::int64_t Xo_Num, std::int32_t Who_Is_XO) {
  const bool done = KrnGuarded("TkrnACustsXoCache.Set_NewXoNumByIdCustAndIdXo", false, [&] {
    TXoTable& t = XoTable();
    const SyncWriteGuard guard(t.Lock);
    const std::int32_t at = XoFind(t, ID_CUST, Id_XO);
    if (at < 0) return false;
    TKrnACustsXORec& r = t.At(at);
    r.XO_Number = Xo_Num;
    if (Who_Is_XO > 0) r.Who_Is_XO = Who_Is_XO;
    return true;
  });
  XoLog("Обновление ХО в карточке, idXo=%d, idcust=%d, результат %s", Id_XO, ID_CUST, done);
  return done;
}

std::string TkrnACustsXoCache::GetMemInfo(std::int64_t& TotalInUse) {
  TotalInUse = 0;
  return KrnGuarded("TkrnACustsXoCache.GetMemInfo", std::string(), [&] {
    TXoTable& t = XoTable();
    const SyncReadGuard guard(t.Lock);
    TotalInUse = static_cast<std::int64_t>(t.Capacity()) * 20;
    return Format("Привязки ХО: %d из %d, всего памяти %d", t.Count, 524288,
                  static_cast<long long>(TotalInUse));
  });
}

std::int32_t TkrnACustsXoCache::Count() const noexcept { return gXoTable ? gXoTable->Count : 0; }

std::int32_t TkrnACustsXoCache::Capacity() {
  TXoTable& t = XoTable();
  const SyncReadGuard guard(t.Lock);
  return t.Capacity();
}

void InitKrnACustsXOCache(std::int32_t InitialCapacity) {
  KrnGuarded("InitKrnACustsXOCache", false, [&] {
    if (gXoOwned) return true;
    gXoOwned = std::make_unique<TkrnACustsXoCache>(InitialCapacity);
    krnACustsXoCache.store(gXoOwned.get());
    return true;
  });
}

void DisposeKrnACustsXOCache() {
  krnACustsXoCache.store(nullptr);
  gXoOwned.reset();
}

// ---- generated-alarm list

TkrnCustGenAlarmTZCache::TkrnCustGenAlarmTZCache(std::int32_t InitialCapacity) {
  KrnGuarded("TkrnCustGenAlarmTZCache.InitCustGenAlarmTZIdx", false, [&] {
    const std::lock_guard guard(gXoSetupCs);
    if (gGenAlarm) return true;
    auto list = std::make_unique<TGenAlarmList>();
    list->Reserve(InitialCapacity);
    gGenAlarm = std::move(list);
    return true;
  });
}

TkrnCustGenAlarmTZCache::~TkrnCustGenAlarmTZCache() {
  KrnGuarded("TkrnCustGenAlarmTZCache.DisposeCustGenAlarmTZIdx", false, [&] {
    const std::lock_guard guard(gXoSetupCs);
    gGenAlarm.reset();
    return true;
  });
}

bool TkrnCustGenAlarmTZCache::AddCustGenAlarmTZ(std::int32_t ID_CUST) {
  return KrnGuarded("TkrnCustGenAlarmTZCache.AddCustGenAlarmTZIdx", false, [&] {
    TGenAlarmList& l = GenAlarmList();
    const SyncWriteGuard guard(l.Lock);
    l.GrowFor(kGenAlarmTZGrowStep, kGenAlarmTZFirstCapacity);
    return l.Insert(ID_CUST, GenAlarmCmp) >= 0;
  });
}

bool TkrnCustGenAlarmTZCache::DelCustGenAlarmTZ(std::int32_t ID_CUST) {
  return KrnGuarded("TkrnCustGenAlarmTZCache.DeleteCustGenAlarmTZIdx", false, [&] {
    TGenAlarmList& l = GenAlarmList();
    const SyncWriteGuard guard(l.Lock);
    const std::int32_t at = l.Find(ID_CUST, GenAlarmCmp);
    return at >= 0 && l.DeleteAt(at);
  });
}

std::int32_t TkrnCustGenAlarmTZCache::Get_ByIdCust(std::int32_t ID_CUST) {
  return KrnGuarded("TkrnCustGenAlarmTZCache.Get_ByIdCust", -1, [&] {
    TGenAlarmList& l = GenAlarmList();
    const SyncReadGuard guard(l.Lock);
    return l.Find(ID_CUST, GenAlarmCmp);
  });
}

std::int32_t TkrnCustGenAlarmTZCache::Get_AllCust(std::span<std::int32_t> ListGenAlarmTZ) {
  return KrnGuarded("TkrnCustGenAlarmTZCache.Get_AllCust", 0, [&] {
    if (ListGenAlarmTZ.empty()) return 0;
    TGenAlarmList& l = GenAlarmList();
    const SyncReadGuard guard(l.Lock);
    const std::int32_t n = std::min<std::int32_t>(l.Count, static_cast<std::int32_t>(ListGenAlarmTZ.size()));
    std::copy_n(l.Items.begin(), n, ListGenAlarmTZ.begin());
    return n;
  });
}

std::int32_t TkrnCustGenAlarmTZCache::Count() const noexcept { return gGenAlarm ? gGenAlarm->Count : 0; }

std::int32_t TkrnCustGenAlarmTZCache::Capacity() {
  TGenAlarmList& l = GenAlarmList();
  const SyncReadGuard guard(l.Lock);
  return l.Capacity();
}

void InitKrnCustGenAlarmTZCache(std::int32_t InitialCapacity) {
  KrnGuarded("InitKrnCustGenAlarmTZCache", false, [&] {
    if (gGenAlarmOwned) return true;
    gGenAlarmOwned = std::make_unique<TkrnCustGenAlarmTZCache>(InitialCapacity);
    krnCustGenAlarmTZCache.store(gGenAlarmOwned.get());
    return true;
  });
}

void DisposeKrnCustGenAlarmTZCache() {
  krnCustGenAlarmTZCache.store(nullptr);
  gGenAlarmOwned.reset();
}

// ---- equipment labels

std::string GetOpLabelFromOpsTypes(std::int32_t Type, std::int32_t SubType, std::string& infoEx,
                                   const std::string& infoSIM, const std::string& infoFW) {
  std::string result;
  infoEx.clear();
  for (const TKrnOpsTypeRec& rec : krnOpsTypes) {
    if (rec.TYPE_ != Type || rec.SUBTYPE_ != SubType) continue;
    result = rec.GetTITLE();
    const std::string comment = rec.GetCOMMENT();
    const bool commentBlank =
        std::all_of(comment.begin(), comment.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
    if (!commentBlank) infoEx = comment;
    std::string extra;
    if (!infoSIM.empty() || !infoFW.empty()) {
      const std::string fw = !infoFW.empty() && IsDevSubtype433(Type, SubType) ? "Версия " + infoFW : infoFW;
      extra = infoSIM;
      if (!infoSIM.empty() && !fw.empty()) extra += "; ";
      extra += fw;
    } else {
      extra = infoEx;
    }
    if (!extra.empty()) result += " (" + extra + ")";
  }
  return result;
}

}  // namespace qardoa::krn
