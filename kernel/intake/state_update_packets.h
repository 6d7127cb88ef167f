// The two packets of the state-update thread.
//
// crrUpdateStatesPacket (1354): TUpdateStatePacketBuilder (card_state_records.h), device
// entries (TObjStateUpdateRec1, 32 bytes) then card entries (TCustStateUpdateRec1, 50 bytes).
//
// crrUpdateDeviceStateInfoPacket (2378), little-endian:
//   0  i16  n            entries
//   2  i16  entry size   always 8
//   4       n entries: device id (i32), status word (i32)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/types/card_state_records.h"

namespace qardoa::krn {

class TUpdateStatusPacketWriter {
 public:
  static constexpr std::size_t kHeaderSize = 4;
  static constexpr std::size_t kEntrySize = 8;
  static constexpr std::size_t kMaxEntries = kStatePacketEntries;

  TUpdateStatusPacketWriter() { Clear(); }

  void Clear();
  std::size_t Count() const noexcept { return fCount; }
  // Writes the entry at position At: one of the entries so far, or the next (At = Count).
  // False for a position beyond that or past the last entry.
  bool Put(std::size_t At, const TUpdateObjParamsRec& Entry);
  // The packet as sent: 4 + 8 x n bytes.
  std::span<const std::uint8_t> Bytes() const noexcept {
    return {fBuffer.data(), kHeaderSize + kEntrySize * fCount};
  }

 private:
  std::array<std::uint8_t, kHeaderSize + kEntrySize * kMaxEntries> fBuffer{};
  std::size_t fCount = 0;
};

static_assert(offsetof(TUpdateStatusInfoPacket, RecSize) == 2);
static_assert(offsetof(TUpdateStatusInfoPacket, Params) == TUpdateStatusPacketWriter::kHeaderSize);
static_assert(sizeof(TUpdateObjParamsRec) == TUpdateStatusPacketWriter::kEntrySize);
static_assert(sizeof(TUpdateStatusInfoPacket) ==
              TUpdateStatusPacketWriter::kHeaderSize +
                  TUpdateStatusPacketWriter::kEntrySize * TUpdateStatusPacketWriter::kMaxEntries);

}  // namespace qardoa::krn
