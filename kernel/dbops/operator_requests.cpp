#include "kernel/dbops/operator_requests.h"

#include <exception>
#include <string>
#include <vector>

#include "framework/base/format.h"
#include "kernel/alarms/alarm_distribution.h"
#include "kernel/alarms/request_table.h"
#include "kernel/globals/global_params.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/transport/deferred_sql.h"

namespace qardoa::krn {
namespace {

constexpr std::int32_t kReqTypeT1 = 1;

std::string ReqLogText(const TOperReqsRec& RR) {
  return Format("{id=%d,Type=%d,XO_Id=%d,ObjId=%d,CustId=%d,PIN=%s}", RR.id, RR.ReqType, RR.XO_id,
                RR.ObjId, RR.CustId, MaskedPinText(RR.PIN));
}

void TellWorkstations(std::int32_t ReqId, std::int32_t ReqType) {
  if (TKrnAlarmsHandler* handler = KrnAlarmsHandler()) handler->AddReqToList(ReqId, ReqType);
}

TkrnLocalRequestTable& RequestTable() {
  TkrnLocalRequestTable* table = LocalRequestTable();
  if (table == nullptr) throw std::runtime_error("нет таблицы запросов");
  return *table;
}

}  // namespace

std::string MaskedPinText(std::int64_t Pin) {
  std::string hex = Format("%x", Pin);
  for (std::size_t i = 0; i + 2 < hex.size(); ++i) hex[i] = '*';
  return hex;
}

void xAddReq(TDM_44&, TOperReqsRec& RR) {
  if (RR.id <= 0) return;
  if (RR.InitialId <= 0) RR.InitialId = RR.id;
  if (RequestTable().AddRequest(RR) < 0) {
    KrnLogError("xAddReq", ReqLogText(RR));
    return;
  }
  TellWorkstations(RR.id, RR.ReqType);
  KrnQueueQuery(
      "insert into OperReqs(id,ReqType,ObjId,CustId,XO_Id,ReqEvCode,PIN,ReqDate,ReqClass,"
      "OperActionId,Tag1,Tag2) values(?,?,?,?,?,?,?,?,?,?,?,?)",
      {RR.id, RR.ReqType, RR.ObjId, RR.CustId, RR.XO_id, RR.ReqEvCode, RR.PIN,
       TFbValue::DateTime(RR.ReqDate), RR.ReqClass, RR.OperActionId, RR.Tag1, RR.Tag2});
}

void xUpdateReq(TDM_44& DM, TOperReqsRec& RR) {
  if (RR.id <= 0 || RR.ReqType <= 0) {
    KrnLogError("xUpdateReq", "Недостаточно параметров!" + ReqLogText(RR));
    return;
  }
  if (RR.InitialId <= 0) RR.InitialId = RR.id;
  bool add = (RR.ReqClass & kReqClassOnlyReplace) == 0;
  TkrnLocalRequestTable& table = RequestTable();
  const bool byKeyHolder = (RR.ReqClass & kReqClassMatchKeyHolder) != 0;
  const bool byDevice = (RR.ReqClass & kReqClassMatchDevice) != 0;
  const bool byCard = (RR.ReqClass & kReqClassMatchCard) != 0;
  const bool fieldMode = byKeyHolder || byDevice || byCard;
  const Tabc candidates =
      fieldMode ? table.GetReqIdsList(RR.ReqType, byKeyHolder ? RR.XO_id : -1,
                                      byDevice ? RR.ObjId : -1, byCard ? RR.CustId : -1, 0)
                : table.GetReqIdsList(RR.ReqType, RR.XO_id, RR.ObjId, RR.CustId, 0);
  for (const std::int32_t id : candidates) {
    const std::optional<TOperReqsRec> held = table.GetReqById(id);
    if (!held) continue;
    bool matches = false;
    if (fieldMode) {
      matches = (byKeyHolder && RR.XO_id > 0 && held->XO_id == RR.XO_id) ||
                (byDevice && RR.ObjId > 0 && held->ObjId == RR.ObjId) ||
                (byCard && RR.CustId > 0 && held->CustId == RR.CustId);
    } else {
      const bool place =
          (RR.CustId > 0 && held->CustId == RR.CustId) || (RR.ObjId > 0 && held->ObjId == RR.ObjId);
      const bool person = RR.XO_id <= 0 ? held->PIN == RR.PIN : held->XO_id == RR.XO_id;
      matches = place && person;
    }
    if (!matches) continue;
    if ((RR.ReqClass & kReqClassOnlyRemove) != 0) {
      add = false;
    } else {
      add = true;
      if (fieldMode) {
        if (held->id < RR.InitialId) RR.InitialId = held->id;
      } else {
        RR.InitialId = held->id;
        RR.ReqClass |= held->ReqClass & kReqClassAutoDrop;
      }
    }
    xRemoveReqById(DM, held->id, held->ReqType, false);
  }
  if (add) xAddReq(DM, RR);
}

bool xSmartUpdateReqT1(TDM_44& DM, std::int32_t EvId, std::int32_t objid, std::int32_t custId,
                       std::int32_t EvCode, std::int32_t XO_Id, std::int32_t Mode,
                       std::int32_t Tag1, std::int64_t PINcode, std::int32_t Tag2,
                       std::uint8_t SessNum) {
  TOperReqsRec rr{};
  rr.id = EvId;
  rr.ReqType = kReqTypeT1;
  rr.ObjId = objid;
  rr.CustId = custId;
  rr.XO_id = XO_Id;
  rr.ReqEvCode = EvCode;
  rr.PIN = PINcode;
  rr.ReqDate = KrnNow();
  rr.ReqClass = Mode;
  rr.Tag1 = Tag1;
  rr.Tag2 = Tag2;
  rr.OperActionId = SessNum;
  xUpdateReq(DM, rr);
  return RequestTable().GetReqById(EvId).has_value();
}

bool xGetReqByCustId(TDM_44&, std::int32_t custId, TOperReqsRec& RR) {
  TkrnLocalRequestTable* table = LocalRequestTable();
  if (table == nullptr) return false;
  const std::int32_t id = table->GetReqIdByCustId(kReqTypeT1, custId, true);
  return id > 0 && table->GetReqDataById(id, RR);
}

void xRemoveReqById(TDM_44&, std::int32_t ReqId, std::int32_t vReqType, bool SkipLocTable) {
  if (ReqId <= 0) return;
  try {
    if (!SkipLocTable) RequestTable().DeleteReqById(ReqId);
    TellWorkstations(
        ReqId, static_cast<std::int32_t>(static_cast<std::uint32_t>(vReqType) | kReqUpdateDeleted));
    KrnQueueQuery("delete from OperReqs where id=?", {ReqId});
  } catch (const std::exception& e) {
    KrnLogError(Format("xRemoveReqById(%d,%d) ", ReqId, vReqType), e.what());
  }
}

void xDropReq(TDM_44& DM, std::int32_t ReqId, std::int32_t ReqType, std::int32_t XOID,
              std::int32_t ObjectId, std::int32_t custId) {
  if (ReqId > 0) {
    xRemoveReqById(DM, ReqId, ReqType, false);
    return;
  }
  for (const std::int32_t id : RequestTable().GetReqIdsList(ReqType, XOID, ObjectId, custId, 0)) {
    xRemoveReqById(DM, id, ReqType, false);
  }
}

std::int32_t xUpdateReqList1(TDM_44& DM, std::int32_t) {
  TkrnLocalRequestTable* table = LocalRequestTable();
  if (table == nullptr) return 0;
  const Tabc dropped = table->GetDropList(parAutoDropReqDelay.load(), kReqTypeT1);
  for (const std::int32_t id : dropped) xRemoveReqById(DM, id, kReqTypeT1, true);
  return static_cast<std::int32_t>(dropped.size());
}

}  // namespace qardoa::krn
