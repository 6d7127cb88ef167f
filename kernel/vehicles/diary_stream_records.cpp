#include "kernel/vehicles/diary_stream_records.h"

#include <cmath>
#include <cstring>

#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {
namespace {

void PutInt32(TKrnMemoryStream& ms, std::int32_t Value) {
  if (ms.Bytes.size() < ms.Position + 4) ms.Bytes.resize(ms.Position + 4);
  std::memcpy(ms.Bytes.data() + ms.Position, &Value, 4);
  ms.Position += 4;
}

// A date-time as whole milliseconds, for the recorded calls.
std::int64_t Millis(TDateTime Value) { return std::llround(Value * 86400000.0); }

}  // namespace

// pending: Vehicles, maps and miscellaneous database operations
std::size_t AddHeaderPacketReqMark(TDM_44&, std::int32_t StructVer, std::int32_t RecCount,
                                   std::int32_t MinStructVer, std::int32_t DateFormat, TKrnMemoryStream& ms) {
  PutInt32(ms, StructVer);
  const std::size_t countAt = ms.Position;
  PutInt32(ms, RecCount);
  PutInt32(ms, 8);
  PutInt32(ms, MinStructVer);
  PutInt32(ms, DateFormat);
  return countAt;
}

// pending: Vehicles, maps and miscellaneous database operations
bool AddRequestToMs(TDM_44&, std::int32_t StructVer, std::int32_t IdRequest, TDateTime DateTime, std::int32_t CustId,
                    std::int32_t IdXo, const std::string& CustNum, const std::string& Comment, TDateTime ExecDateTime,
                    const std::string& Problem, const std::string& Works, const std::string& Mask,
                    TDateTime TransDateTime, std::int32_t Support, TKrnMemoryStream&, std::int32_t DateFormat,
                    bool CutVer) {
  NotePendingCall("AddRequestToMs",
                  {StructVer, IdRequest, Millis(DateTime), CustId, IdXo, Millis(ExecDateTime), Millis(TransDateTime),
                   Support, DateFormat, CutVer ? 1 : 0},
                  CustNum + "|" + Comment + "|" + Problem + "|" + Works + "|" + Mask);
  return true;
}

// pending: Vehicles, maps and miscellaneous database operations
bool AddMarkToMs(TDM_44&, std::int32_t StructVer, std::int32_t IdMark, TDateTime DateTime, std::int32_t CustId,
                 std::int32_t IdXo, const std::string& CustNum, const std::string& Comment, std::int32_t Support,
                 TKrnMemoryStream&, std::int32_t DateFormat) {
  NotePendingCall("AddMarkToMs", {StructVer, IdMark, Millis(DateTime), CustId, IdXo, Support, DateFormat},
                  CustNum + "|" + Comment);
  return true;
}

}  // namespace qardoa::krn
