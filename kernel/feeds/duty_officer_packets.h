// The packets of the duty-officer workstation: the shared dictionary packet built once and
// handed to every workstation until a cache changes, and the packed blocks of the active
// alarms, operator requests and mobile-object alarms that their tables keep until they
// change.
//
// Dictionary packet (little-endian):
//   0     u32   directory size, always 1152
//   4     24 × TDataPacketDirRec (48 bytes each)
//   1156  the packed sections in directory order; after "LINKS" the two u32 flags
//         DoAddPersons and DoAddPhotos, then "ALLPERSONS" when present
//   end-4 u32   CRC-32 (IEEE) of every byte before it
// A packed section is the u32 raw size followed by the zlib stream of the raw bytes.
//
// Alarm, request and mobile-object blocks (raw form, packed the same way):
//   0  u32  raw length, 8 + n × record size
//   4  u32  CRC-32 of the raw block taken while these four bytes are zero
//   8       the records that filled, in table order; the slots of the others stay zero
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "framework/base/date_time.h"
#include "framework/base/sync.h"
#include "kernel/types/device_records.h"

namespace qardoa::krn {

class TDM_44;

inline constexpr std::uint32_t kHalvekDirEntries = 24;
inline constexpr std::uint32_t kHalvekDirSize = kHalvekDirEntries * sizeof(TDataPacketDirRec);
static_assert(kHalvekDirSize == 1152);
inline constexpr std::uint32_t kHalvekBlockHeader = 8;

// The unit's globals: the prepared packet with its lock "PreparedHalvekDataTMREWS".
// Created early in the kernel start when they do not exist yet; freed at stop and when the
// start is abandoned (the short-history code table is released with them).
void CreateDataModuleGlobals();
void FreeDataModuleGlobals();
bool DataModuleGlobalsExist();

// The packet's lock; null while the globals do not exist.
TSyncMREW* PreparedHalvekDataTMREWS();
// The packet's state. The bytes are read and written under PreparedHalvekDataTMREWS.
const std::vector<std::uint8_t>& PreparedHalvekPacket();
bool PreparedHalvekReady();
TDateTime PreparedHalvekTime();
std::uint32_t PreparedHalvekVersionSum();

// Builds the dictionary packet; the caller holds the write lock of
// PreparedHalvekDataTMREWS. True when the packet is complete (ready flag set).
bool xPrepareHalvekDataPacket(TDM_44& DM, std::int32_t DoAddPersons, std::int32_t DoAddPhotos,
                              bool DoCheckSecVersions);

// The packed block of a table into pbuf (DataSize bytes, RawDataSize the raw length); the
// table keeps it for its current version and hands it out again until it changes. With an
// empty table pbuf is empty, both sizes 0 and the answer false.
bool xPrepareAlarmPacket(TDM_44& DM, std::vector<std::uint8_t>& pbuf, std::int32_t& DataSize,
                         std::int32_t& RawDataSize);
bool xPrepareRequestPacket(TDM_44& DM, std::vector<std::uint8_t>& pbuf, std::int32_t& DataSize,
                           std::int32_t& RawDataSize);
bool xPrepareMPOAlarmPacket(TDM_44& DM, std::vector<std::uint8_t>& pbuf, std::int32_t& DataSize,
                            std::int32_t& RawDataSize);

// CRC-32 (IEEE 802.3) of the packets.
std::uint32_t HalvekCrc32(std::span<const std::uint8_t> Bytes) noexcept;

// Packs one section or block into its framed form; false when packing failed. The kernel's
// packer by default; SetHalvekPacker(nullptr) restores it.
using THalvekPacker = std::function<bool(std::span<const std::uint8_t> Raw, std::vector<std::uint8_t>& Packed)>;
void SetHalvekPacker(THalvekPacker Packer);

}  // namespace qardoa::krn
