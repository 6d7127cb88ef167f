#include "kernel/requests/request_server_support.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <algorithm>
#include <utility>

#include "framework/text/code_page.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/requests/krn_login_checker.h"
#include "kernel/requests/server_msg_handler.h"
#include "kernel/transport/link_sends.h"

namespace qardoa::krn {

namespace {

std::atomic<bool> gRegistrationAnswer{true};
std::atomic<std::int32_t> gRefreshReactListCount{0};

struct TSupportRecords {
  std::mutex Lock;
  std::map<std::int32_t, std::vector<TKrnObjParamsRec>> ObjParams;
  bool DBStatAnswer = false;
  std::string DBStatXml;
  std::vector<std::vector<std::string>> WriteInfoDBCalls;
  std::vector<std::string> ProfileStores;
  std::vector<std::string> ServiceHookCalls;
  std::vector<std::int16_t> SecondPieceCodes;
  std::vector<TLinkDownCall> LinkDowns;
};

TSupportRecords& SupportRecords() {
  static TSupportRecords records;
  return records;
}

}  // namespace

// pending: request-server support
bool CheckRegistration(TCorraNetServerMsgHandler&) { return gRegistrationAnswer.load(); }

void SetCheckRegistrationAnswer(bool Answer) { gRegistrationAnswer.store(Answer); }

// pending: request-server support
bool ApplyAppTypeChange(TCorraNetServerMsgHandler&, std::int16_t AppCode, TLinkInfo& li) {
  if (AppCode <= 0 || AppCode == li.appType) return false;
  li.appType = AppCode;
  return true;
}

// pending: request-server support
bool ServerMessageHandler_p1(TCorraNetMessage& msg, TCorraNetMessage&, TLinkInfo&, const std::uint8_t*,
                             std::int32_t, TDM_44*, TKrnMemoryStream&, TKrnMemoryStream&, const std::string&,
                             std::int32_t, bool&) {
  const std::int16_t code = msg.kod;
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().SecondPieceCodes.push_back(code);
  return false;
}

std::vector<std::int16_t> TakeSecondPieceCodes() {
  std::lock_guard lock(SupportRecords().Lock);
  return std::exchange(SupportRecords().SecondPieceCodes, {});
}

// pending: vehicles, maps and miscellaneous database operations
void RefreshActiveOrgReactList(TDM_44*) { gRefreshReactListCount.fetch_add(1); }

std::int32_t RefreshActiveOrgReactListCount() { return gRefreshReactListCount.load(); }

// pending: replicator link
void ReplStatesLinkDown(std::uint64_t Link) {
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().LinkDowns.push_back({"TReplStates", std::to_string(Link)});
}

// pending: outside-system links
void i_Wardex_LinkDown(const std::string& HostName, const std::string& AuthKey, TDM_44*) {
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().LinkDowns.push_back({"i_Wardex_LinkDown", HostName + "|" + AuthKey});
}

void TKrnObjParamsRec::WriteTo(std::vector<std::uint8_t>& Out) const {
  std::uint8_t rec[kKrnObjParamsRecSize] = {};
  std::memcpy(rec, &ID_OBJECT, 4);
  std::memcpy(rec + 4, &LastChange_DT, 8);
  std::memcpy(rec + 12, &Owner, 4);
  std::memcpy(rec + 16, &Par_TYPE, 4);
  std::memcpy(rec + 20, &Par_VALUE, 8);
  const std::size_t n = std::min<std::size_t>(fPUID.size(), 20);
  rec[28] = static_cast<std::uint8_t>(n);
  std::memcpy(rec + 29, fPUID.data(), n);
  Out.insert(Out.end(), rec, rec + kKrnObjParamsRecSize);
}

// pending: tracker messages
std::vector<TKrnObjParamsRec> Get_AllParamsById_Object(std::int32_t ObjId) {
  std::lock_guard lock(SupportRecords().Lock);
  const auto found = SupportRecords().ObjParams.find(ObjId);
  return found == SupportRecords().ObjParams.end() ? std::vector<TKrnObjParamsRec>{} : found->second;
}

void SetObjectParamsAnswer(std::int32_t ObjId, std::vector<TKrnObjParamsRec> Params) {
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().ObjParams[ObjId] = std::move(Params);
}

// pending: kernel database module: core and start-up load
bool GetDBStatSnapshot(TDM_44&, std::int32_t, std::string& Xml) {
  std::lock_guard lock(SupportRecords().Lock);
  Xml = SupportRecords().DBStatXml;
  return SupportRecords().DBStatAnswer;
}

void SetDBStatSnapshotAnswer(bool Answer, std::string Xml) {
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().DBStatAnswer = Answer;
  SupportRecords().DBStatXml = std::move(Xml);
}

// pending: database operations: alarms, reactions and customers
bool xFuncWriteInfoDB(TDM_44&, const std::vector<std::string>& Lines) {
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().WriteInfoDBCalls.push_back(Lines);
  return true;
}

std::vector<std::vector<std::string>> TakeWriteInfoDBCalls() {
  std::lock_guard lock(SupportRecords().Lock);
  return std::exchange(SupportRecords().WriteInfoDBCalls, {});
}

// pending: request-server support
bool SendTextAsMSData(std::int16_t Code, std::uint64_t Link, const std::string& Text, const std::string& Header,
                      TKrnMemoryStream* Stream) {
  if (Stream == nullptr) return false;
  const std::string bytes = EncodeText(Text, KernelCodePage());
  Stream->Bytes.assign(bytes.begin(), bytes.end());
  Stream->Position = 0;
  return SendMSDataToClientByLink(*Stream, Code, Link, Header, true);
}

// pending: request-server support
bool CheckConnectBan(TCorraNetServerMsgHandler& Handler, TLinkInfo& li) {
  TDM_44* dm = Handler.Module();
  if (dm == nullptr) return false;
  std::string text;
  TLoginResultInfo info;
  if (TKrnLoginChecker::CheckUserLoginEnabled(li.GetoperatorName(), li.Guid, li.appType, dm->DB1, text, info))
    return false;
  SendXmlDataToClientByLink("<BAN_CONN><MSG>" + XMLEscapeAngles(text) + "</MSG></BAN_CONN>", li.link, false);
  return true;
}

// pending: vehicles, maps and miscellaneous database operations
bool updateUserProfileProperties(TDM_44&, std::int32_t, std::int32_t, const std::string& Text) {
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().ProfileStores.push_back(Text);
  return true;
}

std::vector<std::string> TakeProfileStores() {
  std::lock_guard lock(SupportRecords().Lock);
  return std::exchange(SupportRecords().ProfileStores, {});
}

namespace {

bool RecordHook(const char* Name, std::uint16_t Code) {
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().ServiceHookCalls.push_back(std::string(Name) + ":" + std::to_string(Code));
  return false;
}

}  // namespace

// pending: replicator link
bool ReplicatorRequestHandler(TLinkInfo&, std::uint16_t Code, const std::uint8_t*, std::int32_t,
                              TCorraNetServerMsgHandler&, TKrnMemoryStream&) {
  return RecordHook("ReplicatorRequestHandler", Code);
}

// pending: report service link
bool RekonRequestHandler(TLinkInfo&, std::uint16_t Code, const std::uint8_t*, std::int32_t,
                         TCorraNetServerMsgHandler&, TKrnMemoryStream&) {
  return RecordHook("RekonRequestHandler", Code);
}

// pending: access-control, workstation, database-manager and replicator links
bool DbmgrRequestHandler(TLinkInfo&, std::uint16_t Code, const std::uint8_t*, std::int32_t,
                         TCorraNetServerMsgHandler&, TKrnMemoryStream&) {
  return RecordHook("DbmgrRequestHandler", Code);
}

// pending: web-client protocol
bool WebApiMessageRouter(TLinkInfo&, std::uint16_t Code, const std::uint8_t*, std::int32_t,
                         TCorraNetServerMsgHandler&, TKrnMemoryStream&) {
  return RecordHook("WebApiMessageRouter", Code);
}

std::vector<std::string> TakeServiceHookCalls() {
  std::lock_guard lock(SupportRecords().Lock);
  return std::exchange(SupportRecords().ServiceHookCalls, {});
}

// pending: web-client protocol
std::int32_t WebApiBuildRegistrationAnswer(const TLinkInfo&, const std::string&, std::int32_t, std::uint8_t*,
                                           std::int32_t, bool& ServiceLink) {
  ServiceLink = false;
  return 0;
}

// pending: outside-system links
void i_Wardex_LinkUp(const std::string& OperatorName, const std::string&, const std::string& HostName,
                     const std::string&, TDM_44*) {
  std::lock_guard lock(SupportRecords().Lock);
  SupportRecords().LinkDowns.push_back({"i_Wardex_LinkUp", OperatorName + "|" + HostName});
}

std::vector<TLinkDownCall> TakeLinkDownCalls() {
  std::lock_guard lock(SupportRecords().Lock);
  return std::exchange(SupportRecords().LinkDowns, {});
}

}  // namespace qardoa::krn
