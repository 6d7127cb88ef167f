#include "kernel/alarms/sms_notify_thread.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <set>
#include <thread>
#include <utility>

#include "framework/base/format.h"
#include "framework/config/config.h"
#include "framework/system/qardoa_app.h"
#include "kernel/core/kernel_settings.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/phones_cache.h"
#include "kernel/custcache/time_zones_cache.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/device_kinds.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/notify_kinds.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/webclient/wardex_api1.h"

namespace qardoa::krn {

std::atomic<TKrnGsmNotify*> KrnGsmNotify{nullptr};
std::atomic<std::int32_t> GsmNotifyLogLevel{0};
TKrnTextParam GsmNotifyMapService;
TGsmNotifyMaker GsmNotifyMaker;

namespace {

constexpr std::int64_t kDayMs = 86400000;
constexpr std::int64_t kLiveCheckEveryMs = 300000;
constexpr std::int64_t kProblemCheckEveryMs = 600000;
constexpr std::int64_t kProblemIdleMs = 100000;
constexpr std::int64_t kParamCheckEveryMs = 60000;
constexpr std::int64_t kSenderRefreshMs = 60000;
constexpr std::int32_t kNotifyZoneType = 162;

std::string Fixed6(double Value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 6);
  return std::string(buf, res.ptr);
}

std::string CardNumText(std::int32_t CustId) {
  TkrnCustsCh* custs = kcusts.load();
  return custs != nullptr ? custs->Get_CustNumStrById(CustId) : std::string();
}

std::string LoggedAddInfo(const TRecNotifyByCust& Entry) {
  return Entry.pmCode == kNotifyLoginData ? std::string(kLoginDataSubstitute) : Entry.AddInfo();
}

std::string ParamName(std::int32_t Param) {
  switch (Param) {
    case 566: return "Наименование объекта для SMS-информирования";
    case 514: return "Включать информацию о ХО для SMS-информирования";
    default: return "Наименование зоны для SMS-информирования";
  }
}

std::string ParamValueText(std::int32_t Param, std::int32_t Value) {
  static const char* const kObj[] = {" (Не указано)", " (Номер карточки)", " (Наименование карточки)",
                                     " (Наименование прибора)"};
  static const char* const kZone[] = {" (Не указано)", " (Номер карточки)", " (Наименование карточки)",
                                      " (Наименование шлейфа)"};
  static const char* const kXo[] = {" (Нет)", " (Да)"};
  std::string meaning;
  if (Param == 514 && Value >= 0 && Value <= 1) meaning = kXo[Value];
  else if (Param == 566 && Value >= 0 && Value <= 3) meaning = kObj[Value];
  else if (Param == 567 && Value >= 0 && Value <= 3) meaning = kZone[Value];
  return std::to_string(Value) + meaning;
}

TThreadPtr<TKrnGsmNotify> GsmNotifyOwner;
std::mutex GsmNotifyOwnerLock;

}  // namespace

bool IsTechPmCode(std::int32_t Code) { return Code == kNotifyTechnician || Code == kNotifyLoginData; }

bool IsOwnSmsPmCode(std::int32_t Code) {
  return Code == kNotifyTechnician || Code == kNotifyLoginData || Code == kNotifyExpress || Code == kNotifySimBalance;
}

std::string MakeMapLink(const std::string& Service, double Lat, double Lon) {
  if (Service.empty() || Lat == 0 || Lon == 0) return {};
  return Service + "/?ll=" + Fixed6(Lon) + "," + Fixed6(Lat) + "&pt=" + Fixed6(Lon) + "," + Fixed6(Lat) +
         "&l=map&z=16";
}

TBufferNotifyRec TBufferNotifyRec::Create(std::int32_t AId_Cust, std::int32_t ApmCode, const std::string& AAddInfo,
                                          std::int32_t AId_XO, std::int32_t AXO_Num, const std::string& Aphone,
                                          const std::string& AoperatorName, std::int32_t Avalue_,
                                          const TSenderBackwards* Backwards) {
  TBufferNotifyRec r;
  r.fId_Cust = AId_Cust;
  r.fpmCode = ApmCode;
  r.fAddInfo = AAddInfo;
  r.fId_XO = AId_XO;
  r.fXO_Num = AXO_Num;
  r.fphone = Aphone;
  r.foperatorName = AoperatorName;
  r.fvalue_ = Avalue_;
  r.fId_Obj = -1;
  r.faddDT = KrnNow();
  r.fmask = 0;
  if (Backwards != nullptr) r.fBackwards = *Backwards;
  return r;
}

TBufferNotifyRec TBufferNotifyRec::Create(std::int32_t AId_Obj, std::int32_t ApmCode, double Lat, double Lon) {
  TBufferNotifyRec r;
  r.fId_Obj = AId_Obj;
  r.fpmCode = ApmCode;
  r.faddDT = KrnNow();
  r.fAddInfo = MakeMapLink(GsmNotifyMapService.Get(), Lat, Lon);
  return r;
}

TKrnGsmNotify::TKrnGsmNotify(void* AOwner, const TDM_44& maindb, std::int32_t, TModuleFactory Factory)
    : TGlobalThread(maindb, AOwner, kGsmNotifyThrName, std::move(Factory)), fcomponentForInit(AOwner) {
  const TDateTime now = KrnNow();
  lastCheckProblemSendSMS = now;
  dtCheckNotifyLive = now;
  dtStartThread = now;
  lastWriteErrSendSMS = now;
  lastCheckParamValue = now;
  fParAddInfoXOInSMS = parSmsKeyHolderInfo.load();
  fParObjInfoInSMS = parSmsObjectNameKind.load();
  fParZoneInfoInSMS = parSmsZoneNameKind.load();
  LogInform("Начало работы потока TKrnGsmNotify");
  LogParamValue(566, false, fParObjInfoInSMS, fParObjInfoInSMS);
  LogParamValue(514, false, fParAddInfoXOInSMS ? 1 : 0, fParAddInfoXOInSMS ? 1 : 0);
  LogParamValue(567, false, fParZoneInfoInSMS, fParZoneInfoInSMS);
}

TKrnGsmNotify::~TKrnGsmNotify() {
  TKrnGsmNotify* self = this;
  KrnGsmNotify.compare_exchange_strong(self, nullptr);
  // The cycle uses the queue and the buffer: it ends before they go.
  try {
    if (Started() && !Finished() && !FreeOnTerminate()) {
      Terminate();
      WaitFor();
    }
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.Destroy ->", e.what());
  }
}

// --- Logs.

void TKrnGsmNotify::WriteLog(const char* Name, std::int32_t MinLevel, const std::string& Text) {
  const std::int32_t level = GsmNotifyLogLevel.load(std::memory_order_relaxed);
  if (level < MinLevel) return;
  std::string prefix;
  if (level >= 2) prefix = Format("[%d] ", logRecNum.fetch_add(1));
  WriteToNamedLog(Name, prefix + Text, true, 0);
}

void TKrnGsmNotify::LogInform(const std::string& Text) { WriteLog("smsInform", 1, Text); }
void TKrnGsmNotify::LogExt(const std::string& Text) { WriteLog("smsInformExt", 2, Text); }
void TKrnGsmNotify::LogDebug(const std::string& Text) { WriteLog("smsInformDebugLog", 3, Text); }

void TKrnGsmNotify::LogParamValue(std::int32_t Param, bool Changed, std::int32_t NewValue, std::int32_t OldValue) {
  if (Changed) {
    LogInform(Format("Параметр \"%s\" изменен. Новое значение: \"%s\". Старое значение: \"%s\".", ParamName(Param),
                     ParamValueText(Param, NewValue), ParamValueText(Param, OldValue)));
  } else {
    LogInform(Format("Значение параметра \"%s\": \"%s\"%s.", ParamName(Param), ParamValueText(Param, NewValue), ""));
  }
}

// --- Nodes.

std::optional<TKrnConfigTreeNodeRec2> TKrnGsmNotify::NodeCopy(std::int32_t Id) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr || Id <= 0) return std::nullopt;
  TKrnConfigTreeNodeRec2 node{};
  if (!cache->Get_ObjectById2(Id, &node, kGsmNotifyThrName) || node.id != Id) return std::nullopt;
  return node;
}

bool TKrnGsmNotify::ResolveCardDevice(std::int32_t CustId, TKrnConfigTreeNodeRec2& CardNode,
                                      std::optional<TKrnConfigTreeNodeRec2>& Device) {
  Device.reset();
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  const PKrnConfigTreeNodeRec2 bound = cache->Get_ObjectByCustId(CustId, kGsmNotifyThrName);
  if (bound == nullptr) return false;
  const std::optional<TKrnConfigTreeNodeRec2> node = NodeCopy(bound->id);
  if (!node) return false;
  CardNode = *node;
  std::optional<TKrnConfigTreeNodeRec2> dev = node;
  if (dev->objType == kNotifyZoneType) dev = NodeCopy(dev->parID);
  if (dev && IsDevSubtype700to722Ex(dev->objType, dev->ObjSubtype, false) &&
      !IsDevSubtype700to702(dev->objType, dev->ObjSubtype))
    dev = NodeCopy(dev->parID);
  Device = dev;
  return true;
}

// --- Registration.

bool TKrnGsmNotify::AddGsmNotify(const std::string& NameFuncCall, std::int32_t id_cust, std::int32_t pmCode,
                                 const std::string& AddInfo, std::int32_t Id_XO, std::int32_t XO_Num,
                                 const std::string& phone, const std::string& operatorName,
                                 const TSenderBackwards* backwards) {
  bool result = false;
  try {
    std::int32_t value = kNotifyNoValue;
    if (!IsTechPmCode(pmCode)) {
      if (!IsNotifyTypeInMask(pmCode, 0x7FFFFFFF)) {
        TkrnCustsCh* custs = kcusts.load();
        const PKrnCustRec card = custs != nullptr ? custs->Get_CustById(id_cust) : nullptr;
        if (card == nullptr) return false;
        TStatusNotifyCust notify = sncNone;
        {
          auto lock = custs->LockCard(card);
          notify = card->CustNotification;
        }
        if (notify != sncPartDisabled && notify != sncEnabled) return false;
      }
      TKrnConfigTreeNodeRec2 cardNode{};
      std::optional<TKrnConfigTreeNodeRec2> device;
      if (!ResolveCardDevice(id_cust, cardNode, device)) return false;
      if (!device) {
        LogInform(Format("Невозможно зарегистрировать событие \"%s\" для карточки %s так как не найден объект к "
                         "которому относится карточка [%s]",
                         GetNotifyEventText(pmCode, false), CardNumText(id_cust), NameFuncCall));
        return false;
      }
      if ((pmCode == 297 || pmCode == 299 || pmCode == 307 || pmCode == 309) && cardNode.objType == kNotifyZoneType &&
          (cardNode.ObjSubtype == 16 || cardNode.ObjSubtype == 17) && cardNode.State != 3 &&
          cardNode.state_hwchanged != 0)
        value = cardNode.state_hw;
    }
    {
      std::lock_guard lock(krnBufferNotifyAccessSynchronizer);
      bufferNotify.push_back(TBufferNotifyRec::Create(id_cust, pmCode, AddInfo, Id_XO, XO_Num, phone, operatorName,
                                                      value, backwards));
    }
    result = true;
    if (backwards != nullptr && backwards->fValid && pmCode == kNotifyLoginData)
      backwards->ReturnStatus(sasAccepted, "", "");
    LogInform(Format("Зарегистрировано событие \"%s\" для карточки %s [%s]", GetNotifyEventText(pmCode, false),
                     Format("(id_cust = %d)", id_cust), NameFuncCall));
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.AddGsmNotify ->", e.what());
  }
  return result;
}

bool TKrnGsmNotify::AddGsmNotify(const std::string& NameFuncCall, std::int32_t Id_Obj, std::int32_t pmCode,
                                 double Lat, double Lon) {
  try {
    if (pmCode != 14) return false;
    const std::optional<TKrnConfigTreeNodeRec2> node = NodeCopy(Id_Obj);
    if (!node || !IsRadioSubtype169_13(node->objType, node->ObjSubtype)) return false;
    {
      std::lock_guard lock(krnBufferNotifyAccessSynchronizer);
      bufferNotify.push_back(TBufferNotifyRec::Create(Id_Obj, pmCode, Lat, Lon));
    }
    LogInform(Format("Зарегистрировано событие \"%s\" для устройства %s [%s]", GetNotifyEventText(pmCode, false),
                     "\"" + node->GetLABEL_() + "\"" + Format("(id_obj=%d)", Id_Obj), NameFuncCall));
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.AddGsmNotify ->", e.what());
  }
  return false;
}

std::int32_t TKrnGsmNotify::BufferCount() {
  std::lock_guard lock(krnBufferNotifyAccessSynchronizer);
  return static_cast<std::int32_t>(bufferNotify.size());
}

std::vector<TBufferNotifyRec> TKrnGsmNotify::BufferedNotifies() {
  std::lock_guard lock(krnBufferNotifyAccessSynchronizer);
  return bufferNotify;
}

// --- Buffer hand-off.

void TKrnGsmNotify::ProcessBufferNotify() {
  try {
    std::vector<TBufferNotifyRec> taken;
    {
      std::lock_guard lock(krnBufferNotifyAccessSynchronizer);
      taken.swap(bufferNotify);
    }
    for (TBufferNotifyRec& rec : taken) {
      if (rec.fmask != 0) continue;
      AddGsmNotifyInStack(rec);
      rec.fmask = 1;
    }
    const std::int32_t left = BufferCount();
    if (left > 0) LogExt(Format("Количество записей в буфере событий после его очистки: %d", left));
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.ProcessBufferNotify ->", e.what());
  }
}

void TKrnGsmNotify::AddGsmNotifyInStack(const TBufferNotifyRec& Rec) {
  try {
    const std::string eventText = GetNotifyEventText(Rec.fpmCode, false);
    std::int32_t added = 0;
    std::string target;
    TRecNotifyByCust entry;
    entry.pmCode = Rec.fpmCode;
    entry.id_cust = Rec.fId_Cust;
    if (!Rec.fAddInfo.empty()) entry.AddInfo_ = std::make_shared<const std::string>(Rec.fAddInfo);
    entry.Id_XO = Rec.fId_XO;
    entry.XO_Num = Rec.fXO_Num;
    entry.addDT = Rec.faddDT;
    entry.value_ = Rec.fvalue_;
    entry.backwards = Rec.fBackwards;
    auto addOne = [&](const std::string& Phone, const std::string& Line) {
      entry.fphone = Phone;
      std::string description;
      if (!AddNotifyByCust(entry, &description)) return;
      ++added;
      LogInform(Line + "\n" + description + "\n" + Format("Количество оповещений в очереди %d", QueueCount()));
    };
    TkrnObjCh* cache = kc.load();
    TKrnConfigTreeNodeRec2 cardNode{};
    std::optional<TKrnConfigTreeNodeRec2> device;
    if (IsTechPmCode(Rec.fpmCode)) {
      entry.id_device = -1;
      target = Format("карточки id#%d (тех)", Rec.fId_Cust);
      addOne(Rec.fphone, Format("Добавление в очередь уведомления \"%s\" на телефон %s от оператора %s.", eventText,
                                NormalizePhone(Rec.fphone), Rec.foperatorName));
    } else if (cache == nullptr) {
      target = "<кеш недоступен>";
    } else if (ResolveCardDevice(Rec.fId_Cust, cardNode, device)) {
      if (device) {
        entry.id_device = device->id;
        TkrnPhonesCache* phones = krnPhonesCache.load();
        const TPhns list = phones != nullptr ? phones->Get_PhonesByType(Rec.fId_Cust, 1, kSmsNotifyPhoneType) : TPhns();
        const std::string num = CardNumText(Rec.fId_Cust);
        target = Format("карточки id#%d %s (всего тел: %d)", Rec.fId_Cust, num, static_cast<std::int32_t>(list.size()));
        for (const TKrnPhoneRec& phone : list) {
          if (phone.STATUS_NOTIFY == 2) continue;
          if (!IsNotifyTypeInMask(Rec.fpmCode, static_cast<std::uint32_t>(phone.CODE))) continue;
          const std::string number = NormalizePhone(phone.GetPhone());
          const std::string line =
              Rec.fpmCode == kNotifyExpress
                  ? Format("Добавление в очередь уведомления \"%s\", для карточки %s на телефон %s от оператора %s.",
                           eventText, num, number, Rec.foperatorName)
                  : Format("Добавление в очередь уведомления \"%s\", для карточки %s на телефон %s.", eventText, num,
                           number);
          addOne(phone.GetPhone(), line);
        }
      } else {
        target = Format("карточки id#%d %s", Rec.fId_Cust, CardNumText(Rec.fId_Cust));
      }
    } else if (Rec.fId_Obj >= 1) {
      const std::optional<TKrnConfigTreeNodeRec2> node = NodeCopy(Rec.fId_Obj);
      target = Format("устройства id#%d", Rec.fId_Obj);
      if (node && IsRadioSubtype169_13(node->objType, node->ObjSubtype)) {
        entry.id_device = node->id;
        std::vector<std::string> list;
        {
          auto lock = LockModule();
          if (TDM_44* dm = Module()) dm->GetAdditionalPhonesListByCar(node->id, &list);
        }
        for (const std::string& phone : list)
          addOne(phone, Format("Добавление в очередь уведомления \"%s\", для устройства %s на телефон %s.", eventText,
                               "\"" + node->GetLABEL_() + "\"", NormalizePhone(phone)));
      }
    } else {
      target = Format("карточки id#%d", Rec.fId_Cust);
    }
    if (added == 0)
      LogInform(Format("По событию \"%s\" для %s в очередь уведомлений не добавлены оповещения, так как не найдено "
                       "телефонов с включенным оповещением и выбранным типом уведомления.",
                       eventText, target));
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.AddGsmNotifyInStack ->", e.what());
  }
}

// --- The queue.

std::string TKrnGsmNotify::DescribeEntry(const TRecNotifyByCust& Entry) {
  const std::string info = LoggedAddInfo(Entry);
  if (GsmNotifyLogLevel.load() >= 2) {
    return Format("TRecNotifyByCust\nid = %d\nid_device = %d\npmCode = %d\nphone = %s\nid_cust = %d\naddInfo = %s\n"
                  "id_xo = %d\nxo_num = %d\naddDT = %s\nvalue_ = %d",
                  Entry.id, Entry.id_device, Entry.pmCode, Entry.fphone, Entry.id_cust, info, Entry.Id_XO,
                  Entry.XO_Num, FormatDT("dd.mm.yyyy hh:nn:ss", Entry.addDT), Entry.value_);
  }
  return Format("(id = %d; id_device = %d; id_cust = %d; addInfo = %s; id_xo = %d; xo_num = %d; value_ = %d)", Entry.id,
                Entry.id_device, Entry.id_cust, info, Entry.Id_XO, Entry.XO_Num, Entry.value_);
}

bool TKrnGsmNotify::AddNotifyByCust(const TRecNotifyByCust& Entry, std::string* Description) {
  TRecNotifyByCust e = Entry;
  e.fphone = NormalizePhone(Entry.fphone).substr(0, kNotifyPhoneMax);
  if (e.fphone.empty()) return false;
  if (e.AddInfo_ && e.AddInfo_->empty()) e.AddInfo_.reset();
  try {
    std::unique_lock lock(krnGsmNotifyAccessSynchronizer);
    e.id = cntIdNotifyObj;
    if (fQueue.Count() == 0) dtFirstSMSList = KrnNow();
    fQueue.Insert(e);
    ++cntIdNotifyObj;
  } catch (const std::exception& ex) {
    KrnLogError(Format("TKrnGsmNotify.iUpdateNotifyByCust(id_device=%d,pmcode=%d,phone=%s,id_cust=%d,addInfo=%s,"
                       "Id_XO=%d,XO_Num=%d) -> ",
                       e.id_device, e.pmCode, e.fphone, e.id_cust, LoggedAddInfo(e), e.Id_XO, e.XO_Num),
                ex.what());
    return false;
  }
  if (Description != nullptr) *Description = DescribeEntry(e);
  return true;
}

bool TKrnGsmNotify::DeleteNotifyByCust(const TRecNotifyByCust& Entry) {
  bool ok = false;
  std::int32_t left = 0;
  try {
    std::unique_lock lock(krnGsmNotifyAccessSynchronizer);
    ok = fQueue.Delete(Entry.id);
    left = fQueue.Count();
  } catch (const std::exception& e) {
    KrnLogError(Format("TKrnGsmNotify.iDeleteNotifyByCustSortById(id=%d) -> ", Entry.id), e.what());
  }
  flastSendSMS.store(KrnNow());
  LogInform(Format("Удаление из очереди уведомления \"%s\", для карточки %s (id_obj = %d, id_notify = %d) на "
                   "телефон %s. Количество оповещений в очереди %d",
                   GetNotifyEventText(Entry.pmCode, false), CardNumText(Entry.id_cust), Entry.id_device, Entry.id,
                   Entry.fphone, left));
  return ok;
}

std::optional<TRecNotifyByCust> TKrnGsmNotify::GetNotifyByIndex(std::int32_t Index) {
  std::shared_lock lock(krnGsmNotifyAccessSynchronizer);
  return fQueue.ByIndex(Index);
}

std::optional<TRecNotifyByCust> TKrnGsmNotify::GetNotifyById(std::uint32_t Id) {
  std::shared_lock lock(krnGsmNotifyAccessSynchronizer);
  return fQueue.ById(Id);
}

TNotifyArray TKrnGsmNotify::getNotifyByCustByDevIdPhone(std::int32_t Device, const std::string& Phone) {
  TNotifyArray found;
  {
    std::shared_lock lock(krnGsmNotifyAccessSynchronizer);
    found = fQueue.ByDevPhone(Device, Phone);
  }
  if (found.empty())
    LogExt(Format("Ошибка в getNotifyByCustByDevIdPhone(id_device=%d; phone=%s) recPoz = %d", Device, Phone, -1));
  return found;
}

std::int32_t TKrnGsmNotify::QueueCount() {
  std::shared_lock lock(krnGsmNotifyAccessSynchronizer);
  return fQueue.Count();
}

bool TKrnGsmNotify::QueueConsistent() {
  std::shared_lock lock(krnGsmNotifyAccessSynchronizer);
  return fQueue.Consistent() && fQueue.Capacity() == fQueue.KeyCapacity();
}

// --- Live time.

void TKrnGsmNotify::CheckLiveTimeEvents(std::int32_t& Cursor) {
  try {
    const TDateTime now = KrnNow();
    if (QueueCount() == 0 || GsmNotifyMsSince(dtCheckNotifyLive, now) <= kLiveCheckEveryMs) return;
    const std::optional<TRecNotifyByCust> atCursor = GetNotifyByIndex(Cursor);
    const std::uint32_t notedId = atCursor ? atCursor->id : 0;
    dtCheckNotifyLive = now;
    LogExt("Запуск процедуры проверки времени жизни событий для SMS-уведомлений.");
    std::vector<std::pair<std::int32_t, std::string>> oldKeys;
    {
      std::shared_lock lock(krnGsmNotifyAccessSynchronizer);
      for (const TRecNotifyByCust& e : fQueue.IdList()) {
        if (GsmNotifyMsSince(e.addDT, now) <= kDayMs) break;
        oldKeys.emplace_back(e.id_device, e.fphone);
      }
    }
    std::set<std::pair<std::int32_t, std::string>> examined;  // the TIgnoryObjList
    std::vector<std::uint32_t> marked;
    for (const auto& key : oldKeys) {
      if (!examined.insert(key).second) continue;
      TNotifyArray entries = getNotifyByCustByDevIdPhone(key.first, key.second);
      std::sort(entries.begin(), entries.end(),
                [](const TRecNotifyByCust& A, const TRecNotifyByCust& B) { return A.id < B.id; });
      std::size_t runStart = 0;
      while (runStart < entries.size()) {
        std::size_t runEnd = runStart;
        while (runEnd < entries.size() && entries[runEnd].pmCode == entries[runStart].pmCode) ++runEnd;
        if (runEnd == entries.size()) break;  // the newest run stays
        for (std::size_t i = runStart; i < runEnd && GsmNotifyMsSince(entries[i].addDT, now) > kDayMs; ++i)
          marked.push_back(entries[i].id);
        runStart = runEnd;
      }
    }
    if (!marked.empty()) LogInform("Начинаем удалять события для SMS-уведомлений с истекшим временем жизни.");
    std::int32_t deleted = 0;
    for (const std::uint32_t id : marked) {
      const std::optional<TRecNotifyByCust> e = GetNotifyById(id);
      if (!e || !DeleteNotifyByCust(*e)) continue;
      ++deleted;
      if (Cursor > 0 && id < notedId) --Cursor;
    }
    LogInform(Format("В ходе проверки времени жизни событий для SMS-уведомлений удалено событий - %d.", deleted));
    LogExt("Завершение процедуры проверки времени жизни событий для SMS-уведомлений.");
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.CheckLiveTimeEvents ->", e.what());
  }
}

// --- Stall report.

void TKrnGsmNotify::CheckAndLogProblemSendSMS(std::int32_t Cursor, std::int32_t SenderIndex) {
  try {
    const TDateTime now = KrnNow();
    if (GsmNotifyMsSince(lastCheckProblemSendSMS, now) <= kProblemCheckEveryMs) return;
    const TDateTime lastSend = flastSendSMS.load();
    const std::optional<TRecNotifyByCust> oldest = GetNotifyByIndex(0);
    if (GsmNotifyMsSince(lastSend, now) > kProblemIdleMs && oldest && GsmNotifyMsSince(oldest->addDT, now) > kProblemIdleMs) {
      bool error = false;
      if (GsmNotifyMsSince(oldest->addDT, now) > kDayMs) {
        error = lastSend > lastWriteErrSendSMS ? GsmNotifyMsSince(lastSend, now) > kDayMs
                                               : GsmNotifyMsSince(lastWriteErrSendSMS, now) > kDayMs;
      }
      const std::int32_t level = GsmNotifyLogLevel.load();
      if (level >= 1 || error) {
        std::string senders;
        std::int32_t senderCount = 0;
        {
          std::lock_guard lock(fSendersLock);
          senderCount = static_cast<std::int32_t>(arrSender.size());
          for (const TRecSenderSMS& s : arrSender) {
            if (!senders.empty()) senders += ", ";
            senders += Format("[id=%d;name=%s;type=%d;use_for_notify=%d]", s.id, s.fnameBK, +s.type_,
                              +s.use_for_notify);
          }
        }
        std::string ids;
        std::int32_t count = 0;
        {
          std::shared_lock lock(krnGsmNotifyAccessSynchronizer);
          count = fQueue.Count();
          for (const TRecNotifyByCust& e : fQueue.IdList()) {
            if (!ids.empty()) ids += ", ";
            ids += std::to_string(e.id);
          }
        }
        const std::string oldestAt = FormatDT("dd.mm.yyyy hh:nn:ss", oldest->addDT);
        const std::string line2 =
            Format("Количество терминалов для отправки: %d (%s) (номер выбранного терминал для отправки = %d)",
                   senderCount, senders, SenderIndex);
        const std::string line3 =
            Format("Количество уведомлений в очереди: %d (%s) (позиция для выборки из очереди уведомлений = %d)",
                   count, ids, Cursor);
        if (level >= 1) {
          std::string since;
          if (lastSend > 0) since = Format("%d сек.", static_cast<std::int32_t>(GsmNotifyMsSince(lastSend, now) / 1000));
          else if (dtFirstSMSList > 0)
            since = Format("%d сек.", static_cast<std::int32_t>(GsmNotifyMsSince(dtFirstSMSList, now) / 1000));
          else
            since = Format("с момента запуска потока рассылки SMS-уведомлений (%s)",
                           FormatDT("dd.mm.yyyy hh:nn:ss", dtStartThread));
          LogInform("Внимание " + since +
                    Format(" не отправлялись SMS в очереди %d уведомлений, самое ранее из них было добавлено в %s",
                           count, oldestAt));
          LogInform(line2);
          LogInform(line3);
        }
        if (error) {
          const TDateTime from = lastSend > 0 ? lastSend : (dtFirstSMSList > 0 ? dtFirstSMSList : dtStartThread);
          const std::string hours = Format("%d ч.", static_cast<std::int32_t>(GsmNotifyMsSince(from, now) / 3600000));
          KrnLogError("TKrnGsmNotify.CheckAndLogProblemSendSMS",
                      Format("Внимание %s не отправлялись SMS в очереди %d уведомлений, самое ранее из них было "
                             "добавлено в %s",
                             hours, count, oldestAt) +
                          "\n" + line2 + "\n" + line3);
          lastWriteErrSendSMS = now;
        }
      }
    }
    lastCheckProblemSendSMS = now;
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.CheckAndLogProblemSendSMS ->", e.what());
  }
}

// --- Parameters and time zones.

void TKrnGsmNotify::CheckParamValues() {
  try {
    const TDateTime now = KrnNow();
    if (GsmNotifyMsSince(lastCheckParamValue, now) <= kParamCheckEveryMs) return;
    lastCheckParamValue = now;
    const std::int32_t obj = parSmsObjectNameKind.load();
    const bool xo = parSmsKeyHolderInfo.load();
    const std::int32_t zone = parSmsZoneNameKind.load();
    SetExecPosition(10);
    if (obj != fParObjInfoInSMS) LogParamValue(566, true, obj, fParObjInfoInSMS);
    if (xo != fParAddInfoXOInSMS) LogParamValue(514, true, xo ? 1 : 0, fParAddInfoXOInSMS ? 1 : 0);
    if (zone != fParZoneInfoInSMS) LogParamValue(567, true, zone, fParZoneInfoInSMS);
    SetExecPosition(11);
    fParObjInfoInSMS = obj;
    fParAddInfoXOInSMS = xo;
    fParZoneInfoInSMS = zone;
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.CheckParamValues ->", e.what());
  }
}

void TKrnGsmNotify::TimeZoneDuty() {
  try {
    TkrnTimeZonesCache* zones = krnTimeZonesCache.load();
    if (zones == nullptr) return;
    Tabc changed;
    zones->CalcCurBias_ByAllTimeZome(changed, false);
    if (!changed.empty()) WardexAPI_1::SendMassTimeZoneModify(changed);
  } catch (const std::exception& e) {
    KrnLogError("TKrnGsmNotify.TimeZoneDuty ->", e.what());
  }
}

// --- The cycle.

void TKrnGsmNotify::DoCycle() {
  SetExecPosition(0);
  const TDateTime now = KrnNow();
  if (GsmNotifyMsSince(flastUpdArrSender.load(), now) > kSenderRefreshMs) {
    SetExecPosition(2);
    AddSenderOnArray();
    flastUpdArrSender.store(now);
    SetExecPosition(4);
    SetExecPosition(5);
    TimeZoneDuty();
  }
  SetExecPosition(7);
  CheckParamValues();
  TkrnTimeZonesCache* zones = krnTimeZonesCache.load();
  if (zones != nullptr && KrnNow() > zones->NextCheck()) {
    SetExecPosition(20);
    SetExecPosition(22);
    TimeZoneDuty();
  }
  SetExecPosition(30);
  CheckAndLogProblemSendSMS(fCursor, fSenderIndex);
  SetExecPosition(32);
  ProcessBufferNotify();
  SetExecPosition(34);
  CheckLiveTimeEvents(fCursor);
  SetExecPosition(36);
  bool haveSenders = false;
  {
    std::lock_guard lock(fSendersLock);
    haveSenders = !arrSender.empty();
  }
  if (haveSenders) GenerateSMSByNotifyStack(fCursor, fSenderIndex);
  SetExecPosition(38);
}

void TKrnGsmNotify::Execute() {
  while (!Terminated()) {
    try {
      if (ExitFromOurThread()) break;
      DoCycle();
      if (ExitFromOurThread()) break;
      DoSleep(false, kCycleMs);
    } catch (const std::exception& e) {
      KrnLogError("TKrnGsmNotify.Execute ->", e.what());
      DoSleep(false, kCycleMs);
    }
  }
}

// --- The single instance.

bool InitGsmNotifySender(void* Owner, const TDM_44& maindb) {
  std::lock_guard lock(GsmNotifyOwnerLock);
  try {
    if (GsmNotifyOwner && !GsmNotifyOwner->Finished()) return true;
    KrnGsmNotify.store(nullptr);
    GsmNotifyOwner.reset();
    if (TConfig* config = QardoApp::Config()) {
      if (const auto* settings = dynamic_cast<const TCfg*>(config->Cfg())) {
        GsmNotifyLogLevel.store(settings->DoLogGSMNotifyLevel());
        GsmNotifyMapService.Set(settings->SmsMapService());
      }
    }
    GsmNotifyOwner = GsmNotifyMaker ? GsmNotifyMaker(Owner, maindb) : TThread::Create<TKrnGsmNotify>(Owner, maindb, 0);
    if (!GsmNotifyOwner) return false;
    KrnGsmNotify.store(GsmNotifyOwner.get());
    return true;
  } catch (const std::exception& e) {
    KrnLogError("InitGsmNotifySender ->", e.what());
  }
  return false;
}

void FreeGsmNotifySender() {
  std::lock_guard lock(GsmNotifyOwnerLock);
  KrnGsmNotify.store(nullptr);
  GsmNotifyOwner.reset();
}

bool DoneGsmNotifySender(std::int32_t WaitMs) {
  std::lock_guard lock(GsmNotifyOwnerLock);
  KrnGsmNotify.store(nullptr);
  if (!GsmNotifyOwner) return true;
  if (GsmNotifyOwner->Started()) {
    try {
      GsmNotifyOwner->Terminate();
    } catch (const std::exception& e) {
      // The stop request is set before the hook that raised.
      KrnLogError("DoneGsmNotifySender ->", e.what());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(WaitMs, 0));
    while (!GsmNotifyOwner->Finished()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        // Still in its cycle: freeing it would wait without bound or pull it from under itself.
        (void)GsmNotifyOwner.release();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  GsmNotifyOwner.reset();
  return true;
}

}  // namespace qardoa::krn
