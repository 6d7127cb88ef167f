#include "kernel/hardware/request_builders.h"

#include "kernel/globals/date_number_formats.h"
#include "kernel/hardware/request_queue.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kLogEventRequest = 6;
constexpr std::int32_t kUpdateObjConfigRequest = 16;
constexpr std::int32_t kDropCockedRequest = 8;
constexpr std::int32_t kPmCodeMessageRequest = 10;
constexpr std::int32_t kCmdFailureRequest = 14;
constexpr std::int32_t kCmdErrorEventRequest = 19;
constexpr std::int32_t kDBStatRequest = 22;

std::string Element(const char* Name, const std::string& Value) {
  return std::string("<") + Name + ">" + Value + "</" + Name + ">";
}

std::string Element(const char* Name, std::int32_t Value) { return Element(Name, std::to_string(Value)); }

}  // namespace

// pending: request builders
bool KrnQueueLogEvent(std::int32_t OBJ_ID, std::int32_t USER_ID, std::int32_t CODE,
                      std::int32_t MSG_ID, std::int32_t Ev_Class, std::int32_t CustId,
                      std::int32_t XOId, const std::string& AddInfo, TDateTime EventDateTime,
                      std::int32_t Mode) {
  std::string body = Element("OBJ_ID", OBJ_ID) + Element("USER_ID", USER_ID) +
                     Element("CODE", CODE) + Element("MSG_ID", MSG_ID) +
                     Element("Ev_Class", Ev_Class) + Element("CustId", CustId) +
                     Element("XOId", XOId) + Element("AddInfo", AddInfo);
  if (EventDateTime != 0) body += Element("EventDateTime", FloatToKrnStr(EventDateTime));
  body += Element("Mode", Mode);
  return KrnQueueQueryByCode(body, kLogEventRequest, 0);
}

bool KrnQueueDBStatRequest(std::int32_t Param1) {
  return KrnQueueQueryByCode(Element("Param1", Param1), kDBStatRequest, 0);
}

// pending: request builders
bool KrnQueueDropCockedByCode(std::int32_t CODE, std::int32_t CustId, const std::string& AddInfo) {
  return KrnQueueQueryByCode(Element("CODE", CODE) + Element("CustId", CustId) + Element("AddInfo", AddInfo),
                             kDropCockedRequest, 0);
}

// pending: request builders
bool KrnQueuePmCodeMessage(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t PMCODE,
                           std::int32_t COMDEVID, const std::string& PARAM1) {
  return KrnQueueQueryByCode(Element("OBJID", OBJID) + Element("CUSTID", CUSTID) + Element("PMCODE", PMCODE) +
                                 Element("COMDEVID", COMDEVID) + Element("PARAM1", PARAM1),
                             kPmCodeMessageRequest, 0);
}

// pending: request builders
bool KrnQueueCmdFailure(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t COMDEVID,
                        std::int32_t EVENTCODE, std::int32_t FAILCODE, std::int32_t RavixErrCode,
                        std::int32_t CmdCode, const std::string& HexCmd, const std::string& CmdInfo) {
  return KrnQueueQueryByCode(Element("OBJID", OBJID) + Element("CUSTID", CUSTID) + Element("COMDEVID", COMDEVID) +
                                 Element("EVENTCODE", EVENTCODE) + Element("FAILCODE", FAILCODE) +
                                 Element("RavixErrCode", RavixErrCode) + Element("CmdCode", CmdCode) +
                                 Element("HexCmd", HexCmd) + Element("CmdInfo", CmdInfo),
                             kCmdFailureRequest, 0);
}

// pending: request builders
bool KrnQueueCmdErrorEvent(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t COMDEVID,
                           std::int32_t EVENTCODE, std::int32_t RavixErrCode, std::int32_t CmdCode) {
  return KrnQueueQueryByCode(Element("OBJID", OBJID) + Element("CUSTID", CUSTID) + Element("COMDEVID", COMDEVID) +
                                 Element("EVENTCODE", EVENTCODE) + Element("RavixErrCode", RavixErrCode) +
                                 Element("CmdCode", CmdCode),
                             kCmdErrorEventRequest, 0);
}

// pending: request builders
bool KrnQueueUpdateObjConfig(std::int32_t ObjId, std::int32_t Mode, const std::string& ParamsXml,
                             const std::string& NotifyList) {
  if (ObjId < 1 || ParamsXml.empty()) return false;
  std::string body = Element("OBJID", ObjId) + Element("MODE", Mode) + ParamsXml;
  if (!NotifyList.empty()) body += "<UPDATE_CONFIG>" + NotifyList + ";</UPDATE_CONFIG>";
  return KrnQueueQueryByCode(body, kUpdateObjConfigRequest, 0);
}

// pending: request builders
std::string CreateXMLforSmartUpdateAlarm(std::int32_t OBJ_ID, std::int32_t USER_ID,
                                         std::int32_t CODE, std::int32_t MSG_ID,
                                         std::int32_t Ev_Class, std::int32_t CustId,
                                         std::int32_t XOId, std::int32_t GlassId,
                                         std::int32_t ViewParam, const std::string& AddInfo) {
  return Element("OBJ_ID", OBJ_ID) + Element("USER_ID", USER_ID) + Element("CODE", CODE) +
         Element("MSG_ID", MSG_ID) + Element("Ev_Class", Ev_Class) + Element("CustId", CustId) +
         Element("XOId", XOId) + Element("GlassId", GlassId) + Element("ViewParam", ViewParam) +
         Element("AddInfo", AddInfo);
}

}  // namespace qardoa::krn
