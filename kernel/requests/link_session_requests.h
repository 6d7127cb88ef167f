// The small requests of a client link's session: keep-alive, the event feed and debug
// display switches, sizing and restarting the feed, the kernel time, the connection list,
// database statistics, object parameters, the application type and operator id of a
// link, device-transport messages of a device, and SQL or XML work handed on.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/requests/request_dispatcher.h"

namespace qardoa::krn {

// Bit of the code-22 value that starts the feed a second later instead of now.
inline constexpr std::uint32_t kFeedDelayedStart = 0x10000000;
// Most events a delayed feed start catches up on.
inline constexpr std::uint32_t kFeedDelayedBacklog = 128;

// The last sent event id and the count of the feed's first send after a delayed start
// (code 22 with kFeedDelayedStart), by unsigned arithmetic that never wraps.
void FeedDelayedStart(std::uint32_t Newest, std::uint32_t& LastEventId, std::uint32_t& Count) noexcept;

// The date-time as the kernel-time answer writes it: days with "." as the separator,
// whatever the locale.
std::string KernelTimeText(double DateTime);

void ServeNoOperationQuery(TRequestContext& Ctx);
void ServeEnableEventsQuery(TRequestContext& Ctx);
void ServeExecSQLList(TRequestContext& Ctx);
void ServeEnableDebugMessage(TRequestContext& Ctx);
void ServeDisableDebugMessage(TRequestContext& Ctx);
void ServeDisableEventsQuery(TRequestContext& Ctx);
void ServeSetLengthEvents(TRequestContext& Ctx);
void ServeSetEventsEnable(TRequestContext& Ctx);
void ServeSetLastEventId(TRequestContext& Ctx);
void ServeGetTimeNow(TRequestContext& Ctx);
void ServeSetMessageEnable(TRequestContext& Ctx);
void ServeXMLData(TRequestContext& Ctx);
void ServeGetCoocked(TRequestContext& Ctx);
void ServeGetDBStats(TRequestContext& Ctx);
void ServeSetAppType(TRequestContext& Ctx);
void ServeGetObjParams(TRequestContext& Ctx);
void ServeSetOperIdByConnect(TRequestContext& Ctx);

// The cases of this family for the dispatcher's table.
std::span<const TRequestCaseRow> LinkSessionCases();

}  // namespace qardoa::krn
