// The stored record of one tracker parameter value and the packer that turns a list of
// them into the packets workstations read.
//
//   offset 0 i64 ID_EVENT, 8 i32 ID_OBJECT, 12 f64 EVENT_DT, 20 f64 LastChange_DT,
//   28 i32 Owner, 32 i16 Par_TYPE, 34 i64 Par_VALUE, 42 PUID (length byte + 20 bytes),
//   63 i32 ID_UPDATE — 67 bytes, little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "framework/base/date_time.h"

namespace qardoa::krn {

struct TKrnObjParamsDBRec {
  std::int64_t ID_EVENT = 0;
  std::int32_t ID_OBJECT = 0;
  TDateTime EVENT_DT = 0;
  TDateTime LastChange_DT = 0;
  std::int32_t Owner = 0;
  std::int16_t Par_TYPE = 0;
  std::int64_t Par_VALUE = 0;
  std::string PUID;  // at most 20 bytes in the kernel's code page are stored
  std::int32_t ID_UPDATE = 0;
};

inline constexpr std::size_t kKrnObjParamsDBRecSize = 67;
using TKrnObjParamsDBBytes = std::array<std::uint8_t, kKrnObjParamsDBRecSize>;
TKrnObjParamsDBBytes ObjParamsDBRecToBytes(const TKrnObjParamsDBRec& Rec);

// pending: tracker messages
// Packs Records into Buffer; the number of bytes written, or -1 when they do not fit.
std::int32_t i_CompressObjParams(std::span<const TKrnObjParamsDBRec> Records, std::span<std::uint8_t> Buffer);

}  // namespace qardoa::krn
