#include "kernel/types/update_packets.h"

#include <zlib.h>

#include <cstring>
#include <exception>

#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/card_state_records.h"

namespace qardoa::krn {
namespace {

void PutLe(std::uint8_t* At, std::uint32_t Value, std::size_t Width) {
  for (std::size_t i = 0; i < Width; ++i) At[i] = static_cast<std::uint8_t>(Value >> (8 * i));
}

}  // namespace

template <class TRemoved, std::size_t MaxRemoved, class TRecord, std::size_t MaxRecords>
TUpdatePacketBuilder<TRemoved, MaxRemoved, TRecord, MaxRecords>::TUpdatePacketBuilder(
    TPacketSendProc Send, std::string Where)
    : fSend(std::move(Send)), fWhere(std::move(Where)), fBuffer(kBufferSize, 0) {}

template <class TRemoved, std::size_t MaxRemoved, class TRecord, std::size_t MaxRecords>
void TUpdatePacketBuilder<TRemoved, MaxRemoved, TRecord, MaxRecords>::Clear() {
  std::memset(fBuffer.data(), 0, fBuffer.size());
  fRemoved = 0;
  fRecords = 0;
}

template <class TRemoved, std::size_t MaxRemoved, class TRecord, std::size_t MaxRecords>
void TUpdatePacketBuilder<TRemoved, MaxRemoved, TRecord, MaxRecords>::AddRemoved(
    const TRemoved& Removed) {
  std::memcpy(fBuffer.data() + kHeaderSize + fRemoved * sizeof(TRemoved), &Removed,
              sizeof(TRemoved));
  if (++fRemoved == MaxRemoved) Finalize();
}

template <class TRemoved, std::size_t MaxRemoved, class TRecord, std::size_t MaxRecords>
void TUpdatePacketBuilder<TRemoved, MaxRemoved, TRecord, MaxRecords>::AddRecord(
    const TRecord& Record) {
  std::memcpy(fBuffer.data() + kRecordsOffset + fRecords * sizeof(TRecord), &Record,
              sizeof(TRecord));
  if (++fRecords == MaxRecords) Finalize();
}

template <class TRemoved, std::size_t MaxRemoved, class TRecord, std::size_t MaxRecords>
TRemoved TUpdatePacketBuilder<TRemoved, MaxRemoved, TRecord, MaxRecords>::RemovedAt(std::size_t I) const {
  TRemoved removed{};
  if (I < fRemoved) std::memcpy(&removed, fBuffer.data() + kHeaderSize + I * sizeof(TRemoved), sizeof(TRemoved));
  return removed;
}

template <class TRemoved, std::size_t MaxRemoved, class TRecord, std::size_t MaxRecords>
void TUpdatePacketBuilder<TRemoved, MaxRemoved, TRecord, MaxRecords>::SetRemovedAt(std::size_t I,
                                                                                   const TRemoved& Removed) {
  if (I < fRemoved) std::memcpy(fBuffer.data() + kHeaderSize + I * sizeof(TRemoved), &Removed, sizeof(TRemoved));
}

template <class TRemoved, std::size_t MaxRemoved, class TRecord, std::size_t MaxRecords>
TRecord TUpdatePacketBuilder<TRemoved, MaxRemoved, TRecord, MaxRecords>::RecordAt(std::size_t I) const {
  TRecord record{};
  if (I < fRecords) std::memcpy(&record, fBuffer.data() + kRecordsOffset + I * sizeof(TRecord), sizeof(TRecord));
  return record;
}

template <class TRemoved, std::size_t MaxRemoved, class TRecord, std::size_t MaxRecords>
void TUpdatePacketBuilder<TRemoved, MaxRemoved, TRecord, MaxRecords>::SetRecordAt(std::size_t I,
                                                                                  const TRecord& Record) {
  if (I < fRecords) std::memcpy(fBuffer.data() + kRecordsOffset + I * sizeof(TRecord), &Record, sizeof(TRecord));
}

template <class TRemoved, std::size_t MaxRemoved, class TRecord, std::size_t MaxRecords>
bool TUpdatePacketBuilder<TRemoved, MaxRemoved, TRecord, MaxRecords>::Finalize() {
  if (fRemoved == 0 && fRecords == 0) return false;
  bool sent = false;
  try {
    std::uint8_t* packet = fBuffer.data();
    const std::size_t recordsAt = kHeaderSize + fRemoved * sizeof(TRemoved);
    const std::size_t size = recordsAt + fRecords * sizeof(TRecord);
    std::memmove(packet + recordsAt, packet + kRecordsOffset, fRecords * sizeof(TRecord));
    PutLe(packet, static_cast<std::uint32_t>(size), 4);
    PutLe(packet + 4, 0, 4);
    PutLe(packet + 8, static_cast<std::uint32_t>(fRemoved), 2);
    PutLe(packet + 10, static_cast<std::uint32_t>(fRecords), 2);
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(::crc32(0L, Z_NULL, 0), packet, static_cast<uInt>(size)));
    PutLe(packet + 4, crc, 4);
    if (fSend) fSend(std::span<const std::uint8_t>(packet, size));
    sent = true;
  } catch (const std::exception& E) {
    KrnLogError(fWhere, E.what());
  }
  Clear();
  return sent;
}

template class TUpdatePacketBuilder<std::int32_t, 2048, TKrnAlarmRec, 512>;
template class TUpdatePacketBuilder<TDeletedReqRec, 1024, TReqRecType1, 512>;
template class TUpdatePacketBuilder<TObjStateUpdateRec1, kStatePacketEntries, TCustStateUpdateRec1,
                                    kStatePacketEntries>;

}  // namespace qardoa::krn
