#include "kernel/types/spec_data.h"

#include <cstddef>

namespace qardoa::krn {

namespace {

std::uint32_t U32At(std::string_view Bytes, std::size_t At) noexcept {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(Bytes[At + i])) << (8 * i);
  return v;
}

std::uint8_t U8At(std::string_view Bytes, std::size_t At) noexcept { return static_cast<std::uint8_t>(Bytes[At]); }

}  // namespace

std::uint8_t SpecZoneState(const TSpecData& Data, std::int32_t Zone) noexcept {
  if (Zone < 1 || Zone > static_cast<std::int32_t>(Data.z.Bytes.size())) return 0;
  return Data.z.Bytes[static_cast<std::size_t>(Zone - 1)];
}

bool ReadSpecData(std::string_view Bytes, TSpecData& Data) noexcept {
  if (Bytes.size() < sizeof(TSpecData)) return false;
  const std::uint32_t size = U32At(Bytes, offsetof(TSpecData, size));
  if (size < sizeof(TSpecData) || size > Bytes.size()) return false;
  Data = TSpecData{};
  Data.size = size;
  Data.version = U32At(Bytes, offsetof(TSpecData, version));
  Data.deviceid = static_cast<std::int32_t>(U32At(Bytes, offsetof(TSpecData, deviceid)));
  const std::size_t ts = offsetof(TSpecData, DateTimeSMS);
  Data.DateTimeSMS.year = static_cast<std::uint16_t>(U8At(Bytes, ts) | (U8At(Bytes, ts + 1) << 8));
  Data.DateTimeSMS.month = U8At(Bytes, ts + 2);
  Data.DateTimeSMS.day = U8At(Bytes, ts + 3);
  Data.DateTimeSMS.hour = U8At(Bytes, ts + 4);
  Data.DateTimeSMS.minute = U8At(Bytes, ts + 5);
  Data.DateTimeSMS.second = U8At(Bytes, ts + 6);
  Data.DateTimeSMS.hund = U8At(Bytes, ts + 7);
  Data.priborstate = U32At(Bytes, offsetof(TSpecData, priborstate));
  for (std::size_t i = 0; i < Data.z.Bytes.size(); ++i) Data.z.Bytes[i] = U8At(Bytes, offsetof(TSpecData, z) + i);
  return true;
}

}  // namespace qardoa::krn
