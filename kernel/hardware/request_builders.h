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

// Queues a database statistics request (request 22): 2021 asks for the threshold check,
// another value for a snapshot of that mode.
bool KrnQueueDBStatRequest(std::int32_t Param1);

// Drops the card's awaited events of event Code (request 8).
bool KrnQueueDropCockedByCode(std::int32_t CODE, std::int32_t CustId, const std::string& AddInfo);
// Feeds message code PMCODE of the object to the interpreter (request 10).
bool KrnQueuePmCodeMessage(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t PMCODE,
                           std::int32_t COMDEVID, const std::string& PARAM1);
// A failed device command that may move the object to another channel (request 14).
bool KrnQueueCmdFailure(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t COMDEVID,
                        std::int32_t EVENTCODE, std::int32_t FAILCODE, std::int32_t RavixErrCode,
                        std::int32_t CmdCode, const std::string& HexCmd, const std::string& CmdInfo);
// The event of a failed device command (request 19).
bool KrnQueueCmdErrorEvent(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t COMDEVID,
                           std::int32_t EVENTCODE, std::int32_t RavixErrCode, std::int32_t CmdCode);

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
