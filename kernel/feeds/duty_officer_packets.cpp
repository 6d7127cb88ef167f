#include "kernel/feeds/duty_officer_packets.h"

#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "framework/base/format.h"
#include "framework/text/code_page.h"
#include "kernel/alarms/alarm_table.h"
#include "kernel/alarms/request_table.h"
#include "kernel/custcache/customer_cache.h"
#include "kernel/custcache/person_cache.h"
#include "kernel/dbmodule/data_module.h"
#include "kernel/dbmodule/short_history_codes.h"
#include "kernel/dbops/dictionary_documents.h"
#include "kernel/feeds/alarm_list_sends.h"
#include "kernel/feeds/label_lists_and_plans.h"
#include "kernel/globals/big_buffer.h"
#include "kernel/globals/checksums.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/globals/kernel_clock.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/objcache/obj_cache.h"
#include "kernel/trackers/mpo_alarm_table.h"
#include "kernel/types/alarm_records.h"
#include "kernel/types/card_state_records.h"
#include "kernel/types/handler_records.h"

namespace qardoa::krn {

namespace {

// The unit's globals; the packet bytes are guarded by the packet lock, the flags are read
// by the validity test under the same lock but kept atomic for stray readers.
struct THalvekGlobals {
  std::unique_ptr<TSyncMREW> Lock;
  std::vector<std::uint8_t> Packet;
  std::atomic<bool> Ready{false};
  std::atomic<TDateTime> PreparedAt{0};
  std::atomic<std::uint32_t> VersionSum{0};
};

std::mutex HalvekGlobalsLock;
std::unique_ptr<THalvekGlobals> HalvekGlobals;
const std::vector<std::uint8_t> HalvekNoPacket;

std::mutex HalvekPackerLock;
THalvekPacker HalvekPackerSlot;

THalvekGlobals* HalvekGlobalsNow() {
  std::lock_guard lock(HalvekGlobalsLock);
  return HalvekGlobals.get();
}

bool HalvekDefaultPack(std::span<const std::uint8_t> Raw, std::vector<std::uint8_t>& Packed) {
  std::unique_ptr<TKrnMemoryStream> frame;
  if (!Compress2(Raw, frame, true) || !frame) return false;
  Packed = std::move(frame->Bytes);
  return true;
}

bool HalvekPack(std::span<const std::uint8_t> Raw, std::vector<std::uint8_t>& Packed) {
  THalvekPacker packer;
  {
    std::lock_guard lock(HalvekPackerLock);
    packer = HalvekPackerSlot;
  }
  Packed.clear();
  try {
    return packer ? packer(Raw, Packed) : HalvekDefaultPack(Raw, Packed);
  } catch (const std::exception&) {
    return false;
  }
}

void HalvekPutU32(std::vector<std::uint8_t>& Out, std::size_t At, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) Out[At + i] = static_cast<std::uint8_t>(V >> (8 * i));
}

void HalvekAppendU32(std::vector<std::uint8_t>& Out, std::uint32_t V) {
  Out.resize(Out.size() + 4);
  HalvekPutU32(Out, Out.size() - 4, V);
}

std::span<const std::uint8_t> HalvekBytes(const std::string& S) {
  return {reinterpret_cast<const std::uint8_t*>(S.data()), S.size()};
}

// The packet under construction: its bytes and its directory.
class THalvekBuilder {
 public:
  explicit THalvekBuilder(std::vector<std::uint8_t>& Packet) : fPacket(Packet) {
    fPacket.clear();
    HalvekAppendU32(fPacket, kHalvekDirSize);
    fPacket.resize(4 + kHalvekDirSize, 0);
  }

  // Appends one section; false when its packing failed.
  bool Section(const char* Name, std::span<const std::uint8_t> Raw, std::uint64_t Version) {
    TDataPacketDirRec& e = fDir[fIndex++];
    e.SetSectionName(Name);
    e.SectionOffset = fPacket.size();
    e.SectionRawSize = Raw.size();
    e.DataVersion = Version;
    if (Raw.empty()) return true;
    std::vector<std::uint8_t> packed;
    if (!HalvekPack(Raw, packed)) {
      KrnLogError("TDM_44.xPrepareHalvekDataPacket", Format("%s(%s)", "Ошибка упаковки ", Name));
      return false;
    }
    e.SectionZippedSize = packed.size();
    fPacket.insert(fPacket.end(), packed.begin(), packed.end());
    return true;
  }
  void SkipEntry() { ++fIndex; }
  void Flags(std::int32_t DoAddPersons, std::int32_t DoAddPhotos) {
    HalvekAppendU32(fPacket, static_cast<std::uint32_t>(DoAddPersons));
    HalvekAppendU32(fPacket, static_cast<std::uint32_t>(DoAddPhotos));
  }
  // Writes the directory over its place and appends the CRC; the version sum.
  std::uint32_t Finish() {
    HalvekPutU32(fPacket, 0, kHalvekDirSize);
    std::memcpy(fPacket.data() + 4, fDir.data(), kHalvekDirSize);
    const std::uint32_t crc = HalvekCrc32(fPacket);
    KrnLogInfo(Format("CRC32 пакета для Халвек : Rcvd=%X,Calc=%X", crc, crc));
    HalvekAppendU32(fPacket, crc);
    std::uint32_t sum = 0;
    for (const TDataPacketDirRec& e : fDir) sum += static_cast<std::uint32_t>(e.DataVersion);
    return sum;
  }

 private:
  std::vector<std::uint8_t>& fPacket;
  std::array<TDataPacketDirRec, kHalvekDirEntries> fDir{};
  std::size_t fIndex = 0;
};

// A cache dump into the big shared buffer, appended as one section while the buffer's
// write lock is held.
template <class Dump>
bool HalvekBigBufSection(THalvekBuilder& B, const char* Name, std::uint64_t Version, Dump&& DumpInto) {
  TSyncMREW* lock = BigBufLock();
  if (lock == nullptr) {
    CreateBigBufLock();
    lock = BigBufLock();
  }
  SyncWriteGuard guard(*lock);
  if (BigBuf() == nullptr) InitBigBuf(1);
  std::uint8_t* pbuf = BigBuf();
  std::int32_t size = 0;
  const std::optional<bool> dumped = DumpInto(pbuf, size);
  if (!dumped.has_value()) return B.Section(Name, {}, Version);
  if (!*dumped || pbuf == nullptr || size < 0 || size > BigBufSize()) return false;
  return B.Section(Name, {pbuf, static_cast<std::size_t>(size)}, Version);
}

bool HalvekBuildPacket(TDM_44& DM, std::vector<std::uint8_t>& Packet, std::int32_t DoAddPersons,
                       std::int32_t DoAddPhotos, std::uint32_t& VersionSum) {
  TkrnObjCh* objects = kc.load();
  TkrnCustsCh* cards = kcusts.load();
  THalvekBuilder b(Packet);

  // An empty object store dumps nothing: the section stays empty.
  const bool objectsOk = HalvekBigBufSection(b, "OBJECTS", objects ? objects->Version() : 0,
                                       [&](std::uint8_t*& pbuf, std::int32_t& size) -> std::optional<bool> {
                                         if (objects == nullptr || objects->GetObjCount() <= 0) return std::nullopt;
                                         return objects->SaveAllObj2Buf(pbuf, size);
                                       });
  if (!objectsOk) return false;
  for (const char* name : {"STREETS", "SETTLEMENT", "PRIVILEDGECAT", "ATS", "PRCLASSIFICATOR"})
    b.Section(name, {}, 0);

  std::string others;
  xSendOtherFieldsNames(DM, 0, &others, true);
  if (!b.Section("OTHERFLDNAMES", HalvekBytes(others), 0)) return false;

  const std::string ranges = objects ? EncodeText(objects->Ranges_GetXmlRangesList(), CodePage::Cp1251) : "";
  if (!b.Section("RANGELIST", HalvekBytes(ranges), objects ? objects->RangeVersion() : 0)) return false;
  const std::string tec = EncodeText(xGetXmlTecList(DM), CodePage::Cp1251);
  if (!b.Section("TECLIST", HalvekBytes(tec), 0)) return false;
  const std::string pots = EncodeText(xGetXmlPotsList(DM, 0), CodePage::Cp1251);
  if (!b.Section("POTLIST", HalvekBytes(pots), 0)) return false;

  const bool cardsOk = HalvekBigBufSection(b, "CUSTS", cards ? cards->FVersion.load() : 0,
                                     [&](std::uint8_t*& pbuf, std::int32_t& size) -> std::optional<bool> {
                                       if (cards == nullptr) return std::nullopt;
                                       return cards->GetAllCusts2Buf(pbuf, size);
                                     });
  if (!cardsOk) return false;
  b.SkipEntry();

  std::string groups;
  xSendAllSCG(DM, 0, &groups, true);
  if (!b.Section("SCG", HalvekBytes(groups), cards ? cards->FSCG_Version.load() : 0)) return false;
  std::string members;
  xSendAllSCG_Members(DM, 0, &members, true);
  if (!b.Section("SCGM", HalvekBytes(members), 0)) return false;
  std::vector<std::uint8_t> links;
  if (objects) objects->Links_Save2MS(links);
  if (!b.Section("LINKS", links, objects ? objects->LinksVersion() : 0)) return false;
  b.Flags(DoAddPersons, DoAddPhotos);

  if (DoAddPersons >= 1) {
    TkrnPersonsCache* persons = kpersons.load();
    const bool personsOk = HalvekBigBufSection(b, "ALLPERSONS", persons ? persons->TableVersion() : 0,
                                         [&](std::uint8_t*& pbuf, std::int32_t& size) -> std::optional<bool> {
                                           if (persons == nullptr) return false;
                                           return persons->SaveAllPersons2Buf(pbuf, size);
                                         });
    if (!personsOk) return false;
  }
  VersionSum = b.Finish();
  return true;
}

// The packet is intact: directory size 1152 and its end right after the last non-empty
// section and the CRC.
bool HalvekPacketIntact(const std::vector<std::uint8_t>& Packet) {
  if (Packet.size() < 4 + kHalvekDirSize + 4) return false;
  std::uint32_t dirSize = 0;
  std::memcpy(&dirSize, Packet.data(), 4);
  if (dirSize != kHalvekDirSize) return false;
  std::array<TDataPacketDirRec, kHalvekDirEntries> dir{};
  std::memcpy(dir.data(), Packet.data() + 4, kHalvekDirSize);
  std::uint64_t end = 4 + kHalvekDirSize;
  for (const TDataPacketDirRec& e : dir)
    if (e.SectionZippedSize > 0) end = e.SectionOffset + e.SectionZippedSize;
  return Packet.size() == end + 4;
}

// The raw block of Count records of RecSize filled by Fill(index, record bytes), packed
// into pbuf; false when packing failed.
template <class FillAt>
bool HalvekPackBlock(std::size_t Count, std::size_t RecSize, FillAt&& Fill, std::vector<std::uint8_t>& pbuf,
               std::int32_t& DataSize, std::int32_t& RawDataSize) {
  std::vector<std::uint8_t> raw(kHalvekBlockHeader + Count * RecSize, 0);
  HalvekPutU32(raw, 0, static_cast<std::uint32_t>(raw.size()));
  std::size_t filled = 0;
  for (std::size_t i = 0; i < Count; ++i)
    if (Fill(i, raw.data() + kHalvekBlockHeader + filled * RecSize)) ++filled;
  HalvekPutU32(raw, 4, HalvekCrc32(raw));
  std::vector<std::uint8_t> packed;
  if (!HalvekPack(raw, packed)) return false;
  pbuf = std::move(packed);
  DataSize = static_cast<std::int32_t>(pbuf.size());
  RawDataSize = static_cast<std::int32_t>(raw.size());
  return true;
}

void HalvekClearOut(std::vector<std::uint8_t>& pbuf, std::int32_t& DataSize, std::int32_t& RawDataSize) {
  pbuf.clear();
  DataSize = 0;
  RawDataSize = 0;
}

// The entries of a table copied under its read lock, with the version they belong to.
template <class Rec>
struct THalvekTableSnapshot {
  std::int32_t Version = 0;
  std::vector<Rec> Entries;
};

// Fills and packs the block of a snapshot outside every table lock (a thread holds one
// table lock at a time, and the fills read the event tape), then hands it to Store, which
// keeps it only while the table is still at the snapshot's version. False, with nothing
// handed out, when packing failed or an error was raised.
template <class Rec, class FillRec, class StoreBlock>
bool HalvekPrepareBlock(const char* Routine, const THalvekTableSnapshot<Rec>& Snap, std::size_t RecSize,
                        FillRec&& Fill, StoreBlock&& Store, std::vector<std::uint8_t>& pbuf,
                        std::int32_t& DataSize, std::int32_t& RawDataSize) {
  try {
    const bool packed = HalvekPackBlock(
        Snap.Entries.size(), RecSize,
        [&](std::size_t I, std::uint8_t* Slot) { return Fill(Snap.Entries[I], Slot); }, pbuf, DataSize,
        RawDataSize);
    if (!packed) {
      HalvekClearOut(pbuf, DataSize, RawDataSize);
      return false;
    }
    return Store(std::span<const std::uint8_t>(pbuf), RawDataSize);
  } catch (const std::exception& E) {
    KrnLogError(Routine, E.what());
    HalvekClearOut(pbuf, DataSize, RawDataSize);
    return false;
  }
}

}  // namespace

void CreateDataModuleGlobals() {
  std::lock_guard lock(HalvekGlobalsLock);
  if (HalvekGlobals) return;
  HalvekGlobals = std::make_unique<THalvekGlobals>();
  HalvekGlobals->Lock = std::make_unique<TSyncMREW>("PreparedHalvekDataTMREWS");
}

void FreeDataModuleGlobals() {
  {
    std::lock_guard lock(HalvekGlobalsLock);
    HalvekGlobals.reset();
  }
  SetShortHistoryCodes({});
}

bool DataModuleGlobalsExist() { return HalvekGlobalsNow() != nullptr; }

TSyncMREW* PreparedHalvekDataTMREWS() {
  THalvekGlobals* g = HalvekGlobalsNow();
  return g ? g->Lock.get() : nullptr;
}

const std::vector<std::uint8_t>& PreparedHalvekPacket() {
  THalvekGlobals* g = HalvekGlobalsNow();
  return g ? g->Packet : HalvekNoPacket;
}

bool PreparedHalvekReady() {
  THalvekGlobals* g = HalvekGlobalsNow();
  return g && g->Ready.load();
}

TDateTime PreparedHalvekTime() {
  THalvekGlobals* g = HalvekGlobalsNow();
  return g ? g->PreparedAt.load() : 0;
}

std::uint32_t PreparedHalvekVersionSum() {
  THalvekGlobals* g = HalvekGlobalsNow();
  return g ? g->VersionSum.load() : 0;
}

std::uint32_t HalvekCrc32(std::span<const std::uint8_t> Bytes) noexcept {
  return ~Crc32NoFinalBuf(Bytes);
}

void SetHalvekPacker(THalvekPacker NewPacker) {
  std::lock_guard lock(HalvekPackerLock);
  HalvekPackerSlot = std::move(NewPacker);
}

bool xPrepareHalvekDataPacket(TDM_44& DM, std::int32_t DoAddPersons, std::int32_t DoAddPhotos,
                              bool DoCheckSecVersions) {
  THalvekGlobals* g = HalvekGlobalsNow();
  if (g == nullptr) return false;
  try {
    if (DoCheckSecVersions && HalvekPacketIntact(g->Packet)) return g->Ready.load();
    g->Ready.store(false);
    g->PreparedAt.store(0);
    std::uint32_t sum = 0;
    if (!HalvekBuildPacket(DM, g->Packet, DoAddPersons, DoAddPhotos, sum)) return false;
    g->PreparedAt.store(KrnNow());
    g->VersionSum.store(sum);
    g->Ready.store(true);
    return true;
  } catch (const std::exception& E) {
    KrnLogError("Трэд(" + DM.thrname + ") Функция(TDM_44.xPrepareHalvekDataPacket)", E.what());
    g->Ready.store(false);
    return false;
  }
}

bool xPrepareAlarmPacket(TDM_44& DM, std::vector<std::uint8_t>& pbuf, std::int32_t& DataSize,
                         std::int32_t& RawDataSize) {
  HalvekClearOut(pbuf, DataSize, RawDataSize);
  TkrnLocalAlarmTable* table = LocalAlarmTable();
  if (table == nullptr) return false;
  if (table->GetZippedAlarms(pbuf, DataSize, RawDataSize)) return true;
  THalvekTableSnapshot<TAlarmRec> snap;
  table->ToggleAlarmsCS(true);
  snap.Version = table->TableVersion();
  table->GeAllAlarms(snap.Entries);
  table->ToggleAlarmsCS(false);
  if (snap.Entries.empty()) {
    KrnLogError("xPrepareAlarmPacket", "No alarms!!!");
    return table->SetZippedAlarms({}, 0, true);
  }
  return HalvekPrepareBlock(
      "xPrepareAlarmPacket", snap, sizeof(TKrnAlarmRec),
      [&](const TAlarmRec& A, std::uint8_t* Slot) {
        TKrnAlarmRec rec{};
        if (!DM.xFillInFullAlarmRec(A, rec, "xPrepareAlarmPacket")) return false;
        std::memcpy(Slot, &rec, sizeof rec);
        return true;
      },
      [&](std::span<const std::uint8_t> Packed, std::int32_t Raw) {
        table->ToggleAlarmsWrCS(true);
        const bool current = table->TableVersion() == snap.Version;
        const bool stored = !current || table->SetZippedAlarms(Packed, Raw, false);
        table->ToggleAlarmsWrCS(false);
        return stored;
      },
      pbuf, DataSize, RawDataSize);
}

bool xPrepareRequestPacket(TDM_44& DM, std::vector<std::uint8_t>& pbuf, std::int32_t& DataSize,
                           std::int32_t& RawDataSize) {
  HalvekClearOut(pbuf, DataSize, RawDataSize);
  TkrnLocalRequestTable* table = LocalRequestTable();
  if (table == nullptr) return false;
  if (table->GetZippedReqs(pbuf, DataSize, RawDataSize)) return true;
  THalvekTableSnapshot<TOperReqsRec> snap;
  table->ToggleReqCS(true);
  snap.Version = table->TableVersion();
  table->GeAllReqs(snap.Entries);
  table->ToggleReqCS(false);
  if (snap.Entries.empty()) return table->SetZippedReqs({}, 0, true);
  return HalvekPrepareBlock(
      "xPrepareRequestPacket", snap, sizeof(TReqRecType1),
      [&](const TOperReqsRec& R, std::uint8_t* Slot) {
        TReqRecType1 rec{};
        if (!DM.xFillInFullReqRec(R, rec, "xPrepareRequestPacket")) return false;
        std::memcpy(Slot, &rec, sizeof rec);
        return true;
      },
      [&](std::span<const std::uint8_t> Packed, std::int32_t Raw) {
        table->ToggleReqCS(true);
        const bool current = table->TableVersion() == snap.Version;
        const bool stored = !current || table->SetZippedReqs(Packed, Raw, false);
        table->ToggleReqCS(false);
        return stored;
      },
      pbuf, DataSize, RawDataSize);
}

bool xPrepareMPOAlarmPacket(TDM_44& DM, std::vector<std::uint8_t>& pbuf, std::int32_t& DataSize,
                            std::int32_t& RawDataSize) {
  HalvekClearOut(pbuf, DataSize, RawDataSize);
  TkrnLocalMpoAlarmTable* table = LocalMpoAlarmTable();
  if (table == nullptr) return false;
  if (table->GetZippedMPOAlarms(pbuf, DataSize, RawDataSize)) return true;
  THalvekTableSnapshot<TmpoAlarmRec> snap;
  table->ToggleMPOAlarmsCS(true);
  for (const std::int32_t id : table->GetMpoAlarmIdsList(0, 1)) {
    const std::optional<TmpoAlarmRec> alarm = table->GetMpoAlarmById(id);
    // A vanished alarm keeps its slot, which stays zero.
    snap.Entries.push_back(alarm ? *alarm : TmpoAlarmRec{});
  }
  table->ToggleMPOAlarmsCS(false);
  if (snap.Entries.empty()) return table->SetZippedMPOAlarms({}, 0, true);
  return HalvekPrepareBlock(
      "xPrepareMPOAlarmPacket", snap, sizeof(TKrnAlarmRec),
      [&](const TmpoAlarmRec& A, std::uint8_t* Slot) {
        TKrnAlarmRec rec{};
        if (A.id == 0 || !DM.xFillInMPOAlarmRec(A, rec, "")) return false;
        std::memcpy(Slot, &rec, sizeof rec);
        return true;
      },
      [&](std::span<const std::uint8_t> Packed, std::int32_t Raw) {
        return table->SetZippedMPOAlarms(Packed, Raw, true);
      },
      pbuf, DataSize, RawDataSize);
}

}  // namespace qardoa::krn
