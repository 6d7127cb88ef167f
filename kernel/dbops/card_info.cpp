#include "kernel/dbops/card_info.h"

#include <array>
#include <exception>
#include <optional>

#include "framework/base/format.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/types/code_predicates.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

constexpr std::size_t kCustInfoColumnChars = 100;

std::string InfoPlace(const TDM_44& DM, std::string_view Name) {
  return DM.ThreadPlace(Name);
}

// The first Count characters of a UTF-8 text.
std::string FirstChars(const std::string& Text, std::size_t Count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if ((static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == Count) return Text.substr(0, i);
  }
  return Text;
}

void QueuePasswordAndXO(std::int32_t CardId, const std::string& Pass, std::int32_t XO_Id) {
  KrnQueueQuery("update AnotherCust set CUSTINDIVIDUALPASSWORD=?,CURRENTXOID=? where ID_CUST=?",
                {Pass, XO_Id, CardId});
}

constexpr std::int32_t kInfoPanelType = 157;

// The copy of a cached card, or none.
std::optional<TKrnCustRec> CachedCard(std::int32_t CustId) {
  TkrnCustsCh* cards = kcusts.load();
  TKrnCustRec card{};
  if (cards == nullptr || CustId < 1 || !cards->Get_KrnCustRecById(CustId, &card)) {
    return std::nullopt;
  }
  return card;
}

std::optional<TKrnConfigTreeNodeRec2> NodeCopy(std::int32_t ObjId, std::string_view ThreadName) {
  TkrnObjCh* objects = kc.load();
  TKrnConfigTreeNodeRec2 node{};
  if (objects == nullptr || ObjId < 1 || !objects->Get_ObjectById2(ObjId, &node, ThreadName)) {
    return std::nullopt;
  }
  return node;
}

// The device of a card's record: the record's own when given, else the card's node or,
// when that node is not a panel, its parent.
std::optional<TKrnConfigTreeNodeRec2> CardDevice(std::int32_t OP_id, const TKrnCustRec& Card,
                                                 std::string_view ThreadName) {
  if (OP_id > 0) return NodeCopy(OP_id, ThreadName);
  std::optional<TKrnConfigTreeNodeRec2> node = NodeCopy(Card.ObjId, ThreadName);
  if (node && node->objType != kInfoPanelType) return NodeCopy(node->parID, ThreadName);
  return node;
}

// The card facts shared by the message and the event record.
template <class TRec>
void FillCardFacts(TRec& Rec, const TKrnCustRec& Card) {
  Rec.cust_num = Card.CustNum;
  if constexpr (requires { Rec.Cust_ZoneNum; }) Rec.Cust_ZoneNum = Card.CustZoneNum;
  Rec.Cust_ClassId = Card.CustClassId;
  Rec.Cust_SecsForCall = Card.CustTimeCallWait;
  Rec.Cust_SecsForExit = Card.CustTimeForExit;
  Rec.Cust_TzId = Card.CustTZId;
  Rec.Cust_TacticId = Card.CustTacticId;
  Rec.Cust_TimeFailToAlarm = Card.TimeFailToAlarm;
  Rec.Cust_Status = Card.CustStatus;
  Rec.Cust_StatusEx = Card.CustStatusEx;
  Rec.Cust_StatusUpdated = Card.CustStatusUpdateDT;
  Rec.Cust_CurrentXoId = Card.CurrentXOid;
  Rec.Cust_AllWaysGuarded = Card.CustAlwaysGuarded == -1 ? 0 : Card.CustAlwaysGuarded;
  Rec.Cust_TZDisArmId = Card.CustTZDisArm_Id;
  Rec.Cust_TZTroubleId = Card.CustTZTrouble_Id;
  Rec.Cust_DeltaTime = Card.DeltaTime;
  Rec.Cust_LsatEventId = static_cast<std::int32_t>(Card.LastEventId);
  Rec.Cust_Mode = Card.CustMode;
  TKrnDogRec contract{};
  TkrnCustsCh* cards = kcusts.load();
  if (Card.ID_DOG > 0 && cards != nullptr && cards->Get_Dog(Card.ID_DOG, contract)) {
    Rec.Cust_IsValidContract = contract.CONTRACTISACTIVE == 1;
    Rec.Cust_ContractExpireDate = contract.CUSTEXPIRATIONDATE;
  } else {
    Rec.Cust_IsValidContract = Card.isPaused <= 0;
    Rec.Cust_ContractExpireDate = 0;
  }
}

// Fills the record from its card and the card's device; true when the card is cached.
template <class TRec>
bool FillFromCard(const TDM_44& DM, TRec& Rec) {
  const std::optional<TKrnCustRec> card = CachedCard(Rec.cust_id);
  if (!card) return false;
  FillCardFacts(Rec, *card);
  if (const std::optional<TKrnConfigTreeNodeRec2> device = CardDevice(Rec.OP_id, *card, DM.thrname)) {
    Rec.Cust_TimeFailToAlarm = device->ObjInfo.TACTIC;
  }
  return true;
}

// Operator commands after whose answer a radio device's cards share one password.
constexpr std::array<std::int32_t, 7> kSarnixPassCommands = {1, 2, 3, 9, 196, 201, 203};

bool IsSarnixPassCommand(std::int32_t Code) {
  for (const std::int32_t c : kSarnixPassCommands) {
    if (c == Code) return true;
  }
  return false;
}

}  // namespace

bool TDM_44::xGetCustInfo2(TKrnMsgHandlerRec& MHR) {
  WriteExtMHlTimedLog("------->xGetCustInfo2 Thr = " + thrname, false);
  bool found = false;
  try {
    found = FillFromCard(*this, MHR);
    const std::int32_t stateNode = MHR.ShleifId > 0 ? MHR.ShleifId : MHR.OP_id;
    if (const std::optional<TKrnConfigTreeNodeRec2> node = NodeCopy(stateNode, thrname)) {
      MHR.ObjState = node->State;
      MHR.ObjStateEx = node->state_ex;
      MHR.ObjStateHw = node->state_hw;
    }
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(*this, "xGetCustInfo2"), std::string(e.what()) + "  Ошибка:");
  }
  WriteExtMHlTimedLog("<-------xGetCustInfo2 = " + thrname, false);
  return found;
}

bool xGetCustInfo3(TDM_44& DM, TKrnEventHandlerRec& EvHR) {
  WriteExtMHlTimedLog("------->xGetCustInfo3", false);
  bool found = false;
  try {
    found = FillFromCard(DM, EvHR);
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "xGetCustInfo3"), e.what());
  }
  WriteExtMHlTimedLog("<-------xGetCustInfo3", false);
  return found;
}

bool UpdateSarnixPassXOs(TDM_44& DM, TKrnMsgHandlerRec& MHR) {
  try {
    if (!MHR.IsOperatorCmdAnswer || !IsSarnixPassCommand(MHR.QueryCmdCode)) return false;
    TkrnObjCh* objects = kc.load();
    if (objects == nullptr) return false;
    const std::int32_t source =
        objects->Get_CustIdByObjId(MHR.ShleifId > 0 ? MHR.ShleifId : MHR.OP_id);
    std::int32_t sourceState = 0;
    std::int32_t ext = 0;
    TDateTime at = 0;
    if (source < 1 || !xGetCustStatusInfo(DM, source, sourceState, ext, at)) return false;
    std::string pass;
    std::string prevPass;
    const std::int32_t holder = xGetPassXO(DM, source, pass, prevPass);
    Tabc nodes{MHR.OP_id};
    for (const std::int32_t child : objects->Get_ChildsIdsByObjID(MHR.OP_id, false, DM.thrname)) {
      nodes.push_back(child);
    }
    TkrnCustsCh* cards = kcusts.load();
    for (const std::int32_t id : nodes) {
      const std::optional<TKrnConfigTreeNodeRec2> node = NodeCopy(id, DM.thrname);
      if (!node || node->cust_id < 1 || node->cust_id == source) continue;
      std::int32_t state = 0;
      if (!KrnObjIsActive(node->isActive) ||
          !xGetCustStatusInfo(DM, node->cust_id, state, ext, at)) {
        continue;
      }
      if ((cards->Get_CustParamBitmap(node->cust_id) & 0x20) != 0 || state != sourceState) continue;
      xSimpleSavePasswordsAndXO(DM, node->cust_id, holder, pass, prevPass);
    }
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "UpdateSarnixPassXOs"), e.what());
  }
  return false;
}

bool xGetCustStatusInfo(TDM_44& DM, std::int32_t custId, std::int32_t& status,
                        std::int32_t& statusext, TDateTime& StateDT) {
  try {
    TkrnCustsCh* cards = kcusts.load();
    return cards != nullptr && cards->Get_CustStates(custId, status, statusext, StateDT);
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "xGetCustStatusInfo"), e.what());
  }
  return false;
}

std::int32_t xGetOpidByCustIdFromDB(TDM_44&, std::int32_t custId) {
  TkrnCustsCh* cards = kcusts.load();
  return cards != nullptr ? cards->Get_ObjIdByCustId(custId) : -1;
}

void xSavePasswordandXO(TDM_44& DM, std::int32_t CardId, const std::string& Password,
                        std::int32_t XO_Id, bool DoDropPassword, bool DoUpdateXO,
                        std::int32_t SavePrevPassMode) {
  if (!DoDropPassword && !DoUpdateXO) return;
  try {
    TkrnCustsCh* cards = kcusts.load();
    const std::int32_t holder =
        DoUpdateXO ? XO_Id : (cards != nullptr ? cards->Get_XO_Id(CardId) : -1);
    if (DoDropPassword) {
      if (cards != nullptr) cards->Set_Password(CardId, Password, holder, SavePrevPassMode);
      QueuePasswordAndXO(CardId, Password, holder);
      return;
    }
    if (cards != nullptr) {
      cards->Set_Password(CardId, cards->Get_Password(CardId), holder, SavePrevPassMode);
    }
    KrnQueueQuery(Format("update AnotherCust set CURRENTXOID=%d where ID_CUST=%d", holder, CardId));
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "xSavePasswordandXO"), e.what());
  }
}

void xSimpleSavePasswordsAndXO(TDM_44& DM, std::int32_t CardId, std::int32_t XO_Id,
                               const std::string& Pass, const std::string& PrevPass) {
  try {
    TkrnCustsCh* cards = kcusts.load();
    if (cards != nullptr && cards->Set_PasswordsAndXO(CardId, Pass, PrevPass, XO_Id)) {
      QueuePasswordAndXO(CardId, Pass, XO_Id);
    }
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "xSimpleSavePasswordsAndXO"), e.what());
  }
}

std::string xGetPassword(TDM_44& DM, std::int32_t CardId, bool GetLocally) {
  try {
    TkrnCustsCh* cards = kcusts.load();
    if (GetLocally && cards != nullptr) return cards->Get_Password(CardId);
    return DM.xGetStringValueTemplateFunc(
        Format("select CUSTINDIVIDUALPASSWORD from AnotherCust where ID_CUST=%d", CardId),
        "xGetPassword", "xGetPassword");
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "xGetPassword"), e.what());
  }
  return {};
}

std::int32_t xGetPassXO(TDM_44&, std::int32_t CardId, std::string& Pass, std::string& PrevPass) {
  TkrnCustsCh* cards = kcusts.load();
  if (cards == nullptr) return -1;
  Pass = cards->Get_CurAndPrevPasswords(CardId, PrevPass);
  return cards->Get_XO_Id(CardId);
}

void xSetCustInfo(TDM_44& DM, std::int32_t Id_Cust, const std::string& CustInfo) {
  try {
    if (TkrnCustsCh* cards = kcusts.load()) cards->Set_CustInfo(Id_Cust, CustInfo);
    KrnQueueQuery("update AnotherCust set CUSTINFO=?,LASTCUSTUPDATE=? where ID_CUST=?",
                  {FirstChars(CustInfo, kCustInfoColumnChars), TFbValue::DateTime(KrnNow()),
                   Id_Cust});
  } catch (const std::exception& e) {
    KrnLogError(InfoPlace(DM, "xSetCustInfo"), e.what());
  }
}

}  // namespace qardoa::krn
