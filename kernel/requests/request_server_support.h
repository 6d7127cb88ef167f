// Routines of the request server that the handler thread and its dispatcher call, and the
// neighbours they reach that are not built yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/dbmodule/data_module.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/types/corra_messages.h"
#include "kernel/types/link_info.h"

namespace qardoa::krn {

class TCorraNetServerMsgHandler;

// pending: request-server support
// True unless the link must be closed. Answers true; a test may set the answer.
bool CheckRegistration(TCorraNetServerMsgHandler& Handler);
void SetCheckRegistrationAnswer(bool Answer);

// pending: request-server support
// A positive code that differs from the link's sets appType and answers true.
bool ApplyAppTypeChange(TCorraNetServerMsgHandler& Handler, std::int16_t AppCode, TLinkInfo& li);

// pending: request-server support
// The second dispatcher piece: answers false (serves none of its codes yet) and records
// the codes it is handed.
bool ServerMessageHandler_p1(TCorraNetMessage& msg, TCorraNetMessage& LRHR, TLinkInfo& li,
                             const std::uint8_t* Body, std::int32_t Len, TDM_44* DM, TKrnMemoryStream& tms,
                             TKrnMemoryStream& tms2, const std::string& NameThr, std::int32_t US_op_id,
                             bool& AnswerPending);
std::vector<std::int16_t> TakeSecondPieceCodes();

// pending: vehicles, maps and miscellaneous database operations
// Reloads the active reaction list of the service organisations; counts the calls.
void RefreshActiveOrgReactList(TDM_44* DM);
std::int32_t RefreshActiveOrgReactListCount();

// pending: replicator link
// The replicator's link went; records the link.
void ReplStatesLinkDown(std::uint64_t Link);
// pending: outside-system links
// The web service's link went; records the host name and key.
void i_Wardex_LinkDown(const std::string& HostName, const std::string& AuthKey, TDM_44* DM);

// pending: tracker messages
// One cached parameter of an object as code 51 sends it: 57 packed bytes.
struct TKrnObjParamsRec {
  std::int32_t ID_OBJECT = 0;
  double LastChange_DT = 0;
  std::int32_t Owner = 0;
  std::int32_t Par_TYPE = 0;
  std::int64_t Par_VALUE = 0;
  std::string fPUID;  // at most 20 characters
  // The 57 bytes; ExtInfo, which means nothing to the client, stays zero.
  void WriteTo(std::vector<std::uint8_t>& Out) const;
};
inline constexpr std::size_t kKrnObjParamsRecSize = 57;
// The cached parameters of an object; none until the parameter cache exists. A test may
// set what an object answers.
std::vector<TKrnObjParamsRec> Get_AllParamsById_Object(std::int32_t ObjId);
void SetObjectParamsAnswer(std::int32_t ObjId, std::vector<TKrnObjParamsRec> Params);

// pending: kernel database module: core and start-up load
// The database statistics as XML (mode 256: the short form); false until the module
// gathers them. A test may set the answer.
bool GetDBStatSnapshot(TDM_44& DM, std::int32_t Mode, std::string& Xml);
void SetDBStatSnapshotAnswer(bool Answer, std::string Xml);

// pending: database operations: alarms, reactions and customers
// Runs the SQL lines in one transaction of the module's own, opening those that begin with
// "select" and executing the others; stops at the first failure. Records the lines.
bool xFuncWriteInfoDB(TDM_44& DM, const std::vector<std::string>& Lines);
std::vector<std::vector<std::string>> TakeWriteInfoDBCalls();

// pending: request-server support
// Clears the stream, writes Text into it as Windows-1251 bytes and sends it as a compressed
// data packet of Code closed by Header; false without a stream or when it was not sent.
bool SendTextAsMSData(std::int16_t Code, std::uint64_t Link, const std::string& Text, const std::string& Header,
                      TKrnMemoryStream* Stream);

// pending: request-server support
// True when the link's computer is banned for its program: the link then got
// "<BAN_CONN><MSG>" + the reason + "</MSG></BAN_CONN>".
bool CheckConnectBan(TCorraNetServerMsgHandler& Handler, TLinkInfo& li);

// pending: vehicles, maps and miscellaneous database operations
// Stores a program's settings of an operator; records the call and answers true.
bool updateUserProfileProperties(TDM_44& DM, std::int32_t ProgramCode, std::int32_t OperatorId,
                                 const std::string& Text);
std::vector<std::string> TakeProfileStores();

// pending: replicator link
// The request handlers of the service programs a registration installs as the link's hook;
// each answers false (the dispatcher serves the request) and records the code.
bool ReplicatorRequestHandler(TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
                              TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms);
// pending: report service link
bool RekonRequestHandler(TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
                         TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms);
// pending: access-control, workstation, database-manager and replicator links
bool DbmgrRequestHandler(TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
                         TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms);
// pending: web-client protocol
bool WebApiMessageRouter(TLinkInfo& li, std::uint16_t Code, const std::uint8_t* Body, std::int32_t Len,
                         TCorraNetServerMsgHandler& Handler, TKrnMemoryStream& tms);
std::vector<std::string> TakeServiceHookCalls();

// pending: web-client protocol
// Writes the web server's registration answer into Buffer; its length (0 until the
// protocol exists, and then nothing is answered). ServiceLink tells whether the link is a
// service link.
std::int32_t WebApiBuildRegistrationAnswer(const TLinkInfo& li, const std::string& KernelVersion, std::int32_t Bias,
                                           std::uint8_t* Buffer, std::int32_t Capacity, bool& ServiceLink);
// pending: outside-system links
// A web service's link came up; records the operator name and host.
void i_Wardex_LinkUp(const std::string& OperatorName, const std::string& Version, const std::string& HostName,
                     const std::string& Address, TDM_44* DM);

struct TLinkDownCall {
  std::string What;
  std::string Text;
};
std::vector<TLinkDownCall> TakeLinkDownCalls();

}  // namespace qardoa::krn
