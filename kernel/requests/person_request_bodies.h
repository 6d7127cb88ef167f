// The binary bodies of the person-file requests, read from the bytes a client sent: every
// count and offset is checked against the body before a byte is read, and a body that does
// not hold what it announces is refused whole. Integers are 32-bit little-endian, texts
// Windows-1251.
//
//   336:       photo id, text length n, n bytes (the SHA-1 text of the photo the client holds)
//   519:       person id; card id (8 bytes or more); show-PIN byte at 8 (9 or more);
//              client flag at 9 (13 or more)
//   521, 536:  person ids to the end of the body
//   547:       report id; a negative one is followed by a parameter id at offset 5
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qardoa::krn {

struct TPhotoQuery {
  std::int32_t PhotoId = 0;
  std::string Sha1Text;
};

struct TXoInfoQuery {
  std::int32_t PersonId = 0;
  std::int32_t CardId = -1;
  bool ShowPins = false;
  std::int32_t ClientFlag = 0;
};

struct TBlankQuery {
  std::int32_t ReportId = 0;
  // A negative report id names a global parameter that holds the report id.
  bool ByParam = false;
  std::int32_t ParamId = 0;
};

// Each answers false with the reason in Error when the body is refused.
bool ParsePhotoQueryBody(std::span<const std::uint8_t> Body, TPhotoQuery& Out, std::string& Error);
// A card id cut short (5 to 7 bytes) is refused.
bool ParseXoInfoQueryBody(std::span<const std::uint8_t> Body, TXoInfoQuery& Out, std::string& Error);
// A body that is not a whole number of ids is refused; an empty one gives no ids.
bool ParseIdsToEnd(std::span<const std::uint8_t> Body, std::vector<std::int32_t>& Ids, std::string& Error);
bool ParseBlankQueryBody(std::span<const std::uint8_t> Body, TBlankQuery& Out, std::string& Error);

}  // namespace qardoa::krn
