// Commands by customer card (request 1104): an operator acts on the device of a card —
// arms, disarms, polls, switches a relay, resets or handles an alarm, starts a
// technical-means check — and the error notices of card-picture and scheme-pack requests
// that cannot be relayed to the database manager.
//
// Error notices, little-endian, sent uncompressed at once:
//   386: request id u32, picture kind u16, 0 u32, 0 u8, text length u32, text (kernel code page)
//   598: request id u32,                  0 u32, 0 u8, text length u32, text
#pragma once

#include <cstdint>
#include <string>

#include "kernel/types/link_info.h"

namespace qardoa::krn {

class TCorraNetServerMsgHandler;

enum TCustimgType : std::uint16_t { ctUnknown = 0, ctPlan = 1, ctPlace = 2 };

inline constexpr std::uint32_t kOperatorActionClass = 0x40100000;

// Serves the command text sXML of the link li. On a link of a workstation the operator
// logged in there (US_op_id) acts whatever `oper` the text names; the web-service router,
// which builds the text itself, passes OperFromText so that its `oper` is taken.
void crrSendCommandByCustIdHandler(TCorraNetServerMsgHandler& Handler, const std::string& sXML, const TLinkInfo* li,
                                   std::int32_t id_Glass, const std::string& NameThr, std::int32_t US_op_id,
                                   std::uint64_t LMHR_Link, std::uint64_t LRHR_Link, bool OperFromText = false);

void crrGetCustimgErrorHandler(TCorraNetServerMsgHandler& Handler, std::uint64_t alink, std::int32_t AUid,
                               TCustimgType ACustimgType, const std::string& AReason);
void crrGetSchemepackErrorHandler(TCorraNetServerMsgHandler& Handler, std::uint64_t alink, std::int32_t AUid,
                                  const std::string& AReason);

}  // namespace qardoa::krn
