// Builders of the request queue's bodies: typed arguments in, one request body out.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// Queues an event to be written (request 6); EventDateTime 0 means now.
bool KrnQueueLogEvent(std::int32_t OBJ_ID, std::int32_t USER_ID, std::int32_t CODE,
                      std::int32_t MSG_ID, std::int32_t Ev_Class, std::int32_t CustId,
                      std::int32_t XOId, const std::string& AddInfo, TDateTime EventDateTime,
                      std::int32_t Mode);

// Queues an update of the object's configuration parameters (request 16); false for an
// object below 1 or an empty parameter fragment.
bool KrnQueueUpdateObjConfig(std::int32_t ObjId, std::int32_t Mode, const std::string& ParamsXml,
                             const std::string& NotifyList);

// The body of request 1 (an event with its alarm); the caller queues it.
std::string CreateXMLforSmartUpdateAlarm(std::int32_t OBJ_ID, std::int32_t USER_ID,
                                         std::int32_t CODE, std::int32_t MSG_ID,
                                         std::int32_t Ev_Class, std::int32_t CustId,
                                         std::int32_t XOId, std::int32_t GlassId,
                                         std::int32_t ViewParam, const std::string& AddInfo);

}  // namespace qardoa::krn
