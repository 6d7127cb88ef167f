#include "kernel/hardware/request_builders.h"

#include "kernel/globals/date_number_formats.h"
#include "kernel/hardware/request_queue.h"

namespace qardoa::krn {

namespace {

constexpr std::int32_t kLogEventRequest = 6;
constexpr std::int32_t kUpdateObjConfigRequest = 16;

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
