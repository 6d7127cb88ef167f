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

// pending: request-server support
// Clears the stream, writes Text into it as Windows-1251 bytes and sends it as a compressed
// data packet of Code closed by Header; false without a stream or when it was not sent.
bool SendTextAsMSData(std::int16_t Code, std::uint64_t Link, const std::string& Text, const std::string& Header,
                      TKrnMemoryStream* Stream);

// pending: request-server support
// True when the link's computer is banned for its program: the link then got
// "<BAN_CONN><MSG>" + the reason + "</MSG></BAN_CONN>".
bool CheckConnectBan(TCorraNetServerMsgHandler& Handler, TLinkInfo& li);

// pending: request-server support
// The second step of a controller load: counts the persons, cars and key copies, builds the
// key, zone, interval and holiday lists and sends the write commands. Records the call.
void LoadControllerStep2(TCorraNetServerMsgHandler& Handler, std::int32_t ServerId, std::int32_t ControllerId);

}  // namespace qardoa::krn
