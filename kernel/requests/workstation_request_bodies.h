// The binary bodies of workstation requests, read from the bytes a client sent: every count
// and offset is checked against the body before a byte is read, and a body that does not
// hold what it announces is refused whole. Integers are 32-bit little-endian, texts
// Windows-1251.
//
//   1112: card, event code, flag word, text (length - 24 bytes), second flag, object, alarm
//   1119: card, event code, flag word, text length n, n bytes, crew, object, alarm
//   1113: card, alarm, event code, loop number, text (the rest)
//   counted ids (275, 280, 291, 364, 365): count n, then n ids
//   597:  request id, mode byte; mode 0: count n and n ids; 1 and 2: one id
//   386:  request id, word u16, flag u8, card, parameter 1, size limit, parameter 2
//   598:  request id, flag u8, a, b, size limit, d
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qardoa::krn {

struct TAlarmActionRequest {
  std::int32_t CustId = 0;
  std::int32_t EventCode = 0;
  std::int32_t FlagWord = 0;
  std::string Text;
  std::int32_t ObjId = 0;
  std::uint32_t AlarmId = 0;
};

struct TPatrolMarkRequest {
  std::int32_t CustId = 0;
  std::uint32_t AlarmId = 0;
  std::int32_t EventCode = 0;
  std::int32_t Loop = 0;
  std::string Text;
};

struct TPlanlistRequest {
  std::int32_t RequestId = 0;
  std::uint8_t Mode = 0;
  std::vector<std::int32_t> Ids;  // mode 0 as sent; modes 1 and 2 the one card
};

struct TCustimgRelay {
  std::int32_t RequestId = 0;
  std::uint16_t Word = 0;
  std::uint8_t Flag = 0;
  std::int32_t CustId = 0;
  std::int32_t Param1 = 0;
  std::int32_t SizeLimit = 0;
  std::int32_t Param2 = 0;
};

struct TSchemepackRelay {
  std::int32_t RequestId = 0;
  std::uint8_t Flag = 0;
  std::int32_t A = 0;
  std::int32_t B = 0;
  std::int32_t SizeLimit = 0;
  std::int32_t D = 0;
};

// Each answers false with the reason in Error when the body is refused.
bool ParseAlarmActionBody(std::span<const std::uint8_t> Body, TAlarmActionRequest& Out, std::string& Error);
bool ParseAlarmActionV2Body(std::span<const std::uint8_t> Body, TAlarmActionRequest& Out, std::string& Error);
bool ParsePatrolMarkBody(std::span<const std::uint8_t> Body, TPatrolMarkRequest& Out, std::string& Error);
// A count at Offset and that many ids after it.
bool ParseCountedIds(std::span<const std::uint8_t> Body, std::size_t Offset, std::vector<std::int32_t>& Ids,
                     std::string& Error);
// Modes other than 0, 1 and 2 read no ids and are not refused.
bool ParsePlanlistBody(std::span<const std::uint8_t> Body, TPlanlistRequest& Out, std::string& Error);
bool ParseCustimgBody(std::span<const std::uint8_t> Body, TCustimgRelay& Out, std::string& Error);
bool ParseSchemepackBody(std::span<const std::uint8_t> Body, TSchemepackRelay& Out, std::string& Error);

}  // namespace qardoa::krn
