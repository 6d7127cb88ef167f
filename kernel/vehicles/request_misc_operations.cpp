#include "kernel/vehicles/request_misc_operations.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: vehicles, maps and miscellaneous database operations
void DoContact_IdProcessing(TDM_44&, std::int32_t CustId, std::int32_t CmdCode, std::int32_t XoId,
                            std::int32_t OperId) {
  NotePendingCall("DoContact_IdProcessing", {CustId, CmdCode, XoId, OperId});
}

// pending: vehicles, maps and miscellaneous database operations
std::string getListCustForHistoryByREKON(TDM_44&, std::int32_t CustId, std::int32_t ObjId, std::int32_t HistFormat,
                                         std::int32_t AppType, std::int32_t UserId) {
  NotePendingCall("getListCustForHistoryByREKON", {CustId, ObjId, HistFormat, AppType, UserId});
  const TPendingAnswer answer = PendingAnswer("getListCustForHistoryByREKON", -1);
  return answer.Value < 0 ? std::to_string(CustId) : answer.Text;
}

// pending: vehicles, maps and miscellaneous database operations
void GetPartHistory(TDM_44&, TDateTime, TDateTime, const std::string& Field, const std::string& Ids,
                    const std::string&, TKrnMemoryStream& Stream, std::int32_t StartId, std::int32_t Page,
                    std::int32_t Limit, bool, bool) {
  NotePendingCall("GetPartHistory", {StartId, Page, Limit}, Field + ":" + Ids);
  const std::string page = PendingAnswer("GetPartHistory").Text;
  Stream.Bytes.insert(Stream.Bytes.end(), page.begin(), page.end());
  Stream.Position = Stream.Bytes.size();
}

// pending: vehicles, maps and miscellaneous database operations
void xSetCarParam(TDM_44&, std::uint64_t Link, std::int32_t CarId, const std::string& Settings) {
  NotePendingCall("xSetCarParam", {static_cast<std::int64_t>(Link), CarId}, Settings);
}

}  // namespace qardoa::krn
