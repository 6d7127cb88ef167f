// The request dispatcher of a client link's handler: one table of request code to the
// named function that serves it. The request families register their codes here; a code
// without a case goes to the second dispatcher piece.
#pragma once

#include <cstdint>

#include "kernel/types/corra_messages.h"
#include "kernel/types/link_info.h"

namespace qardoa::krn {

class TCorraNetServerMsgHandler;

// What a case gets: the handler, the request, its link record, its body (a long body comes
// from pHugeBuf) and the answer-pending flag, which makes the common exit send LRHR.
struct TRequestContext {
  TCorraNetServerMsgHandler& Handler;
  TCorraNetMessage& msg;
  TLinkInfo& li;
  const std::uint8_t* Body;
  std::int32_t Len;
  bool& AnswerPending;
};

using TRequestCase = void (*)(TRequestContext& Ctx);

struct TRequestCaseRow {
  std::int16_t Code;
  TRequestCase Case;
};

// True when the body holds at least Need bytes; otherwise the request is refused with a
// log line naming its code and lengths.
bool BodyHolds(const TRequestContext& Ctx, std::int32_t Need);

// The codes accepted without effect: no answer, no log line.
inline constexpr std::int16_t kAcceptedWithoutEffect[] = {2, 3, 4, 6, 8, 258, 528, 529, 1116, 1200, 1319, 16643};

// Registers the case of Code, replacing one it had.
void RegisterRequestCase(std::int16_t Code, TRequestCase Case);
// The case of Code; none sends the request to the second piece.
TRequestCase FindRequestCase(std::int16_t Code);

}  // namespace qardoa::krn
