// Event histories to one client link: of cards, a card range, an object or a key holder,
// each in two stages - first what the event tape holds, then the events table for the
// rest, every row found only there put on the tape - with a closing marker per stage; and
// the history request forwarded to the report service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/types/corra_messages.h"

namespace qardoa::krn {

// The cards of a number range or single card; always false.
bool xSendAllHistory32(TDM_44& DM, std::uint64_t Link, std::int32_t Count, std::int32_t startcustnum,
                       std::int32_t endcustnum, const std::string& UserPredStr, std::int32_t Param1,
                       std::int32_t Param2, std::int32_t Param3);

// The cards a history of card startcustnum within object Obj_Id covers, as handed to
// xSendAllHistory32.
struct THistoryCardSpan {
  std::int32_t startcustnum = 0;
  std::int32_t endcustnum = 0;
  std::string UserPredStr;
  std::int32_t Param1 = 0;
  std::int32_t Param2 = 0;
  std::int32_t Param3 = 0;
};
THistoryCardSpan HistoryCardSpan(TDM_44& DM, std::int32_t startcustnum, std::int32_t Obj_Id);
bool xPrepareShowAllHistory(TDM_44& DM, std::uint64_t Link, std::int32_t Count, std::int32_t startcustnum,
                            std::int32_t Obj_Id);

// True when anything was pushed.
bool xSendHistoryByCustId(TDM_44& DM, std::int32_t typeQuery, std::uint64_t Link, std::int32_t Count,
                          std::int32_t Cust_Id, std::int32_t Obj_Id, std::int32_t HistReqFormat,
                          std::int32_t filter, std::int32_t uid, bool sendAllEndUid,
                          std::int32_t formatQueryHistory, TDateTime StartDT, TDateTime EndDT,
                          std::int32_t AppType, std::int32_t UserId);
bool xSendHistoryByXOId(TDM_44& DM, std::uint64_t Link, std::int32_t Count, std::int32_t XO_Id,
                        std::int32_t HistReqFormat, std::int32_t filter);
bool xSendHistoryByObjId(TDM_44& DM, std::uint64_t Link, std::int32_t Obj_Id, std::int32_t Count);

void xGetCustHistory2(TDM_44& DM, std::uint64_t Link, TcrrOperReportRec& orec, const std::string& CustList,
                      std::int32_t formatQueryHistory, std::int32_t ReqApp);

// "(Column in (...) or Column in (...))" with at most 1,500 ids per list; empty for no ids.
std::string SqlInLists(const std::string& Column, const std::vector<std::int32_t>& Ids);

}  // namespace qardoa::krn
