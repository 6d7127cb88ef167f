#include "kernel/hardware/request_builders.h"

#include <exception>

#include "kernel/globals/date_number_formats.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/hardware/request_body_reader.h"
#include "kernel/hardware/request_queue.h"

namespace qardoa::krn {

namespace {

std::string Element(const char* Name, const std::string& Value) {
  return std::string("<") + Name + ">" + Value + "</" + Name + ">";
}

std::string Element(const char* Name, std::int32_t Value) { return Element(Name, std::to_string(Value)); }

// A plain text value, escaped so that it cannot end its element.
std::string TextElement(const char* Name, const std::string& Value) {
  return Element(Name, EscapeRequestText(Value));
}

bool Queue(const std::string& Body, std::int32_t Code) { return KrnQueueQueryByCode(Body, Code, 0); }

}  // namespace

bool KrnQueueLogEvent(std::int32_t OBJ_ID, std::int32_t USER_ID, std::int32_t CODE,
                      std::int32_t MSG_ID, std::int32_t Ev_Class, std::int32_t CustId,
                      std::int32_t XOId, const std::string& AddInfo, TDateTime EventDateTime,
                      std::int32_t Mode) {
  std::string body = Element("OBJ_ID", OBJ_ID) + Element("USER_ID", USER_ID) + Element("CODE", CODE) +
                     Element("MSG_ID", MSG_ID) + Element("Ev_Class", Ev_Class) + Element("CustId", CustId) +
                     Element("XOId", XOId) + TextElement("AddInfo", AddInfo);
  if (EventDateTime != 0) body += Element("EventDateTime", FloatToKrnStr(EventDateTime));
  body += Element("Mode", Mode);
  return Queue(body, xmlLogEvent);
}

bool KrnQueueDropCockedByCode(std::int32_t CODE, std::int32_t CustId, const std::string& AddInfo) {
  return Queue(Element("CODE", CODE) + Element("CustId", CustId) + TextElement("AddInfo", AddInfo),
               xmlDropCockedByCode);
}

bool KrnQueuePmCodeMessage(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t PMCODE,
                           std::int32_t COMDEVID, const std::string& PARAM1) {
  return Queue(Element("OBJID", OBJID) + Element("CUSTID", CUSTID) + Element("PMCODE", PMCODE) +
                   Element("COMDEVID", COMDEVID) + Element("PARAM1", PARAM1),
               xmlPmCodeMessage);
}

bool KrnQueueCmdFailure(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t COMDEVID,
                        std::int32_t EVENTCODE, std::int32_t FAILCODE, std::int32_t RavixErrCode,
                        std::int32_t CmdCode, const std::string& HexCmd, const std::string& CmdInfo) {
  return Queue(Element("OBJID", OBJID) + Element("CUSTID", CUSTID) + Element("COMDEVID", COMDEVID) +
                   Element("EVENTCODE", EVENTCODE) + Element("FAILCODE", FAILCODE) +
                   Element("RavixErrCode", RavixErrCode) + Element("CmdCode", CmdCode) +
                   TextElement("HexCmd", HexCmd) + TextElement("CmdInfo", CmdInfo),
               xmlCmdFailure);
}

bool KrnQueueCmdErrorEvent(std::int32_t OBJID, std::int32_t CUSTID, std::int32_t COMDEVID,
                           std::int32_t EVENTCODE, std::int32_t RavixErrCode, std::int32_t CmdCode) {
  return Queue(Element("OBJID", OBJID) + Element("CUSTID", CUSTID) + Element("COMDEVID", COMDEVID) +
                   Element("EVENTCODE", EVENTCODE) + Element("RavixErrCode", RavixErrCode) +
                   Element("CmdCode", CmdCode),
               xmlCmdErrorEvent);
}

bool KrnQueueUpdateObjConfig(std::int32_t ObjId, std::int32_t Mode, const std::string& ParamsXml,
                             const std::string& NotifyList) {
  if (ObjId < 1 || ParamsXml.empty()) return false;
  std::string body = Element("OBJID", ObjId) + Element("MODE", Mode) + ParamsXml;
  if (!NotifyList.empty()) body += "<UPDATE_CONFIG>" + NotifyList + ";</UPDATE_CONFIG>";
  return Queue(body, xmlUpdateObjConfig);
}

bool KrnQueueObjRomUpdate(std::int32_t ObjId, const std::string& EventInfo, const std::string& RomXml) {
  if (ObjId < 1 || RomXml.empty()) return false;
  return Queue(Element("OBJID", ObjId) + TextElement("EVENTINFO", EventInfo) + RomXml, xmlObjRomUpdate);
}

bool KrnQueueSecurityThreat(const std::string& Param) { return Queue(Element("Param", Param), xmlSecurityThreat); }

bool KrnQueueDBStatRequest(std::int32_t Param1) { return Queue(Element("Param1", Param1), xmlDBStat); }

bool KrnQueueTermInfo(std::int32_t ObjId, const std::string& Info, std::int32_t Mode) {
  if (ObjId < 1 || Info.empty()) return false;
  return Queue(Element("OBJID", ObjId) + TextElement("INFO", Info) + Element("MODE", Mode), xmlTermInfo);
}

bool KrnQueueObjInfoRequest(std::int32_t ObjId, const std::string& Info, std::int32_t Mode) {
  return KrnQueueTermInfo(ObjId, Info, Mode);
}

bool KrnQueueUpdateVekraKeysReq(std::int32_t ObjId, std::uint8_t Mode) {
  if (ObjId < 1) return false;
  return Queue(Element("OBJID", ObjId) + Element("MODE", static_cast<std::int32_t>(Mode)), xmlUpdateVekraKeysReq);
}

bool KrnQueueObjConfigChanged(std::int32_t ObjId, std::int32_t Mode) {
  return Queue(Element("OBJID", ObjId) + Element("MODE", Mode), xmlObjConfigChanged);
}

bool KrnQueueArmReqTimerEnable(bool DoEnable) { return Queue(Element("DOENABLE", DoEnable ? 1 : 0), xmlArmReqTimer); }

bool KrnQueueAutoDropReqsTimerEnable(bool DoEnable) {
  return Queue(Element("DOENABLE", DoEnable ? 1 : 0), xmlAutoDropReqsTimer);
}

std::string CreateXMLforSmartUpdateAlarm(std::int32_t OBJ_ID, std::int32_t USER_ID,
                                         std::int32_t CODE, std::int32_t MSG_ID,
                                         std::int32_t Ev_Class, std::int32_t CustId,
                                         std::int32_t XOId, std::int32_t GlassId,
                                         std::int32_t ViewParam, const std::string& AddInfo) {
  try {
    return Element("OBJ_ID", OBJ_ID) + Element("USER_ID", USER_ID) + Element("CODE", CODE) +
           Element("MSG_ID", MSG_ID) + Element("Ev_Class", Ev_Class) + Element("CustId", CustId) +
           Element("XOId", XOId) + Element("GlassId", GlassId) + Element("ViewParam", ViewParam) +
           TextElement("AddInfo", AddInfo);
  } catch (const std::exception& E) {
    KrnLogError("CreateXMLforSmartUpdateAlarm", E.what());
    return {};
  }
}

}  // namespace qardoa::krn
