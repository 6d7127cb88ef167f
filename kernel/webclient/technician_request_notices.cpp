#include "kernel/webclient/technician_request_notices.h"

#include <cmath>

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: Web-client protocol
void WardexNotyTechrequest(const std::string&, std::int32_t IdRequest, std::int32_t CustId, std::int32_t IdXo,
                           const std::string& Comment, const std::string& Problem, TDateTime DateTime,
                           TDateTime ExecDateTime, TDateTime TransDateTime, const std::string& Works,
                           const std::string& Mask, const std::string& XoShortName) {
  NotePendingCall("WardexNotyTechrequest",
                  {IdRequest, CustId, IdXo, std::llround(DateTime * 86400000.0),
                   std::llround(ExecDateTime * 86400000.0), std::llround(TransDateTime * 86400000.0)},
                  Comment + "|" + Problem + "|" + Works + "|" + Mask + "|" + XoShortName);
}

// pending: Web-client protocol
void WardexNotyTechrequestDel(const std::string&, std::int32_t IdRequest) {
  NotePendingCall("WardexNotyTechrequestDel", {IdRequest});
}

}  // namespace qardoa::krn
