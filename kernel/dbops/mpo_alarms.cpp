#include "kernel/dbops/mpo_alarms.h"

#include <cstring>
#include <exception>
#include <vector>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/trackers/mpo_alarm_table.h"
#include "kernel/transport/deferred_sql.h"
#include "kernel/transport/link_sends.h"

namespace qardoa::krn {

namespace {

constexpr std::int16_t kMpoAlarmDataCode = 1623;
constexpr std::uint16_t kMpoDroppedMark = 0xAA63;

std::string MpoPlace(const TDM_44& DM, std::string_view Name) {
  return "Трэд(" + DM.thrname + ") Функция(TDM_44." + std::string(Name) + ")";
}

template <class T>
void PutWire(TMpoAlarmWireBytes& Out, std::size_t Offset, T Value) {
  std::memcpy(Out.data() + Offset, &Value, sizeof(T));
}

TkrnLocalMpoAlarmTable* MpoTable() { return LocalMpoAlarmTable(); }

}  // namespace

TMpoAlarmWireBytes MpoAlarmWireBytes(const TmpoAlarmRec& Alarm) {
  TMpoAlarmWireBytes out{};
  PutWire(out, 0, Alarm.objId);
  PutWire(out, 4, Alarm.AlarmDate);
  PutWire(out, 12, Alarm.AlarmFact);
  PutWire(out, 16, Alarm.AlarmStatus);
  PutWire(out, 20, static_cast<std::int32_t>(Alarm.id));
  PutWire(out, 24, Alarm.Id_Glass);
  PutWire(out, 28, Alarm.OperActionId);
  PutWire(out, 32, std::uint32_t{0});
  PutWire(out, 36, Alarm.AlarmDate);
  out[44] = 0;
  const std::uint8_t length = std::min<std::uint8_t>(Alarm.fINFO.Bytes[0], 64);
  out[45] = length;
  std::memcpy(out.data() + 46, Alarm.fINFO.Bytes.data() + 1, length);
  return out;
}

std::uint32_t xMPO_GetAlarmIdByIdObj(TDM_44&, std::int32_t ID_OBJ, std::int32_t GlassId) {
  try {
    TkrnLocalMpoAlarmTable* table = MpoTable();
    if (table == nullptr) return 0;
    const std::vector<std::uint32_t> ids = table->GetMpoAlarmIdsList(ID_OBJ, GlassId);
    return ids.empty() ? 0 : ids.front();
  } catch (const std::exception& E) {
    KrnLogError("Функция(TDM_44.xMPO_GetAlarmIdByIdObj)", E.what());
    return 0;
  }
}

void xMPO_SmartUpdateAlarmWithStatusTecCode(TDM_44& DM, std::int32_t objid, std::uint32_t alarmId,
                                            std::int32_t GlassId, std::int32_t StatusCode, const std::string&,
                                            bool findGlassId, const std::string& comment) {
  try {
    TkrnLocalMpoAlarmTable* table = MpoTable();
    if (table == nullptr) return;
    TmpoAlarmRec rec{};
    rec.id = alarmId;
    rec.Id_Glass = GlassId;
    rec.objId = objid;
    rec.AlarmDate = KrnNow();
    rec.AlarmFact = 0;
    rec.AlarmStatus = StatusCode;
    rec.OperActionId = 0;
    rec.SetINFO(comment);
    const std::vector<std::uint32_t> ids = table->GetMpoAlarmIdsList(objid, GlassId);
    bool first = true;
    for (const std::uint32_t id : ids) {
      const std::optional<TmpoAlarmRec> standing = table->GetMpoAlarmById(id);
      if (!standing) continue;
      if (findGlassId && first && standing->Id_Glass != GlassId) {
        GlassId = standing->Id_Glass;
        rec.Id_Glass = GlassId;
      }
      first = false;
      if (standing->Id_Glass != GlassId) continue;
      if (standing->id == alarmId) return;
      xMPO_RemoveAlarm(DM, standing->id, false);
    }
    if (!table->AddMpoAlarm(rec)) return;
    MpoAlarmsHandlerAddAlarmToList(rec);
    KrnQueueQuery(
        "insert into MPO_ALARMS(ID, ID_GLASS, ID_OBJ, ALARMDATE, ALARMFACT, ALARMSTATUS, OPERACTIONID, INFO) "
        "values (?, ?, ?, ?, ?, ?, ?, ?)",
        {static_cast<std::int64_t>(rec.id), rec.Id_Glass, rec.objId, TFbValue::DateTime(rec.AlarmDate), rec.AlarmFact,
         rec.AlarmStatus, rec.OperActionId, rec.GetINFO()});
  } catch (const std::exception& E) {
    KrnLogError(MpoPlace(DM, "xMPO_SmartUpdateAlarmWithStatusTecCode"), E.what());
  }
}

bool xMPO_RemoveAlarm(TDM_44& DM, std::uint32_t alarmId, bool DoReport) {
  bool removed = false;
  try {
    TkrnLocalMpoAlarmTable* table = MpoTable();
    if (table != nullptr) {
      if (std::optional<TmpoAlarmRec> alarm = table->GetMpoAlarmById(alarmId)) {
        removed = true;
        if (DoReport) DM.xLogEvent(alarm->objId, KrnAppObjId.load(), 558, -1, 0x102000, -1, -1, "");
        alarm->OperActionId = static_cast<std::int32_t>((static_cast<std::uint32_t>(alarm->OperActionId) & 0xFFFF0000u) |
                                                        kMpoDroppedMark);
        MpoAlarmsHandlerAddAlarmToList(*alarm);
        table->DeleteMpoAlarmById(alarmId);
      }
    }
    KrnQueueQuery(Format("delete from mpo_alarms where Id=%d", static_cast<std::int32_t>(alarmId)));
  } catch (const std::exception& E) {
    KrnLogError(MpoPlace(DM, "xMPO_RemoveAlarm"), E.what());
  }
  return removed;
}

bool xMPO_RemoveAlarmByIdObj(TDM_44& DM, std::int32_t ID_OBJ, std::int32_t GlassId) {
  bool any = false;
  try {
    TkrnLocalMpoAlarmTable* table = MpoTable();
    if (table == nullptr) return false;
    for (const std::uint32_t id : table->GetMpoAlarmIdsList(ID_OBJ, GlassId))
      any = xMPO_RemoveAlarm(DM, id, false) || any;
  } catch (const std::exception& E) {
    KrnLogError(MpoPlace(DM, "xMPO_RemoveAlarmByIdObj"), E.what());
  }
  return any;
}

bool TDM_44::xMPO_FillAlarmsTable(const std::string& PreviosFunction) {
  TkrnLocalMpoAlarmTable* table = MpoTable();
  if (table == nullptr) return false;
  KrnLogInfo("Заполняем локальную таблицу тревог МПО...");
  KrnLogInfo(Format("  Размер одной записи в кэше равен %d байт", static_cast<std::int32_t>(sizeof(TmpoAlarmRec))));
  KrnLogInfo("  Выбираем записи из БД...");
  if (!StartTransaction(X2)) return false;
  bool result = false;
  try {
    Exec_Query(X2, "select * from mpo_alarms order by id", true, true);
    KrnLogInfo("  Записи из БД выбраны");
    KrnLogInfo("  Заполняем локальную таблицу тревог и индексы...");
    std::int32_t added = 0;
    for (; !X2.Eof(); X2.Next()) {
      TmpoAlarmRec rec{};
      rec.id = static_cast<std::uint32_t>(X2.FieldByName("ID").AsInt64());
      rec.Id_Glass = X2.FieldByName("ID_GLASS").IsNull() ? 0 : X2.FieldByName("ID_GLASS").AsInteger();
      rec.objId = X2.FieldByName("ID_OBJ").IsNull() ? 0 : X2.FieldByName("ID_OBJ").AsInteger();
      rec.AlarmDate = X2.FieldByName("ALARMDATE").IsNull() ? 0 : X2.FieldByName("ALARMDATE").AsDateTime();
      rec.AlarmFact = X2.FieldByName("ALARMFACT").IsNull() ? 0 : X2.FieldByName("ALARMFACT").AsInteger();
      rec.AlarmStatus = X2.FieldByName("ALARMSTATUS").IsNull() ? 0 : X2.FieldByName("ALARMSTATUS").AsInteger();
      rec.OperActionId = X2.FieldByName("OPERACTIONID").IsNull() ? 0 : X2.FieldByName("OPERACTIONID").AsInteger();
      rec.SetINFO(X2.FieldByName("INFO").IsNull() ? std::string() : X2.FieldByName("INFO").AsString());
      if (!table->AddMpoAlarm(rec)) break;
      ++added;
    }
    result = true;
    KrnLogInfo(Format("  Заполнили локальную таблицу тревог МПО. Всего записей: %d", added));
  } catch (const std::exception& E) {
    KrnLogError(MpoPlace(*this, "xMPO_FillAlarmsTable") + "  Ошибка:",
                std::string(E.what()) + "\r\nВызовы:" + PreviosFunction);
  }
  CommitTransaction(X2);
  return result;
}

bool xMPO_SendAllAlarms(TDM_44& DM, std::uint64_t Link, TKrnMemoryStream& tms, bool ToMemory) {
  try {
    TkrnLocalMpoAlarmTable* table = MpoTable();
    std::vector<std::uint8_t> bytes;
    std::int32_t count = 0;
    if (table != nullptr) {
      for (const std::int32_t pot : {1, 2, 4}) {
        for (const std::uint32_t id : table->GetMpoAlarmIdsList(-1, pot)) {
          const std::optional<TmpoAlarmRec> alarm = table->GetMpoAlarmById(id);
          if (!alarm) continue;
          const TMpoAlarmWireBytes wire = MpoAlarmWireBytes(*alarm);
          bytes.insert(bytes.end(), wire.begin(), wire.end());
          ++count;
        }
      }
    }
    if (ToMemory) {
      const std::size_t end = tms.Bytes.size();
      tms.Bytes.insert(tms.Bytes.end(), bytes.begin(), bytes.end());
      tms.Position = end + bytes.size();
    } else if (count > 0 && !bytes.empty()) {
      TKrnMemoryStream ms;
      ms.Bytes = std::move(bytes);
      SendMSDataToClientByLink(ms, kMpoAlarmDataCode, Link, "<MpoAlarmDataEnd/>", true);
    }
    return true;
  } catch (const std::exception& E) {
    KrnLogError(MpoPlace(DM, "xMPO_SendAllAlarms"), E.what());
    return false;
  }
}

}  // namespace qardoa::krn
