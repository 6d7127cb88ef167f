// The alarm and request update packets to workstations (message codes 1338 and 1355):
//
//   0  i32  PacketSize   12 + RemovedSize x D + RecordSize x A
//   4  u32  PacketCRC    CRC-32 (ISO-HDLC, as zlib) of PacketSize bytes, this field 0
//   8  i16  D            removed entries
//   10 i16  A            added or changed records
//   12      D removed entries, then A records
//
// A builder fills one buffer, allocated once, with the removed entries from offset 12 and
// the records from offset 12 + RemovedSize x MaxRemoved; a full part finalises and sends at
// once. Finalising moves the records down behind the removed entries, sets PacketSize and
// the CRC last, hands PacketSize bytes to the owner's send function and starts afresh. An
// empty packet is never sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kernel/types/alarm_records.h"

namespace qardoa::krn {

using TPacketSendProc = std::function<void(std::span<const std::uint8_t> Packet)>;

template <class TRemoved, std::size_t MaxRemoved, class TRecord, std::size_t MaxRecords>
class TUpdatePacketBuilder {
 public:
  static constexpr std::size_t kHeaderSize = 12;
  static constexpr std::size_t kRecordsOffset = kHeaderSize + sizeof(TRemoved) * MaxRemoved;
  static constexpr std::size_t kBufferSize = kRecordsOffset + sizeof(TRecord) * MaxRecords;

  // Where names the finalising routine in log lines.
  TUpdatePacketBuilder(TPacketSendProc Send, std::string Where);

  void AddRemoved(const TRemoved& Removed);
  void AddRecord(const TRecord& Record);
  // Sends the packet when it holds anything; true when it was sent.
  bool Finalize();
  // An entry added since the last send, read and rewritten in place (I below its count).
  TRemoved RemovedAt(std::size_t I) const;
  void SetRemovedAt(std::size_t I, const TRemoved& Removed);
  TRecord RecordAt(std::size_t I) const;
  void SetRecordAt(std::size_t I, const TRecord& Record);
  // Drops what was added since the last send, unsent.
  void Discard() { Clear(); }

  std::size_t RemovedCount() const noexcept { return fRemoved; }
  std::size_t RecordCount() const noexcept { return fRecords; }

 private:
  void Clear();

  TPacketSendProc fSend;
  std::string fWhere;
  std::vector<std::uint8_t> fBuffer;
  std::size_t fRemoved = 0;
  std::size_t fRecords = 0;
};

// Removed alarm ids and alarm records.
using TAlarmUpdatePacketBuilder = TUpdatePacketBuilder<std::int32_t, 2048, TKrnAlarmRec, 512>;
// Removed requests and request records.
using TReqUpdatePacketBuilder = TUpdatePacketBuilder<TDeletedReqRec, 1024, TReqRecType1, 512>;

static_assert(TAlarmUpdatePacketBuilder::kBufferSize == 372236);
static_assert(TAlarmUpdatePacketBuilder::kRecordsOffset == 8204);
static_assert(TReqUpdatePacketBuilder::kBufferSize == 412172);
static_assert(TReqUpdatePacketBuilder::kRecordsOffset == 8204);

extern template class TUpdatePacketBuilder<std::int32_t, 2048, TKrnAlarmRec, 512>;
extern template class TUpdatePacketBuilder<TDeletedReqRec, 1024, TReqRecType1, 512>;

}  // namespace qardoa::krn
