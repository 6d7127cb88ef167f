// Builders of the request queue's bodies: typed arguments in, one request body queued with
// its code. Each answers whether the request was queued (false before the kernel has
// started, or for arguments it refuses) and never waits for the request to run. Plain
// text values are escaped; values that carry XML fragments go in as given.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

// An event to be written (request 6); EventDateTime 0 means now. Mode 1 also stores the
// event as the object's last operator action when the object belongs to a card.
bool KrnQueueLogEvent(std::int32_t OBJ_ID, std::int32_t USER_ID, std::int32_t CODE,
                      std::int32_t MSG_ID, std::int32_t Ev_Class, std::int32_t CustId,
                      std::int32_t XOId, const std::string& AddInfo, TDateTime EventDateTime,
                      std::int32_t Mode);
// Drops the card's awaited events of event CODE (request 8).
bool KrnQueueDropCockedByCode(std::int32_t CODE, std::int32_t CustId, const std::string& AddInfo);
// Feeds message code PMCODE of the object to the interpreter (request 10); PARAM1 may be
// an XML fragment.
bool KrnQueuePmCodeMessage(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t PMCODE,
                           std::int32_t COMDEVID, const std::string& PARAM1);
// A failed device command that may move the object to another channel (request 14).
bool KrnQueueCmdFailure(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t COMDEVID,
                        std::int32_t EVENTCODE, std::int32_t FAILCODE, std::int32_t RavixErrCode,
                        std::int32_t CmdCode, const std::string& HexCmd, const std::string& CmdInfo);
// The event of a failed device command (request 19).
bool KrnQueueCmdErrorEvent(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t COMDEVID,
                           std::int32_t EVENTCODE, std::int32_t RavixErrCode, std::int32_t CmdCode);
// Object parameters to change (request 16): ParamsXml one element per parameter,
// NotifyList the names clients hear of, each preceded by ";". Refused for an object below 1
// or an empty fragment.
bool KrnQueueUpdateObjConfig(std::int32_t ObjId, std::int32_t Mode, const std::string& ParamsXml,
                             const std::string& NotifyList);
// Stored device values (request 20): RomXml holds OBJROM elements. Refused for an object
// below 1 or an empty fragment.
bool KrnQueueObjRomUpdate(std::int32_t ObjId, const std::string& EventInfo, const std::string& RomXml);
// A security-threat notice by name (request 21).
bool KrnQueueSecurityThreat(const std::string& Param);
// A database statistics request (request 22): 2021 asks for the threshold check, another
// value for a snapshot of that mode.
bool KrnQueueDBStatRequest(std::int32_t Param1);
// A text for the terminal line of the object's workstations (request 23); refused for an
// object below 1 or an empty text.
bool KrnQueueTermInfo(std::int32_t ObjId, const std::string& Info, std::int32_t Mode);
// The same request under the name the channels use.
bool KrnQueueObjInfoRequest(std::int32_t ObjId, const std::string& Info, std::int32_t Mode);
// The upload of the keys to a controller (request 24; Mode 1: all keys); refused for an
// object below 1.
bool KrnQueueUpdateVekraKeysReq(std::int32_t ObjId, std::uint8_t Mode);
// The object's configuration changed (request 15).
bool KrnQueueObjConfigChanged(std::int32_t ObjId, std::int32_t Mode);
// The arming-control and request auto-drop timers on or off (requests 11 and 12).
bool KrnQueueArmReqTimerEnable(bool DoEnable);
bool KrnQueueAutoDropReqsTimerEnable(bool DoEnable);

// The body of request 1 (an event with its alarm); the caller queues it.
std::string CreateXMLforSmartUpdateAlarm(std::int32_t OBJ_ID, std::int32_t USER_ID,
                                         std::int32_t CODE, std::int32_t MSG_ID,
                                         std::int32_t Ev_Class, std::int32_t CustId,
                                         std::int32_t XOId, std::int32_t GlassId,
                                         std::int32_t ViewParam, const std::string& AddInfo);

}  // namespace qardoa::krn
