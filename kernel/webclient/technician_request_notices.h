// Notices of maintenance-request changes to the web clients of protocol 2.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// The request as changed (created, handed over and carried out at the three dates).
// pending: Web-client protocol
void WardexNotyTechrequest(const std::string& ThreadName, std::int32_t IdRequest, std::int32_t CustId,
                           std::int32_t IdXo, const std::string& Comment, const std::string& Problem,
                           TDateTime DateTime, TDateTime ExecDateTime, TDateTime TransDateTime,
                           const std::string& Works, const std::string& Mask, const std::string& XoShortName);
// The request was deleted.
// pending: Web-client protocol
void WardexNotyTechrequestDel(const std::string& ThreadName, std::int32_t IdRequest);

}  // namespace qardoa::krn
