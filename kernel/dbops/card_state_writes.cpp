#include "kernel/dbops/card_state_writes.h"

#include <charconv>
#include <exception>
#include <stdexcept>
#include <string>

#include "framework/base/format.h"
#include "kernel/alarms/gsm_notify.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/dbops/reaction_operations.h"
#include "kernel/feeds/card_record_feeds.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/intake/state_updates.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/transport/client_broadcast.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

// The SET part of one UPDATE of AnotherCust, built in the fixed order of its columns.
class TStateAssignments {
 public:
  void Add(std::string_view Column, std::int32_t Value) {
    fText += fText.empty() ? "set " : ",";
    fText += std::string(Column) + "=" + std::to_string(Value);
  }
  void Clear() { fText.clear(); }
  bool Empty() const { return fText.empty(); }
  std::string Statement(std::int32_t CardId) const {
    return Format("update AnotherCust %s,CUSTSTATUSUPDATEDT='%s' where id_cust=%d", fText.c_str(),
                  DateTimeToLogStr(KrnNow()).c_str(), CardId);
  }

 private:
  std::string fText;
};

struct TSplitCard {
  std::int32_t Id;
  std::int32_t Flags;
};

TSplitCard SplitCardId(std::int32_t CardId) {
  return {CardId & kCardIdMask, CardId & kCardIdFlags};
}

// Stores the states in the cache; on a changed arm-request flag the assignments start
// with the card's flag word. Answers the flag word when it changed.
void CacheStates(const TSplitCard& Card, std::int32_t newState, std::int32_t NewExtState,
                 const std::int32_t* XoId, TStateAssignments& Set, std::int32_t* FlagWord) {
  TkrnCustsCh* cards = kcusts.load();
  if (cards == nullptr) return;
  if (NewExtState == 51 || Card.Flags != 0) {
    std::int32_t word = Card.Flags == kCardIdClearArmRequest ? 0 : 1;
    const bool changed =
        XoId != nullptr
            ? cards->Set_CustStatesWithXO_ArmReqFlag(Card.Id, newState, NewExtState, *XoId, word,
                                                     false)
            : cards->Set_CustStatesWithArmReqFlag(Card.Id, newState, NewExtState, word, false);
    if (changed) {
      Set.Add("DELTATIME", word);
      if (FlagWord != nullptr) *FlagWord = word;
    }
  } else if (XoId != nullptr) {
    cards->Set_CustStatesWithXO(Card.Id, newState, NewExtState, *XoId, false);
  } else {
    cards->Set_CustStates(Card.Id, newState, NewExtState, false);
  }
}

void AddStates(TStateAssignments& Set, std::int32_t newState, std::int32_t NewExtState) {
  // A negative state drops the whole list, the flag word with it.
  if (newState < 0) Set.Clear();
  else Set.Add("CUSTSTATUS", newState);
  if (NewExtState >= 0) Set.Add("CUSTSTATUSEX", NewExtState);
}

std::string StatePlace(const TDM_44& DM, std::string_view Name) {
  return DM.ThreadPlace(Name);
}

constexpr std::int16_t kObjTestModeFlag = 0x20;
constexpr std::int32_t kCardWorkstationAppId = 8;
constexpr std::int32_t kMobileObjectsAppCode = 12;
constexpr std::int32_t kContractSuspendedPmCode = -2;

// A pause counts when set and, with dated pauses switched on, when today lies in it.
bool PauseCounts(bool IsPaused, TDateTime Start, TDateTime Finish) {
  if (!IsPaused) return false;
  return !parUseDateTimeIntervalForBlockedContracts.load() || IsTodayInPeriod(Start, Finish);
}

bool IsQueryCommand(std::int32_t Code) { return Code == 0 || Code == 4 || Code == 5 || Code == 61; }

bool DeviceInTestMode(std::int32_t ObjId) {
  TkrnObjCh* objects = kc.load();
  TKrnConfigTreeNodeRec2 node{};
  return objects != nullptr && ObjId > 0 && objects->Get_ObjectById2(ObjId, &node, "") &&
         (node.isActive & kObjTestModeFlag) != 0;
}

// Refuses the arm request with Code; the SMS notice goes out under its own name.
std::int32_t RefuseArmRequest(TKrnMsgHandlerRec& MHR, bool EditMHR, std::int32_t Code,
                              const char* Notice) {
  if (EditMHR) {
    MHR.EventClass = 0x44000;
    MHR.EventCode = Code;
  }
  TKrnGsmNotify* sms = KrnGsmNotify.load();
  if (Notice != nullptr && sms != nullptr && !IsQueryCommand(MHR.QueryCmdCode)) {
    sms->AddGsmNotify(Notice, MHR.cust_id, kContractSuspendedPmCode, {}, MHR.Cust_CurrentXoId,
                      MHR.Cust_CurrentXoNum, {}, {});
  }
  return -1;
}

// The decimal integer of a coordinate text; throws on anything else.
std::int32_t CoordValue(const std::string& Text) {
  std::int32_t value = 0;
  const char* end = Text.data() + Text.size();
  const auto [ptr, ec] = std::from_chars(Text.data(), end, value);
  if (Text.empty() || ec != std::errc() || ptr != end) {
    throw std::invalid_argument("\"" + Text + "\" is not a valid integer value");
  }
  return value;
}

}  // namespace

bool xUpdateCustState2(TDM_44& DM, std::int32_t CardId, std::int32_t newState,
                       std::int32_t NewExtState, bool SendInfo2Clients, std::int32_t Tag,
                       std::int32_t OP_Id, std::int32_t Shl_Id, bool DoDropAlarmReact) {
  try {
    const TSplitCard card = SplitCardId(CardId);
    if (card.Id <= 0) return false;
    TStateAssignments set;
    CacheStates(card, newState, NewExtState, nullptr, set, nullptr);
    if (DoDropAlarmReact) xUpdateCustAlarmAction(DM, card.Id, -1, 0);
    AddStates(set, newState, NewExtState);
    const bool nothing = set.Empty();
    const bool queued = !nothing && KrnQueueQuery(set.Statement(card.Id));
    if (SendInfo2Clients && (queued || nothing)) {
      PushCustStateUpdate(card.Id, OP_Id, Shl_Id, -1, Tag);
    }
    if (DoDropAlarmReact) xReactDropAlarm(DM, card.Id, -1, newState, 1, 1);
    return queued;
  } catch (const std::exception& e) {
    KrnLogError(StatePlace(DM, "xUpdateCustState2"), e.what());
  }
  return false;
}

bool xUpdateCustState2_1(TDM_44& DM, std::int32_t Cust_Id, std::int32_t newState,
                         std::int32_t NewExtState, std::int32_t Curr_XoId, bool SendInfo2Clients,
                         bool DoDropAlarmReact) {
  try {
    const TSplitCard card = SplitCardId(Cust_Id);
    if (card.Id <= 0) return false;
    TStateAssignments set;
    CacheStates(card, newState, NewExtState, &Curr_XoId, set, nullptr);
    if (DoDropAlarmReact) xUpdateCustAlarmAction(DM, card.Id, -1, 0);
    AddStates(set, newState, NewExtState);
    set.Add("CURRENTXOID", Curr_XoId);
    const bool queued = KrnQueueQuery(set.Statement(card.Id));
    if (queued && SendInfo2Clients) PushCustStateUpdate(card.Id, -1, -1, Curr_XoId, 0);
    if (DoDropAlarmReact) xReactDropAlarm(DM, card.Id, -1, newState, 1, 1);
    return queued;
  } catch (const std::exception& e) {
    KrnLogError(StatePlace(DM, "xUpdateCustState2_1"), e.what());
  }
  return false;
}

bool xUpdateCustState3(TDM_44& DM, TKrnEventHandlerRec& EvHR, std::int32_t newState,
                       std::int32_t NewExtState) {
  try {
    if (EvHR.cust_id <= 0) return false;
    const TSplitCard card = SplitCardId(EvHR.cust_id);
    EvHR.cust_id = card.Id;
    TStateAssignments set;
    // The record is packed: the flag word goes in through a local.
    std::int32_t flagWord = EvHR.Cust_DeltaTime;
    CacheStates(card, newState, NewExtState, nullptr, set, &flagWord);
    EvHR.Cust_DeltaTime = flagWord;
    AddStates(set, newState, NewExtState);
    if (newState >= 0) {
      EvHR.Cust_Status = newState;
      EvHR.Cust_StatusUpdated = KrnNow();
    }
    if (NewExtState >= 0) {
      EvHR.Cust_StatusEx = NewExtState;
      EvHR.Cust_StatusUpdated = KrnNow();
    }
    if (set.Empty()) return false;
    PushCustStateUpdate(EvHR.cust_id, EvHR.OP_id, EvHR.ShleifId, EvHR.Cust_CurrentXoId, 0);
    return KrnQueueQuery(set.Statement(card.Id));
  } catch (const std::exception& e) {
    KrnLogError(StatePlace(DM, "xUpdateCustState3"), e.what());
  }
  return false;
}

bool xUpdateCustAlarmAction(TDM_44&, std::int32_t CardId, std::int32_t EventCode,
                            std::int32_t mode) {
  TkrnCustsCh* cards = kcusts.load();
  return cards != nullptr && cards->SetCustAlarmAction(CardId, EventCode, mode);
}

bool xGetCustAlarmAction(TDM_44&, std::int32_t CardId, std::int32_t& EventCode) {
  TkrnCustsCh* cards = kcusts.load();
  if (cards == nullptr) return false;
  const PKrnCustRec card = cards->Get_CustById(CardId);
  if (card == nullptr) return false;
  std::int32_t code = 0;
  {
    const auto lock = cards->LockCard(card);
    code = card->LastCmdCode;
  }
  if (code < 11) return false;
  EventCode = code;
  return true;
}

std::int32_t xChekContractsAndCustsForArmRequest(TDM_44& DM, TKrnMsgHandlerRec& MHR, bool EditMHR,
                                                 TPauseParams* PauseParams) {
  TPauseParams p{};
  std::int32_t result = 1;
  try {
    TkrnCustsCh* cards = kcusts.load();
    std::int32_t contract = 0;
    if (cards != nullptr &&
        cards->Get_PauseParams(MHR.cust_id, contract, p.CustIsPaused, p.CustPauseStartDate,
                               p.CustPauseFinishDate, p.ContractIsPaused, p.ContractPauseStartDate,
                               p.ContractPauseFinishDate, p.SupportIsPaused,
                               p.SupportPauseStartDate, p.SupportPauseFinishDate)) {
      result = [&] {
        if (contract > 0) {
          if (PauseCounts(p.ContractIsPaused, p.ContractPauseStartDate, p.ContractPauseFinishDate)) {
            return RefuseArmRequest(MHR, EditMHR, kArmRefusedPaused, "ContractIsPending");
          }
        } else if (parDisableArmingOnInvalidContracts.load() && EditMHR &&
                   !DeviceInTestMode(MHR.OP_id)) {
          return RefuseArmRequest(MHR, EditMHR, kArmRefusedInvalidContract, nullptr);
        }
        if (PauseCounts(p.CustIsPaused, p.CustPauseStartDate, p.CustPauseFinishDate)) {
          return RefuseArmRequest(MHR, EditMHR, kArmRefusedPaused, "ContractIsPending2");
        }
        if (PauseCounts(p.SupportIsPaused, p.SupportPauseStartDate, p.SupportPauseFinishDate)) {
          return RefuseArmRequest(MHR, EditMHR, kArmRefusedPaused, "ContractIsPending3");
        }
        return 1;
      }();
    } else {
      p = {};
    }
  } catch (const std::exception& e) {
    KrnLogError(StatePlace(DM, "xChekContractsAndCustsForArmRequest"), e.what());
  }
  if (PauseParams != nullptr) *PauseParams = p;
  return result;
}

void SetCustCoord(TDM_44& DM, std::int32_t Id_Cust, const std::string& Lat, const std::string& Lon,
                  std::int32_t aAppId) {
  try {
    const std::int32_t lat = CoordValue(Lat);
    const std::int32_t lon = CoordValue(Lon);
    if (TkrnCustsCh* cards = kcusts.load()) {
      if (const PKrnCustRec card = cards->Get_CustById(Id_Cust)) {
        const auto lock = cards->LockCard(card);
        card->AnotherCust_Ext.latitude = lat;
        card->AnotherCust_Ext.longitude = lon;
      }
    }
    if (aAppId != kCardWorkstationAppId) {
      // One statement, so a second position queued before the first row exists cannot
      // insert the card twice.
      KrnQueueQuery(
          "update or insert into anothercust_ext(ID_CUST,LATITUDE,LONGITUDE) values(?,?,?) "
          "matching (ID_CUST)",
          {Id_Cust, lat, lon});
    }
    xSendAnotherCustById(DM, Id_Cust, true);
    SendXmlDataToClientsByAcCode2(
        "<CUSTUPD><ID_CUST>" + std::to_string(Id_Cust) + "</ID_CUST></CUSTUPD>",
        kMobileObjectsAppCode);
  } catch (const std::exception& e) {
    KrnLogError("TDM_44.SetCustCoord", e.what());
  }
}

}  // namespace qardoa::krn
