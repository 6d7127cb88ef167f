#include "framework/archive/objparams.h"

#include <array>
#include <istream>
#include <ostream>

#include "framework/archive/record_io.h"

namespace qardoa {

namespace HObjParamsExtIO {

void Encode(const TObjParamsExt& V, std::span<std::uint8_t, EntrySize> Entry) {
  std::uint8_t* p = Entry.data();
  recio::Put<std::int64_t>(p + eId_Event, V.Id_Event);
  recio::Put(p + eId_Obj, V.Id_Obj);
  recio::PutDouble(p + eDt_Event, V.Dt_Event);
  recio::PutDouble(p + eDt, V.Dt);
  recio::Put(p + eId_Owner, V.Id_Owner);
  recio::Put(p + ePar_Type, static_cast<std::int16_t>(static_cast<std::uint16_t>(V.Par_Type)));
  recio::Put(p + ePar_Value, V.Par_Value);
  recio::PutShortStr(p + eUID, 21, V.UID);
  recio::Put(p + eId_Update, V.Id_Update);
}

TObjParamsExt Decode(std::span<const std::uint8_t, EntrySize> Entry) {
  const std::uint8_t* p = Entry.data();
  TObjParamsExt V;
  V.Id_Event = static_cast<std::int32_t>(recio::Get<std::uint32_t>(p + eId_Event));
  V.Id_Obj = recio::Get<std::int32_t>(p + eId_Obj);
  V.Dt_Event = recio::GetDouble(p + eDt_Event);
  V.Dt = recio::GetDouble(p + eDt);
  V.Id_Owner = recio::Get<std::int32_t>(p + eId_Owner);
  V.Par_Type = recio::Get<std::int16_t>(p + ePar_Type);
  V.Par_Value = recio::Get<std::int64_t>(p + ePar_Value);
  V.UID = recio::GetShortStr(p + eUID, 21);
  V.Id_Update = recio::Get<std::int32_t>(p + eId_Update);
  return V;
}

bool Read(TObjParamsExt& Value, std::istream& Stream, std::int32_t RecSize) {
  Value = TObjParamsExt{};
  if (RecSize != static_cast<std::int32_t>(EntrySize)) return false;
  std::array<std::uint8_t, EntrySize> b{};
  Stream.read(reinterpret_cast<char*>(b.data()), EntrySize);
  if (!Stream) Stream.clear(Stream.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
  Value = Decode(b);
  return true;
}

bool Read(TObjParamsExt& Value, const std::uint8_t* P, std::int32_t RecSize) {
  Value = TObjParamsExt{};
  if (RecSize != static_cast<std::int32_t>(EntrySize) || P == nullptr) return false;
  Value = Decode(std::span<const std::uint8_t, EntrySize>(P, EntrySize));
  return true;
}

bool Write(const TObjParamsExt& Value, std::ostream& Stream, std::int32_t RecSize) {
  if (RecSize != static_cast<std::int32_t>(EntrySize)) return false;
  std::array<std::uint8_t, EntrySize> b{};
  Encode(Value, b);
  Stream.write(reinterpret_cast<const char*>(b.data()), EntrySize);
  return true;
}

}  // namespace HObjParamsExtIO

bool HObjParamsExtArrIO::Read(TObjParamsExtArr& Arr, std::istream& Stream, std::int32_t RecSize,
                              std::int32_t Count) {
  // The size is checked before it can divide anything.
  if (RecSize != static_cast<std::int32_t>(HObjParamsExtIO::EntrySize)) return false;
  if (Count < 0) {
    const auto pos = Stream.tellg();
    Stream.seekg(0, std::ios::end);
    const auto end = Stream.tellg();
    Stream.seekg(pos);
    if (pos < 0 || end < pos) return false;
    const std::int64_t whole = static_cast<std::int64_t>(end - pos) / RecSize;
    Count = whole > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(whole);
  }
  if (Count < 1) return false;
  const std::size_t first = Arr.size();
  Arr.resize(first + static_cast<std::size_t>(Count));
  for (std::size_t i = first; i < Arr.size(); ++i) HObjParamsExtIO::Read(Arr[i], Stream, RecSize);
  return true;
}

std::int32_t ParTypeSize(std::uint16_t Par_Type) {
  switch (Par_Type) {
    case 9: case 16: case 17: case 21: case 27: case 31: case 44: case 47: case 200:
      return 1;
    case 8: case 36: case 37: case 38:
      return 4;
    case 19:
      return 8;
    default:
      return Par_Type >= 201 && Par_Type <= 399 ? 4 : -1;
  }
}

}  // namespace qardoa
