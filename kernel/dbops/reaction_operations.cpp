#include "kernel/dbops/reaction_operations.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <utility>

#include "framework/base/format.h"
#include "kernel/alarms/reaction_executor_cache.h"
#include "kernel/dbops/alarm_lookups.h"
#include "kernel/dbops/alarm_records.h"
#include "kernel/dbops/card_info.h"
#include "kernel/dbops/card_state_writes.h"
#include "kernel/dbops/mpo_alarms.h"
#include "kernel/dbops/reaction_distribution.h"
#include "kernel/dbops/reaction_set_action.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/kernel_start_values.h"
#include "kernel/globals/state_words.h"
#include "kernel/objcache/alarm_auto_end.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/requests/rights_model.h"
#include "kernel/trackers/mpo_alarm_table.h"
#include "kernel/types/kernel_routines.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kCrewOrOrgUserReact = -112;
constexpr std::uint32_t kOperatorEventClass = 0x40100000;
constexpr std::uint32_t kReactServiceEventClass = 0x100000;
constexpr std::uint32_t kKernelEventClass = 0x200000;

std::string ReactPlace(const TDM_44& DM, std::string_view Name) {
  return "Трэд(" + DM.thrname + ") Функция(TDM_44." + std::string(Name) + ")";
}

// A write callback: runs Body in a transaction of X2; its result, false when no
// transaction started or the body failed.
template <class TBody>
bool ReactWrite(TDM_44& DM, std::string_view Name, TBody&& Body) {
  try {
    if (!DM.StartTransaction(DM.X2)) return false;
    bool done = false;
    try {
      done = Body();
    } catch (...) {
      DM.CommitTransaction(DM.X2);
      throw;
    }
    return DM.CommitTransaction(DM.X2) && done;
  } catch (const std::exception& E) {
    KrnLogError(ReactPlace(DM, Name), E.what());
    return false;
  }
}

// The user and class of an action's event by its operator id.
void ReactEventUser(const TDM_44& DM, std::int32_t operId, std::int32_t& User, std::uint32_t& EvClass) {
  const std::int32_t kernel = KrnAppObjId.load();
  if (operId >= 0) {
    User = operId;
    EvClass = kOperatorEventClass;
  } else if (operId == -1) {
    User = DM.US_Op_id;
    EvClass = kOperatorEventClass;
  } else if (operId == kCrewOrOrgUserReact) {
    User = kCrewOrOrgUserReact;
    EvClass = kReactServiceEventClass;
  } else if (operId == -kernel) {
    User = kernel;
    EvClass = kKernelEventClass;
  } else {
    User = kernel;
    EvClass = 0;
  }
}

// A card's alarm in one of the pots, trying them in order; the pot found.
std::uint32_t CardAlarmInPots(TDM_44& DM, std::int32_t custId, std::initializer_list<std::int32_t> Pots,
                              std::int32_t& Pot) {
  for (const std::int32_t pot : Pots) {
    if (const std::uint32_t id = xGetAlarmIdByCustID(DM, custId, pot); id != 0) {
      Pot = pot;
      return id;
    }
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Callbacks

bool AlarmreactDBFunc_Add(TDM_44& DM, std::uint32_t idAlarm, std::int32_t idExec, std::int32_t idCust,
                          std::int32_t idDevice, TDateTime dtEvent, std::int32_t dtOffset) {
  return ReactWrite(DM, "AlarmreactDBFunc_Add", [&] {
    DM.X2.SetSQL(
        "insert into REACTION_GZ_ALARM(ALARMID, CLIENTID, CUSTID, DATEEVENT, DATEEVENT_OFFSET, STATE, OBJID) "
        "values (:ALARMID, :CLIENTID, :CUSTID, :DATEEVENT, :DATEEVENT_OFFSET, 0, :OBJID)");
    DM.X2.SetParam("ALARMID", static_cast<std::int64_t>(idAlarm));
    DM.X2.SetParam("CLIENTID", idExec);
    DM.X2.SetParam("CUSTID", idCust);
    DM.X2.SetParam("DATEEVENT", TFbValue::DateTime(dtEvent));
    DM.X2.SetParam("DATEEVENT_OFFSET", dtOffset);
    DM.X2.SetParam("OBJID", idDevice);
    return DM.Exec_SQL(DM.X2, "", false);
  });
}

bool AlarmreactDBFunc_Action(TDM_44& DM, std::uint32_t idAlarm, std::int32_t idExec, std::int32_t idOper,
                             TDateTime dt, std::int32_t dtOffset, std::uint16_t code, const std::string& comment,
                             std::int32_t& idAction) {
  idAction = -1;
  return ReactWrite(DM, "AlarmreactDBFunc_Action", [&] {
    DM.X2.SetSQL(
        "select IDACTION from ADD_ACTION_REACTION_GZ_ALARM(:IDALARM, :IDCLIENT, :DT, :DT_OFFSET, :IDOPERATOR, "
        ":ACTIONCODE, :SCOMMENT)");
    DM.X2.SetParam("IDALARM", static_cast<std::int64_t>(idAlarm));
    DM.X2.SetParam("IDCLIENT", idExec);
    DM.X2.SetParam("DT", TFbValue::DateTime(dt));
    DM.X2.SetParam("DT_OFFSET", dtOffset);
    DM.X2.SetParam("IDOPERATOR", idOper);
    DM.X2.SetParam("ACTIONCODE", static_cast<std::int32_t>(code));
    DM.X2.SetParam("SCOMMENT", comment);
    DM.Exec_Query(DM.X2, "", true, false);
    if (DM.X2.Eof()) return false;
    idAction = DM.X2.FieldByName("IDACTION").AsInteger();
    return true;
  });
}

bool AlarmreactDBFunc_ActionSetEvId(TDM_44& DM, std::int32_t idAction, std::uint32_t idEvent) {
  return ReactWrite(DM, "AlarmreactDBFunc_ActionSetEvId", [&] {
    return DM.Exec_SQL(DM.X2,
                       Format("update REACTION_GZ_ALARM_ACTION set EVENTID = %d where ACTIONID = %d",
                              static_cast<std::int32_t>(idEvent), idAction),
                       false);
  });
}

bool AlarmreactDBFunc_ActionSetEvIdByAlarmId(TDM_44& DM, std::uint32_t AlarmId, std::uint32_t idEvent) {
  return ReactWrite(DM, "AlarmreactDBFunc_ActionSetEvIdByAlarmId", [&] {
    const auto alarm = static_cast<std::int32_t>(AlarmId);
    return DM.Exec_SQL(DM.X2,
                       Format("update REACTION_GZ_ALARM_ACTION RGZA set RGZA.EVENTID=%d where RGZA.alarmid=%d and "
                              "RGZA.actionid=(select max(actionid) from REACTION_GZ_ALARM_ACTION where alarmid=%d)",
                              static_cast<std::int32_t>(idEvent), alarm, alarm),
                       false);
  });
}

bool AlarmreactDBFunc_Archive(TDM_44& DM, std::int32_t& idRecord, std::uint32_t idAlarm, std::int32_t idExec) {
  bool total = false;
  ReactWrite(DM, "AlarmreactDBFunc_Archive", [&] {
    DM.Exec_Query(DM.X2,
                  Format("select ID_RECORD, TOTAL_ARCHIVAL from ARJOURNAL_SAVE(%d, %d)",
                         static_cast<std::int32_t>(idAlarm), idExec),
                  true, false);
    if (DM.X2.Eof()) return false;
    idRecord = DM.X2.FieldByName("ID_RECORD").AsInteger();
    total = DM.X2.FieldByName("TOTAL_ARCHIVAL").AsString() == "1";
    return true;
  });
  return total;
}

bool xReactGetInfoAlarm(TDM_44& DM, bool isMPO, std::uint32_t alarmId, TDateTime& dtAlarm, std::int32_t& objid,
                        std::int32_t custId) {
  try {
    if (alarmId == 0) return false;
    if (isMPO) {
      if (TkrnLocalMpoAlarmTable* table = LocalMpoAlarmTable()) {
        if (const auto mpo = table->GetMpoAlarmById(alarmId)) {
          dtAlarm = KrnLocalToUTC(mpo->AlarmDate);
          objid = mpo->objId;
          return true;
        }
      }
    }
    TAlarmRec alarm{};
    if (xGetAlarmRecByAlarmId(DM, alarmId, alarm)) {
      dtAlarm = KrnLocalToUTC(alarm.AlarmDate);
      objid = alarm.ObjId;
      return true;
    }
    if (TkrnObjCh* cache = kc.load()) {
      if (const PKrnConfigTreeNodeRec2 node = cache->Get_ObjectByCustId(custId, DM.thrname)) objid = node->id;
    }
  } catch (const std::exception& E) {
    KrnLogError(ReactPlace(DM, "xReactGetInfoAlarm"), E.what());
  }
  return false;
}

bool xReactSmartUpdateAlarm(TDM_44& DM, std::uint32_t& alarmId, std::int32_t reactId, std::int32_t custId,
                            std::int32_t deviceId, std::uint16_t action, std::int32_t operId,
                            const std::string& comment, std::uint32_t& eventId, bool updAlarm, std::uint32_t anId) {
  try {
    if (action == 1014 || action == 768 || action == 772 || action == 1019) return false;
    const bool mpo = custId == kMobileObjectCard;
    TkrnObjCh* cache = kc.load();
    std::int32_t device = deviceId;
    if (!mpo) {
      const PKrnConfigTreeNodeRec2 node = cache != nullptr ? cache->Get_ObjectByCustId(custId, DM.thrname) : nullptr;
      device = node != nullptr && node->id > 0 ? node->id : xGetOpidByCustIdFromDB(DM, custId);
    }
    const std::int32_t logCard = mpo ? -1 : custId;
    std::string text = comment;
    if (text.empty()) {
      if (TKrnCacheReactexec* execs = KrnCacheReactexec()) text = execs->GetName(reactId);
    }
    if (eventId == 0) {
      std::int32_t user = 0;
      std::uint32_t evClass = 0;
      ReactEventUser(DM, operId, user, evClass);
      eventId = DM.xLogEvent(device, user, action, -1, evClass, logCard, -1, text);
      DM.xUpdateAnothercustLastEI(static_cast<std::int32_t>(eventId), logCard);
    }
    if (action == 1011 || action == 1012 || action == 1017 || action == 760 || action == 2017 || action == 765)
      return false;

    std::int32_t attrs = 4;
    if (alarmId == 0) {
      DM.xUpdateDeviceState(device, 7, -1, -1);
      xUpdateCustState2(DM, custId, 7, -1, true, 0, 0, 0, true);
    } else {
      if (anId == 0) anId = alarmId;
      TAlarmRec standing{};
      attrs = xGetAlarmRecByAlarmId(DM, anId, standing) && (standing.AlarmFact & 0x08) != 0 ? standing.AlarmFact : 5;
    }
    std::int32_t pot = 2;
    if (mpo) {
      pot = 1;
    } else if (cache != nullptr && cache->Get_IsInTestMode(device, custId)) {
      pot = 10;
    }
    bool write = updAlarm;
    if (write && alarmId != 0) {
      if (mpo) {
        TkrnLocalMpoAlarmTable* table = LocalMpoAlarmTable();
        write = table != nullptr && !table->GetMpoAlarmIdsList(device, pot).empty();
      } else {
        write = CardAlarmInPots(DM, custId, {pot, 3, 4}, pot) != 0;
      }
    }
    if (write) {
      if (mpo) {
        xMPO_SmartUpdateAlarmWithStatusTecCode(DM, device, eventId, pot, action, "TDM_44.xReactSmartUpdateAlarm",
                                               true, "");
      } else {
        xSmartUpdateAlarmWithStatusTecCode(DM, device, custId, eventId, pot, -1, action, attrs,
                                           "TDM_44.xReactSmartUpdateAlarm");
      }
    }
    if (alarmId == 0) alarmId = mpo ? xMPO_GetAlarmIdByIdObj(DM, device, pot) : xGetAlarmIdByCustID(DM, custId, pot);
    return true;
  } catch (const std::exception& E) {
    KrnLogError(ReactPlace(DM, "xReactSmartUpdateAlarm"), E.what());
    return false;
  }
}

void xReactAutoEndAlarm(std::uint32_t idAlarm, std::int32_t idExec, std::uint16_t typeAction, TDateTime dt) {
  try {
    TkrnObjCh* cache = kc.load();
    if (cache == nullptr) return;
    TKrnReactAlarmAutoEndRec rec;
    rec.idAlarm = idAlarm;
    rec.idExec = idExec;
    rec.typeAction = typeAction;
    rec.dt = dt + 600.0 / 86400.0;
    cache->krnReactAlarmAutoEnd_AddRec(rec);
  } catch (const std::exception& E) {
    KrnLogError("Функция(TDM_44.xReactAutoEndAlarm)  Ошибка:", E.what());
  }
}

void AlarmreactGetInfoUserFunc(TQardoUserInfoWithId& rec, std::int32_t idUser) {
  rec = TQardoUserInfoWithId{};
  const std::shared_ptr<TRightUsers> rights = KrnUsersRights.load();
  if (!rights || !rights->GetUserInfo(idUser, rec)) rec = TQardoUserInfoWithId{};
}

TReactCallbacks LiveReactCallbacks(TDM_44& DM) {
  TDM_44* dm = &DM;
  TReactCallbacks cb;
  cb.Add = [dm](std::uint32_t idAlarm, std::int32_t idExec, std::int32_t idCust, std::int32_t idDevice,
                TDateTime dtEvent, std::int32_t dtOffset) {
    return AlarmreactDBFunc_Add(*dm, idAlarm, idExec, idCust, idDevice, dtEvent, dtOffset);
  };
  cb.Action = [dm](std::uint32_t idAlarm, std::int32_t idExec, std::int32_t idOper, TDateTime dt,
                   std::int32_t dtOffset, std::uint16_t code, const std::string& comment, std::int32_t& idAction) {
    return AlarmreactDBFunc_Action(*dm, idAlarm, idExec, idOper, dt, dtOffset, code, comment, idAction);
  };
  cb.Archive = [dm](std::int32_t& idRecord, std::uint32_t idAlarm, std::int32_t idExec) {
    return AlarmreactDBFunc_Archive(*dm, idRecord, idAlarm, idExec);
  };
  cb.SetEvId = [dm](std::int32_t idAction, std::uint32_t idEvent) {
    return AlarmreactDBFunc_ActionSetEvId(*dm, idAction, idEvent);
  };
  cb.Event = [dm](std::uint32_t& alarmid, std::int32_t reactId, std::int32_t custId, std::int32_t deviceId,
                  std::uint16_t action, std::int32_t operId, const std::string& comment, std::uint32_t& eventId,
                  bool updAlarm, std::uint32_t anId) {
    return xReactSmartUpdateAlarm(*dm, alarmid, reactId, custId, deviceId, action, operId, comment, eventId,
                                  updAlarm, anId);
  };
  cb.InfAlarm = [dm](bool isMPO, std::uint32_t alarmid, TDateTime& dtAlarm, std::int32_t& objId,
                     std::int32_t custId) { return xReactGetInfoAlarm(*dm, isMPO, alarmid, dtAlarm, objId, custId); };
  cb.AutoEnd = &xReactAutoEndAlarm;
  return cb;
}

TReactCallbacks FillReactCallbacks() {
  TReactCallbacks cb;
  cb.Add = [](std::uint32_t, std::int32_t, std::int32_t, std::int32_t, TDateTime, std::int32_t) { return false; };
  cb.Action = [](std::uint32_t, std::int32_t, std::int32_t, TDateTime, std::int32_t, std::uint16_t,
                 const std::string&, std::int32_t& idAction) {
    idAction = -1;
    return false;
  };
  cb.Archive = [](std::int32_t&, std::uint32_t, std::int32_t) { return false; };
  cb.SetEvId = [](std::int32_t, std::uint32_t) { return false; };
  cb.Event = [](std::uint32_t&, std::int32_t, std::int32_t, std::int32_t, std::uint16_t, std::int32_t,
                const std::string&, std::uint32_t&, bool, std::uint32_t) { return true; };
  cb.InfAlarm = [](bool, std::uint32_t, TDateTime&, std::int32_t&, std::int32_t) { return true; };
  cb.AutoEnd = &xReactAutoEndAlarm;
  return cb;
}

// ---------------------------------------------------------------------------------------
// Start-up fill

bool TDM_44::xFillReactionGZch(const std::string&, bool WriteToKrnLog) {
  struct TFillAction {
    std::uint32_t alarm;
    std::int32_t exec;
    TDateTime dt;
    std::int32_t offset;
    std::int32_t oper;
    std::uint16_t code;
    std::string comment;
    std::uint32_t event;
  };
  bool filled = false;
  if (WriteToKrnLog) {
    KrnLogInfo("krnCacheAlarmreact");
    KrnLogInfo("  Размер одной записи равен 32 b");
  }
  try {
    if (!StartTransaction(X2)) {
      KrnLogInfo("  Не смогли стартовать транзакцию. Выход. Кэш тревог Реагирования/ГЗ не заполнен.");
    } else if (TKrnCacheAlarmreact* cache = KrnCacheAlarmreact(); cache == nullptr) {
      KrnLogInfo("  Не создан поток поток кэша. Выход. Кэш тревог Реагирования/ГЗ не заполнен.");
    } else {
      const bool trace = CacheReactLogOn.load(std::memory_order_relaxed);
      if (trace) WriteCacheReactLog("***Начало заполнения кэша реагирования***");
      if (WriteToKrnLog) KrnLogInfo("  Выбираем записи таблицы реагирования(тревоги) из БД ...");
      const TReactCallbacks cb = FillReactCallbacks();
      TArrProgActionReact tree;
      TArrAlarmreactUpd upd;
      std::set<std::pair<std::int32_t, std::uint32_t>> pairs;
      Exec_Query(X2,
                 "select ALARMID, CLIENTID, CUSTID, DATEEVENT, DATEEVENT_OFFSET, OBJID from REACTION_GZ_ALARM "
                 "order by CLIENTID, ALARMID",
                 true, true);
      for (; !X2.Eof(); X2.Next()) {
        const auto alarm = static_cast<std::uint32_t>(X2.Field(0).AsInt64());
        const std::int32_t exec = X2.Field(1).AsInteger();
        const TDateTime dtEvent = X2.Field(3).IsNull() ? 0 : X2.Field(3).AsDateTime();
        cache->Add(tree, upd, cb.Add, cb.Action, cb.Archive, cb.Event, cb.InfAlarm, cb.SetEvId, dtEvent,
                   X2.Field(4).IsNull() ? 0 : X2.Field(4).AsInteger(), alarm, 0,
                   X2.Field(2).IsNull() ? -1 : X2.Field(2).AsInteger(), exec, -1,
                   X2.Field(5).IsNull() ? -1 : X2.Field(5).AsInteger(), 0);
        pairs.emplace(exec, alarm);
      }
      if (WriteToKrnLog) {
        KrnLogInfo(Format(" Добавлено записей(тревоги) - %d.", cache->GetCount()));
        KrnLogInfo("  Выбираем записи таблицы реагирования(действия) из БД ...");
      }
      std::vector<TFillAction> actions;
      Exec_Query(X2,
                 "select ALARMID, CLIENTID, DT, DT_OFFSET, IDOPERATOR, ACTIONCODE, COMMENT, EVENTID from "
                 "REACTION_GZ_ALARM_ACTION order by CLIENTID, ALARMID, ACTIONID",
                 true, true);
      for (; !X2.Eof(); X2.Next()) {
        TFillAction a;
        a.alarm = static_cast<std::uint32_t>(X2.Field(0).AsInt64());
        a.exec = X2.Field(1).AsInteger();
        a.dt = X2.Field(2).IsNull() ? 0 : X2.Field(2).AsDateTime();
        a.offset = X2.Field(3).IsNull() ? 0 : X2.Field(3).AsInteger();
        a.oper = X2.Field(4).IsNull() ? -1 : X2.Field(4).AsInteger();
        a.code = static_cast<std::uint16_t>(X2.Field(5).IsNull() ? 0 : X2.Field(5).AsInteger());
        a.comment = X2.Field(6).IsNull() ? std::string() : X2.Field(6).AsString();
        a.event = X2.Field(7).IsNull() ? 0 : static_cast<std::uint32_t>(X2.Field(7).AsInt64());
        actions.push_back(std::move(a));
      }
      for (const TFillAction& a : actions) {
        if (pairs.count({a.exec, a.alarm}) == 0) continue;
        cache->SetAction(tree, upd, cb.Action, cb.Archive, cb.Event, a.dt, cb.SetEvId, a.alarm, a.event, a.exec,
                         a.code, cb.AutoEnd, a.oper, a.comment, a.offset, 0);
      }
      if (WriteToKrnLog)
        KrnLogInfo(Format(" обработано записей(действия) - %d.", static_cast<std::int32_t>(actions.size())));
      if (trace) WriteCacheReactLog("***Конец заполнения кэша реагирования***");
      filled = true;
    }
  } catch (const std::exception& E) {
    KrnLogError("TDM_44.xFillReactionGZch", E.what());
  }
  CommitTransaction(X2);
  xImportAlarmGZ(*this);
  return filled;
}

// ---------------------------------------------------------------------------------------
// Entry points

bool SetActionReact(TDM_44& DM, std::uint16_t action, std::uint32_t alarmId, std::int32_t execId,
                    std::int32_t custId, std::int32_t devId, std::int32_t idOper, std::uint32_t idEvent,
                    const std::string& comment, TReactOrigin mode, TWardexAlarmreactCtrl& ctrl) {
  try {
    TArrProgActionReact tree;
    TArrAlarmreactUpd upd;
    const bool result =
        xSetActionReact(DM, tree, upd, action, alarmId, execId, custId, devId, idOper, idEvent, comment, mode);
    xSendInfoReactAlarm(DM, &upd, &tree, ctrl);
    return result;
  } catch (const std::exception& E) {
    KrnLogError(Format("Трэд(%s) Функция(TDM_44.SetActionReact(typeAction = %d): ", DM.thrname, action), E.what());
    return false;
  }
}

bool SetActionReact(TDM_44& DM, std::uint16_t action, std::uint32_t alarmId, std::int32_t execId,
                    std::int32_t custId, std::int32_t devId, std::int32_t idOper, std::uint32_t idEvent,
                    const std::string& comment, TReactOrigin mode) {
  TWardexAlarmreactCtrl ctrl;
  return SetActionReact(DM, action, alarmId, execId, custId, devId, idOper, idEvent, comment, mode, ctrl);
}

bool SetActionReact(TDM_44& DM, TArrProgActionReact& arrUpd, TArrAlarmreactUpd& arrInfoAlarm,
                    std::uint16_t action, std::uint32_t alarmId, std::int32_t execId, std::int32_t custId,
                    std::int32_t devId, std::int32_t idOper, std::uint32_t& idEvent, const std::string& comment,
                    TReactOrigin mode) {
  try {
    return xSetActionReact(DM, arrUpd, arrInfoAlarm, action, alarmId, execId, custId, devId, idOper, idEvent,
                           comment, mode);
  } catch (const std::exception& E) {
    KrnLogError(Format("Трэд(%s) Функция(TDM_44.SetActionReact(typeAction = %d) (ByVarArray): ", DM.thrname, action),
                E.what());
    return false;
  }
}

bool MassSetActionReact(TDM_44& DM, const std::vector<std::uint16_t>& actions, const T3I64A& list,
                        std::int32_t idOper, const std::string& comment) {
  if (actions.empty() || list.empty()) return false;
  TArrProgActionReact tree;
  TArrAlarmreactUpd upd;
  bool result = false;
  std::uint16_t code = actions.front();
  try {
    for (const T3Int64Rec& pair : list) {
      code = actions.size() >= 2 && pair.I2 == kExecTypeCrew ? actions[1] : actions[0];
      std::uint32_t idEvent = 0;
      result = xSetActionReact(DM, tree, upd, code, static_cast<std::uint32_t>(pair.I0),
                               static_cast<std::int32_t>(pair.I1), -1, -1, idOper, idEvent, comment, 3);
    }
  } catch (const std::exception& E) {
    KrnLogError(Format("Трэд(%s) Функция(TDM_44.SetActionReact(MassSetActionReact = %d): ", DM.thrname, code),
                E.what());
    result = false;
  }
  xSendInfoReactAlarm(DM, &upd, &tree);
  return result;
}

bool xReactDropAlarm(TDM_44& DM, std::int32_t custId, std::int32_t objid, std::int32_t newState,
                     std::int32_t byGZ, std::int32_t byReact) {
  try {
    TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
    if (cache == nullptr) return false;
    if (custId != kMobileObjectCard) {
      if (custId < 0 || newState < 0 || newState == 7) return false;
    } else if (objid < 0) {
      return false;
    }
    T3I64A list;
    if (!cache->GetAllAlarmByCustIdAndDeviceId(custId, objid, list, byReact != 0, byGZ != 0, false)) return false;
    return MassSetActionReact(DM, {1012, 2017}, list, -KrnAppObjId.load(), "");
  } catch (const std::exception& E) {
    KrnLogError(Format("Трэд(%s) Функция(TDM_44.xReactDropAlarm(custId = %d; objid = %d; newState = %d))  Ошибка:",
                       DM.thrname, custId, objid, newState),
                E.what());
    return false;
  }
}

bool xReactDropAlarm(TDM_44& DM, std::uint32_t AlarmId, std::int32_t newState, std::int32_t, std::int32_t) {
  try {
    TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
    if (cache == nullptr) return false;
    T3I64A list;
    if (!cache->TryToFindSourceAlarmId(AlarmId, list)) return false;
    return MassSetActionReact(DM, {1012, 2017}, list, -KrnAppObjId.load(), "");
  } catch (const std::exception& E) {
    KrnLogError(Format("Трэд(%s) Функция(TDM_44.xReactDropAlarm(custId = %d; objid = %d; newState = %d))  Ошибка:",
                       DM.thrname, -1, -1, newState),
                E.what());
    return false;
  }
}

bool xCheckReactAlarm(TDM_44& DM, std::uint32_t AlarmId, std::int32_t CustId, std::int32_t DevId, std::int32_t,
                      std::uint32_t& InitAlarmId, std::int32_t& AAlarmAttrs, std::int32_t& APotId) {
  InitAlarmId = 0;
  try {
    TKrnCacheAlarmreact* cache = KrnCacheAlarmreact();
    TAlarmRec alarm{};
    if (xGetAlarmRecByAlarmId(DM, AlarmId, alarm)) {
      AAlarmAttrs = alarm.AlarmFact;
      APotId = alarm.id_Glass;
      if (cache != nullptr && IsStateWordMarked(static_cast<std::uint32_t>(alarm.AlarmFact)))
        cache->TryToFindSourceAlarmId(AlarmId, CustId, DevId, InitAlarmId);
      return true;
    }
    if (cache == nullptr || !cache->TryToFindSourceAlarmId(AlarmId, CustId, DevId, InitAlarmId)) return false;
    Tabu events;
    if (!cache->TryToFindLatestAlarm(InitAlarmId, events)) return false;
    for (const std::uint32_t id : events) {
      if (xGetAlarmRecByAlarmId(DM, id, alarm)) {
        AAlarmAttrs = alarm.AlarmFact;
        APotId = alarm.id_Glass;
        return true;
      }
    }
  } catch (const std::exception& E) {
    KrnLogError(ReactPlace(DM, "xCheckReactAlarm"), E.what());
  }
  return false;
}

}  // namespace qardoa::krn
