// Operator requests in the database: add, replace and drop them. Each change is made in
// the request table, told to the workstations through the alarm thread and written to
// OperReqs through the deferred-SQL thread. A new request of the same card or device and
// the same key holder or PIN replaces the older one; its series keeps the first id.
#pragma once

#include <cstdint>

#include "kernel/dbmodule/data_module.h"
#include "kernel/types/handler_records.h"

namespace qardoa::krn {

// ReqClass bits read when a request is updated.
inline constexpr std::int32_t kReqClassOnlyRemove = 0x10000;
inline constexpr std::int32_t kReqClassOnlyReplace = 0x20000;
inline constexpr std::int32_t kReqClassMatchCard = 0x80000;
inline constexpr std::int32_t kReqClassMatchDevice = 0x100000;
inline constexpr std::int32_t kReqClassMatchKeyHolder = 0x200000;

// xAddReq, xUpdateReq and xDropReq let their faults reach the caller.
void xAddReq(TDM_44& DM, TOperReqsRec& RR);
void xUpdateReq(TDM_44& DM, TOperReqsRec& RR);
// A type-1 request from a device message; true when the request with EvId is now held.
bool xSmartUpdateReqT1(TDM_44& DM, std::int32_t EvId, std::int32_t objid, std::int32_t custId,
                       std::int32_t EvCode, std::int32_t XO_Id, std::int32_t Mode,
                       std::int32_t Tag1, std::int64_t PINcode, std::int32_t Tag2,
                       std::uint8_t SessNum);
// The card's open type-1 request, auto-drop ones included.
bool xGetReqByCustId(TDM_44& DM, std::int32_t custId, TOperReqsRec& RR);
void xRemoveReqById(TDM_44& DM, std::int32_t ReqId, std::int32_t vReqType, bool SkipLocTable);
// The request ReqId, or with ReqId below 1 every request listed by the other values.
void xDropReq(TDM_44& DM, std::int32_t ReqId, std::int32_t ReqType, std::int32_t XOID,
              std::int32_t ObjectId, std::int32_t custId);
// Drops the expired auto-drop requests of type 1 (parAutoDropReqDelay seconds); their
// number. The argument is not used.
std::int32_t xUpdateReqList1(TDM_44& DM, std::int32_t AutoDropReqDelay);

// A PIN or key code for a log line: all but its last two hex digits masked.
std::string MaskedPinText(std::int64_t Pin);

}  // namespace qardoa::krn
