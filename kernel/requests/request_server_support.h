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

struct TLinkDownCall {
  std::string What;
  std::string Text;
};
std::vector<TLinkDownCall> TakeLinkDownCalls();

}  // namespace qardoa::krn
