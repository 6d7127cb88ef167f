// Start-up loads of the object cache's side tables (strings, object links and event
// sounds, number ranges, scripts, the saved device channel states), of the device
// connectivity limits, and the upkeep of the built-in "112" executor entry.
#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/feeds/dictionary_entries.h"
#include "kernel/globals/device_connectivity.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/hex_texts.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/small_helpers.h"
#include "kernel/globals/video_stream_url.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/vehicles/org_react_list.h"

namespace qardoa::krn {

namespace {

std::int32_t SideInt(const TKrnQuery& Q, const char* Name) {
  const TFbField f = Q.FieldByName(Name);
  return f.IsNull() ? 0 : f.AsInteger();
}

std::string SideText(const TKrnQuery& Q, const char* Name) { return Q.FieldByName(Name).AsString(); }

std::string ObjectDataSql(std::int32_t Type, std::int32_t Number) {
  return "select ID, (select DATA from OBJECTS_PROPERTIES op where op.ID=o.ID) as DATA from OBJECTS o where "
         "NCNTYPE=" + std::to_string(Type) + " and NUMBER=" + std::to_string(Number);
}

std::string CameraStreamText(const std::string& Data) {
  std::string address = GetTagValue(Data, "IPADDRESS");
  std::int32_t plain = 0;
  if (TryStrToInt32(address, plain)) address = IPaddress2Str(static_cast<std::uint32_t>(plain));
  const std::string url = BuildVideoStreamUrl(GetTagValue(Data, "VIDEO_STREAM"), GetTagValue(Data, "USER_NAME"),
                                              GetTagValue(Data, "USER_PASSWORD"), address,
                                              GetTagValue(Data, "PORT"));
  return "<STREAM>" + url + "</STREAM>" + "<SHOWWITHALARM>" + GetTagValue(Data, "SHOWWITHALARM") +
         "</SHOWWITHALARM>" + "<SHOW_IN_BROWSER>" + GetTagValue(Data, "SHOW_IN_BROWSER") + "</SHOW_IN_BROWSER>" +
         "<RTSP_TRANSPORT>" + GetTagValue(Data, "RTSP_TRANSPORT") + "</RTSP_TRANSPORT>";
}

// One read of the strings load: every row handed to Add until it refuses one; the count
// of rows added, -1 when the transaction did not start.
template <class TRowText>
std::int32_t ReadStrings(TDM_44& Dm, TkrnObjCh& Cache, const std::string& Sql, const char* BeforeLine,
                         bool FillingLines, std::int32_t Type, TRowText&& RowText) {
  if (!Dm.StartTransaction(Dm.xROQuery)) return -1;
  KrnLogInfo(BeforeLine);
  Dm.Exec_Query(Dm.xROQuery, Sql, true, true);
  if (FillingLines) {
    KrnLogInfo("  Записи из БД выбраны");
    KrnLogInfo("  Заполняем локальную копию строковых данных...");
  }
  std::int32_t count = 0;
  for (; !Dm.xROQuery.Eof(); Dm.xROQuery.Next()) {
    if (!Cache.Strings_AddString(SideInt(Dm.xROQuery, "ID"), Type, RowText(Dm.xROQuery))) break;
    ++count;
  }
  return count;
}

constexpr std::int32_t kSoundPrograms[] = {4, 24, 25, 29, 30};
constexpr int kMaxSoundsPerProgram = 50;

// The event-sound links of one program in a profile's settings.
std::int32_t AddProfileSounds(TkrnObjCh& Cache, const std::string& Settings, std::int32_t Profile,
                              std::int32_t Program) {
  std::string text = Settings;
  for (const char* element : {"PROPERTIES", "EVENTS_SOUNDS"}) {
    if (text.empty()) break;
    if (std::string(element) == "PROPERTIES") {
      text = GetValueFromXMLWithParam(text, "PROGRAM", "ID", std::to_string(Program));
      if (text.empty()) break;
    }
    text = GetValueFromXML(text, element);
  }
  std::int32_t added = 0;
  for (int i = 0; i < kMaxSoundsPerProgram && !text.empty(); ++i) {
    const std::size_t before = text.size();
    const std::string sound = GetValueFromXMLwithDelete(text, "SOUND");
    if (text.size() == before) break;
    const std::int32_t code = GetValueFromXML(sound, "CODE", 0, nullptr);
    if (code <= 0) continue;
    TLinksSoundsByProfileTableRec rec;
    rec.ID_EVENT = code;
    rec.ID_PROFILE = Profile;
    rec.ID_PROG = Program;
    if (Cache.LinksSound_AddLinkInfo(rec)) ++added;
  }
  return added;
}

bool ConnectivityBefore(const TDeviceConnectivityListRec& A, const TDeviceConnectivityListRec& B) {
  if (A.TypeId != B.TypeId) return A.TypeId < B.TypeId;
  if (A.SubtypeId != B.SubtypeId) return A.SubtypeId < B.SubtypeId;
  if (A.ChildTypeId != B.ChildTypeId) return A.ChildTypeId < B.ChildTypeId;
  return A.ChildSubtypeId < B.ChildSubtypeId;
}

}  // namespace

bool TDM_44::xKrnFillInStringsTable(const std::string& PreviosFunction, bool DoClearTable) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  std::int32_t total = 0;
  try {
    if (DoClearTable) cache->Strings_ClearTable();
    KrnLogInfo("Создаем локальную копию строковых данных");
    KrnLogInfo(std::to_string(sizeof(std::int32_t) * 2 + sizeof(std::string)) + " b");
    const std::int32_t clients = ReadStrings(*this, *cache, ObjectDataSql(178, 1), "  Выбираем записи из БД...", true, 1,
                                             [](const TKrnQuery& q) { return GetTagValue(SideText(q, "DATA"), "DOM_CLIENTS"); });
    if (clients < 0) return false;
    total += clients;
    const std::int32_t cameras =
        ReadStrings(*this, *cache, ObjectDataSql(178, 102), "  Выбираем из БД информацию об IP-камерах...", false, 1,
                    [](const TKrnQuery& q) { return CameraStreamText(SideText(q, "DATA")); });
    if (cameras < 0) return total > 0;
    total += cameras;
    TKrnCacheReactexec* executors = KrnCacheReactexec();
    const std::int32_t labels = ReadStrings(
        *this, *cache,
        "select ID, NCNTYPE, (select DATA from OBJECTS_PROPERTIES op where op.ID=l.ID) as DATA from LABELS L where "
        "NCNTYPE in (280,360)",
        "  Выбираем записи из БД для LABELS...", true, 4, [executors](const TKrnQuery& q) {
          const std::string data = SideText(q, "DATA");
          if (executors != nullptr && SideInt(q, "NCNTYPE") == 280)
            executors->UpdateYxolIdent(SideInt(q, "ID"), GetValueFromXML(data, "ID_GPRS"));
          return data;
        });
    if (labels < 0) return total > 0;
    total += labels;
    const std::int32_t documents = ReadStrings(
        *this, *cache,
        "select ID, (select DATA from OBJECTS_PROPERTIES op where op.ID=o.ID) as DATA from OBJECTS o where NCNTYPE "
        "in (297,201)",
        "  Выбираем записи из БД...", true, 1, [](const TKrnQuery& q) { return SideText(q, "DATA"); });
    if (documents < 0) return total > 0;
    total += documents;
    KrnLogInfo("  Заполнили локальную копию строковых данных. Всего записей: " + std::to_string(total));
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xKrnFillInStringsTable)  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  // Committed here rather than left to the next transaction start on this query.
  CommitTransaction(xROQuery);
  return total > 0;
}

bool TDM_44::xKrnFillInObjLinksTable(const std::string& PreviosFunction) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  std::int32_t links = 0;
  try {
    cache->Links_ClearTable();
    KrnLogInfo("Создаем локальную копию таблицы связей объектов");
    KrnLogInfo(std::to_string(sizeof(TLinksTableRec)) + " b");
    KrnLogInfo("  Выбираем записи из БД...");
    if (!StartTransaction(xROQuery)) return false;
    Exec_Query(xROQuery, "select * from links order by id", true, true);
    KrnLogInfo("  Записи из БД выбраны");
    KrnLogInfo("  Заполняем локальную копию таблицы связей...");
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      TLinksTableRec rec;
      rec.id = SideInt(xROQuery, "ID");
      rec.objId = SideInt(xROQuery, "OBJID");
      rec.parID = SideInt(xROQuery, "PARID");
      rec.CATEGORY = SideInt(xROQuery, "CATEGORY");
      rec.type_ = SideInt(xROQuery, "TYPE_");
      if (!cache->Links_AddLinkInfo(rec, thrname, "xKrnFillInObjLinksTable")) break;
      ++links;
    }
    KrnLogInfo("  Заполнили локальную копию таблицы связей. Всего записей: " + std::to_string(links));

    cache->LinksSound_ClearTable();
    KrnLogInfo("Создаем локальную копию таблицы связей звуков на события и профилей");
    KrnLogInfo(std::to_string(sizeof(TLinksSoundsByProfileTableRec)) + " b");
    KrnLogInfo("  Выбираем записи из БД...");
    if (!StartTransaction(xROQuery)) return links > 0;
    Exec_Query(xROQuery, "select id_xo, settings from users_profiles order by id_xo", true, true);
    KrnLogInfo("  Записи из БД выбраны");
    KrnLogInfo("  Заполняем локальную копию таблицы связей звуков на события и профилей...");
    std::int32_t sounds = 0;
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      const std::string settings = SideText(xROQuery, "SETTINGS");
      const std::int32_t profile = SideInt(xROQuery, "ID_XO");
      for (const std::int32_t program : kSoundPrograms) sounds += AddProfileSounds(*cache, settings, profile, program);
    }
    KrnLogInfo("  Заполнили локальную копию таблицы связей звуков на события и профилей. Всего записей: " +
               std::to_string(sounds));
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xKrnFillInObjLinksTable)  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
  return links > 0;
}

bool TDM_44::xLoadRangeTable(const std::string& PreviosFunction) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  KrnLogInfo("Ranges");
  KrnLogInfo("  Заполняем локальную таблицу диапазонов");
  cache->Ranges_ClearAllRanges();
  if (!StartTransaction(xROQuery)) return false;
  std::int32_t count = 0;
  try {
    Exec_Query(xROQuery,
               "select ID,ROOTOBJID,PARENTRANGEID,PRIMARYROOTID,STARTNUMBER,WIDTH,CARDSPERBRANCH,LABEL from "
               "pr_ranges order by ID",
               true, true);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      if (cache->Ranges_AddRange(SideInt(xROQuery, "ID"), SideInt(xROQuery, "ROOTOBJID"),
                                 SideInt(xROQuery, "PARENTRANGEID"), SideInt(xROQuery, "PRIMARYROOTID"),
                                 SideInt(xROQuery, "STARTNUMBER"), SideInt(xROQuery, "WIDTH"),
                                 static_cast<std::int16_t>(SideInt(xROQuery, "CARDSPERBRANCH")),
                                 SideText(xROQuery, "LABEL")))
        ++count;
    }
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xLoadRangeTable)  Ошибка:",
                std::string(E.what()) + "<-" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
  KrnLogInfo("  Добавили записей - " + std::to_string(count));
  return count > 0;
}

bool TDM_44::xLoadAllScriptStuff(const std::string& PreviosFunction) {
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  KrnLogInfo("SCRIPTS");
  KrnLogInfo("  Заполняем локальную таблицу сценариев.");
  if (!StartTransaction(xROQuery)) return false;
  std::int32_t scripts = 0;
  try {
    Exec_Query(xROQuery, "select ID_SCRIPT, SCRIPT, NAME from SCRIPTS order by ID_SCRIPT", true, true);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      if (cache->Scripts_AddScript(SideInt(xROQuery, "ID_SCRIPT"), xROQuery.FieldByName("SCRIPT").AsBytes(),
                                   SideText(xROQuery, "NAME")) >= 0)
        ++scripts;
    }
    KrnLogInfo("  Добавили записей - " + std::to_string(scripts));
    if (scripts > 0) {
      KrnLogInfo("OBJ_SCRIPTS");
      KrnLogInfo("  Заполняем локальную таблицу привязок сценариев.");
      Exec_Query(xROQuery, "select ID_SCRIPT,ID_OBJ from OBJ_SCRIPTS", true, true);
      std::int32_t bindings = 0;
      for (; !xROQuery.Eof(); xROQuery.Next()) {
        // Every accepted binding counts, the first (index 0) too.
        if (cache->Scripts_AddScriptLink(SideInt(xROQuery, "ID_SCRIPT"), SideInt(xROQuery, "ID_OBJ")) >= 0)
          ++bindings;
      }
      KrnLogInfo("  Добавили записей - " + std::to_string(bindings));
    }
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xLoadAllScriptStuff)  Ошибка:",
                std::string(E.what()) + "<-" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
  return scripts > 0;
}

bool TDM_44::xKrnFillInTempDevConInfoTab(const std::string& PreviosFunction) {
  const TDateTime started = Now();
  KrnLogInfo("** Заполняем временную таблицу для восстановления состояния связи приборов.");
  KrnLogInfo("  Размер одной записи равен " + std::to_string(sizeof(TDevConInfoRec)) + " b");
  TkrnObjCh* cache = kc.load();
  if (cache == nullptr) return false;
  if (!StartTransaction(xROQuery)) {
    KrnLogInfo("  Не смогли стартовать транзакцию. Выходим. Кэш не заполнен.");
    return false;
  }
  std::int32_t count = 0;
  try {
    Exec_Query(xROQuery,
               "select id, ComDevId, CurChnState, CurChnState_Changed, LastDevActivity from DevConInfo order by id",
               true, true);
    for (; !xROQuery.Eof(); xROQuery.Next()) {
      TDevConInfoRec rec{};
      rec.ID = SideInt(xROQuery, "ID");
      rec.ComDevId = SideInt(xROQuery, "COMDEVID");
      rec.CurChnState = SideInt(xROQuery, "CURCHNSTATE");
      rec.CurChnState_Changed = xROQuery.FieldByName("CURCHNSTATE_CHANGED").AsDateTime();
      rec.LastDevActivity = xROQuery.FieldByName("LASTDEVACTIVITY").AsDateTime();
      if (cache->AddTempDevConInfo(rec)) ++count;
    }
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xKrnFillInTempDevConInfoTab)  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
  KrnLogInfo(Format("** Добавлено записей - %d(%s).", count, TimeToLogStr2(Now() - started)));
  return count > 0;
}

bool TDM_44::xKrnLoadDeviceConnectivityTable(const std::string& PreviosFunction) {
  if (!StartTransaction(xROQuery)) return false;
  bool hadRows = false;
  try {
    Exec_Query(xROQuery, "select count(*) from DeviceConnectivityList", true, true);
    const std::int64_t count = xROQuery.Eof() ? 0 : xROQuery.Field(0).AsInt64();
    std::vector<TDeviceConnectivityListRec> list;
    if (count >= 1) {
      list.reserve(static_cast<std::size_t>(count));
      Exec_Query(xROQuery, "select TYPEID,SUBTYPEID,CHILDTYPEID,CHILDSUBTYPEID,MAXDEVCOUNT from deviceconnectivitylist",
                 true, true);
      for (; !xROQuery.Eof() && static_cast<std::int64_t>(list.size()) < count; xROQuery.Next()) {
        TDeviceConnectivityListRec rec;
        rec.TypeId = xROQuery.Field(0).AsInteger();
        rec.SubtypeId = xROQuery.Field(1).AsInteger();
        rec.ChildTypeId = xROQuery.Field(2).AsInteger();
        rec.ChildSubtypeId = xROQuery.Field(3).AsInteger();
        rec.MaxDevCount = static_cast<std::int16_t>(xROQuery.Field(4).IsNull() ? 0 : xROQuery.Field(4).AsInteger());
        list.push_back(rec);
      }
      std::sort(list.begin(), list.end(), ConnectivityBefore);
      hadRows = true;
    }
    const std::size_t loaded = list.size();
    SetDeviceConnectivityList(std::move(list));
    if (hadRows) KrnLogInfo("fill DeviceConnectivityTable :" + std::to_string(loaded));
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") -> xKrnLoadDeviceConnectivityTable)  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
  return hadRows;
}

void TDM_44::ppSetEnableReact112(bool Value, const std::string& PreviosFunction) {
  if (!StartTransaction(xROQuery)) return;
  try {
    Exec_Query(xROQuery, "select first 1 LABEL from LABELS where NCNTYPE = 360 and ID = -112", true, true);
    const bool present = !xROQuery.Eof();
    xROQuery.Close();
    if (!present && Value) {
      xAddLabelsLabelReturnId(*this, 360, "112", -112, 0);
      RefreshActiveOrgReactList(this);
    } else if (present && !Value) {
      xDeleteLabelsLabel(*this, -112, 360, true);
    }
    parEnableReact112.store(Value);
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + thrname + ") Функция(TDM_44.xSetEnableReact112)  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(xROQuery);
}

}  // namespace qardoa::krn
