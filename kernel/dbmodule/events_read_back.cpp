// Events read back from the event tape, or from the events table when the tape lacks them,
// and the class rules that dress a full event record for the workstations.
#include <cctype>
#include <exception>
#include <optional>
#include <string>

#include "framework/base/format.h"
#include "framework/text/text_case.h"
#include "framework/text/utf8_chars.h"
#include "kernel/alarms/event_tape.h"
#include "kernel/custcache/cust_record.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/identificator.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/event_codes.h"
#include "kernel/types/event_records.h"
#include "kernel/vehicles/car_labels.h"

namespace qardoa::krn {

namespace {

constexpr std::uint32_t kEvVehicle = 0x80000000u;
constexpr std::uint32_t kEvUserPerson = 0x40000000u;
constexpr std::uint32_t kEvUserScript = 0x10000000u;
constexpr std::uint32_t kEvUserTask = 0x02000000u;
constexpr std::uint32_t kEvUserReport = 0x01000000u;
constexpr std::uint32_t kEvByClient = 0x00400000u;
constexpr std::int32_t kWebUserObjId = -112;

// The event of the row the query stands on.
TEventRec EventOfRow(const TKrnQuery& Q) {
  TEventRec er{};
  er.id = static_cast<std::uint32_t>(Q.FieldByName("ID").AsInt64() & 0xFFFFFFFF);
  er.date_time = Q.FieldByName("DATE_TIME").AsDateTime();
  er.ev_class = static_cast<std::int32_t>(Q.FieldByName("EV_CLASS").AsInt64());
  er.code = Q.FieldByName("CODE").AsInteger();
  er.obj_id = Q.FieldByName("OBJ_ID").AsInteger();
  er.user_id = Q.FieldByName("USER_ID").AsInteger();
  er.msg_id = Q.FieldByName("MSG_ID").AsInteger();
  er.cardid = Q.FieldByName("CARDID").AsInteger();
  er.XO_id = Q.FieldByName("XO_ID").AsInteger();
  SetEventRecAddInfo(er, Q.FieldByName("ADD_INFO").AsString());
  return er;
}

// Ids of 2^31 and above are written as negative numbers; other writers may have stored
// them as they are.
std::string EventIdCondition(std::uint32_t EventId) {
  if (EventId <= 0x7FFFFFFFu) return "=" + std::to_string(EventId);
  return " in (" + std::to_string(static_cast<std::int32_t>(EventId)) + "," + std::to_string(EventId) + ")";
}

void TakeCardNumbers(TEventFullInfoRecord& EER) {
  TkrnCustsCh* custs = kcusts.load();
  TKrnCustRec card{};
  if (custs != nullptr && custs->Get_KrnCustRecById(EER.ID_CUST, &card)) {
    EER.CUSTNUM = card.CustNum;
    EER.CustZoneNum = card.CustZoneNum;
  }
}

// The check text of an arm or disarm request names the key that was checked: the text
// after a leading "проверка" (any letter case), trimmed and lower-cased, when it is a key.
std::optional<std::string> KeyOfCheckText(const std::string& AddInfo) {
  static const std::u32string kCheck = Utf8ToChars("проверка");
  const std::u32string chars = Utf8ToChars(AddInfo);
  if (chars.size() < kCheck.size()) return std::nullopt;
  if (!SameTextIgnoreCase(CharsToUtf8(chars.substr(0, kCheck.size())), CharsToUtf8(kCheck)))
    return std::nullopt;
  std::string rest(TrimBlanks(CharsToUtf8(chars.substr(kCheck.size()))));
  if (!TIdentificator::keyIsValid(rest)) return std::nullopt;
  for (char& c : rest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return rest;
}

}  // namespace

std::optional<TEventRec> TDM_44::ReadEventRow(const std::string& Sql, const std::string& Routine,
                                              const std::string& PreviosFunction) {
  if (!StartTransaction(xROQuery)) return std::nullopt;
  std::optional<TEventRec> found;
  try {
    Exec_Query(xROQuery, Sql, false, false);
    if (!xROQuery.Eof()) found = EventOfRow(xROQuery);
  } catch (const std::exception& E) {
    LogChainError(Routine, E, PreviosFunction);
    found.reset();
  }
  CommitTransaction(xROQuery);
  return found;
}

std::optional<TEventRec> TDM_44::xGetEventRecById(std::uint32_t eventId,
                                                  const std::string& PreviosFunction) {
  TkrnLocalEventsTable* tape = LocalEventsTable();
  try {
    if (tape != nullptr) {
      if (auto held = tape->GetEventById(eventId)) return held;
    }
    const std::optional<TEventRec> row = ReadEventRow(
        "select * from events where id" + EventIdCondition(eventId), "xGetEventRecById", PreviosFunction);
    if (!row || row->id == 0) return std::nullopt;
    if (tape == nullptr) return row;
    TEventRec stored{};
    if (tape->AddEvent(*row, &stored) < 1) return std::nullopt;
    return stored;
  } catch (const std::exception& E) {
    LogChainError("xGetEventRecById", E, PreviosFunction);
    return std::nullopt;
  }
}

std::string TDM_44::xGetEventInfoById(std::uint32_t eventId, const std::string& PreviosFunction) {
  const std::optional<TEventRec> er = xGetEventRecById(eventId, PreviosFunction);
  return er ? GetEventRecAddInfo(*er) : std::string();
}

std::optional<TEventRec> TDM_44::xGetLastEventRecByCustId(std::int32_t Id_Cust,
                                                          std::uint32_t& LastEventId,
                                                          const std::string& PreviosFunction) {
  TkrnLocalEventsTable* tape = LocalEventsTable();
  try {
    if (tape != nullptr) {
      if (auto held = tape->GetLastEventByCustId(Id_Cust)) {
        if (held->cardid != Id_Cust) {
          tape->SaveDebugInfoToFile(Format("%s - CustId=%d<>(id=%d,cid=%d)", "xGetLastEventRecByCustId",
                                           Id_Cust, static_cast<std::int32_t>(held->id), held->cardid));
        }
        return held;
      }
    }
    if (LastEventId == 0) return std::nullopt;
    const std::optional<TEventRec> row = ReadEventRow(
        Format("select ID,date_time,ev_class,code,obj_id,user_id,msg_id,cardid,XO_id,ADD_INFO from events "
               "where ID=%d",
               static_cast<std::int32_t>(LastEventId)),
        "xGetLastEventRecByCustId", PreviosFunction);
    LastEventId = row ? row->id : 0;
    if (LastEventId == 0) return std::nullopt;
    if (tape == nullptr) return row;
    TEventRec stored{};
    if (tape->AddEvent(*row, &stored) < 1) return std::nullopt;
    return stored;
  } catch (const std::exception& E) {
    LogChainError("xGetLastEventRecByCustId", E, PreviosFunction);
    return std::nullopt;
  }
}

bool TDM_44::xApplyEventClass(TEventFullInfoRecord& EER, const std::string& PreviosFunction) {
  try {
    const auto evClass = static_cast<std::uint32_t>(EER.EV_CLASS & 0xFFFFFFFF);
    const bool vehicle = (evClass & kEvVehicle) != 0;
    TkrnObjCh* objs = kc.load();
    std::string carLabel;
    if (EER.ID_CUST > 0) {
      if (vehicle) {
        std::int32_t photo = 0;
        std::string model, color, stateNum;
        carLabel = xGetCarLabel(*this, EER.ID_CUST, photo, model, color, stateNum);
        if (objs != nullptr) EER.ID_CUST = objs->Get_CustIdByObjId(EER.OBJ_ID);
      }
      TakeCardNumbers(EER);
    }
    TKrnConfigTreeNodeRec2 node{};
    if (EER.OBJ_ID > 0 && objs != nullptr && objs->Get_ObjectById2(EER.OBJ_ID, &node, thrname) &&
        node.id == EER.OBJ_ID) {
      EER.SetOBJ_NAME(node.GetLABEL_());
      if (vehicle && node.cust_id > 0 && EER.ID_CUST > 0) TakeCardNumbers(EER);
    }
    TkrnPersonsCache* persons = kpersons.load();
    if ((evClass & kEvUserPerson) != 0) {
      if (EER.USER_ID > 0 && persons != nullptr) EER.SetUSER_NAME(persons->Get_PersonFIO_Thrsafe(EER.USER_ID));
    } else if ((evClass & kEvUserScript) != 0) {
      EER.SetUSER_NAME("");
      std::string name;
      if (EER.USER_ID > 0 && objs != nullptr && objs->Scripts_GetScriptNameById(EER.USER_ID, name))
        EER.SetUSER_NAME(name);
    } else if ((evClass & (kEvUserTask | kEvUserReport)) != 0) {
      // pending: Timed tasks and reports — the timer threads that name tasks and reports.
      EER.SetUSER_NAME("");
    } else if ((EER.USER_ID > 0 || EER.USER_ID == kWebUserObjId) && objs != nullptr) {
      EER.SetUSER_NAME(objs->Get_LabelByObjId(EER.USER_ID));
    }
    if (EER.ID_XO > 0 && persons != nullptr) EER.SetXO_NAME(persons->Get_PersonFIO_Thrsafe(EER.ID_XO));
    if (vehicle) EER.SetADD_INFO2(carLabel);
    EER.SetEv_Name(KrnComposeEventName(EER.GetCODE_NAME(), EER.GetADD_INFO()));
    if (EER.CODE == 503 || EER.CODE == 504) {
      if (const auto key = KeyOfCheckText(EER.GetADD_INFO())) EER.SetADD_INFO2(*key);
    }
    if ((evClass & kEvByClient) != 0) EER.SetADD_INFO2("Клиент");
    return true;
  } catch (const std::exception& E) {
    KrnLogError(Format("Трэд(" + thrname + ") xFillInFullEventRec(Id=%d,CId=%d,Code=%d,ObjId=%d) %s  Ошибка:\"%s\"",
                       static_cast<std::int32_t>(EER.id), EER.ID_CUST, EER.CODE, EER.OBJ_ID, "\r\n", E.what()),
                "\r\nВызовы:" + PreviosFunction);
    return false;
  }
}

}  // namespace qardoa::krn
