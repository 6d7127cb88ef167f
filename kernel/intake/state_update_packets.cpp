#include "kernel/intake/state_update_packets.h"

namespace qardoa::krn {
namespace {

void StatusPutLe(std::uint8_t* At, std::uint32_t Value, std::size_t Width) {
  for (std::size_t i = 0; i < Width; ++i) At[i] = static_cast<std::uint8_t>(Value >> (8 * i));
}

}  // namespace

void TUpdateStatusPacketWriter::Clear() {
  fBuffer.fill(0);
  fCount = 0;
  StatusPutLe(fBuffer.data() + 2, kEntrySize, 2);
}

bool TUpdateStatusPacketWriter::Put(std::size_t At, const TUpdateObjParamsRec& Entry) {
  if (At > fCount || At >= kMaxEntries) return false;
  std::uint8_t* entry = fBuffer.data() + kHeaderSize + kEntrySize * At;
  StatusPutLe(entry, static_cast<std::uint32_t>(Entry.ObjId), 4);
  StatusPutLe(entry + 4, static_cast<std::uint32_t>(Entry.Params1), 4);
  if (At == fCount) StatusPutLe(fBuffer.data(), static_cast<std::uint32_t>(++fCount), 2);
  return true;
}

}  // namespace qardoa::krn
