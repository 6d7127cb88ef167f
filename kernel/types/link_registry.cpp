#include "kernel/types/link_registry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <memory>

#include "framework/text/conversions.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/types/app_codes.h"

namespace qardoa::krn {

std::atomic<std::int32_t> ConnectedClientCount{0};

namespace {

constexpr std::int32_t kSlotsPerBlock = 64;
constexpr std::int32_t kMaxBlocks = kMaxLinks / kSlotsPerBlock;

// 8-byte alignment puts every counter and flag of the record on its own alignment, so
// holders change them atomically.
struct alignas(8) TLinkSlot {
  TLinkInfo Info;
};
using TLinkBlock = std::array<TLinkSlot, kSlotsPerBlock>;

// The registry's state. The object and its lock live for the whole process, so a call
// racing InitLinkRegistry or DoneLinkRegistry meets a lock, never freed memory; Exists
// (read and written under the lock) says whether the registry is open.
struct TLinkRegistry {
  TSyncMREW Sync{"CrrCLMRXWS"};
  bool Exists = false;
  std::array<TLinkInfo*, kMaxLinks> List{};
  std::int32_t LinkCount = 0;
  std::array<TLinkInfo*, kMaxLinks> FreeStack{};
  std::int32_t FreeCount = 0;
  std::array<std::unique_ptr<TLinkBlock>, kMaxBlocks> Blocks;
  std::int32_t BlockIndex = 0;
  std::int32_t SlotIndex = -1;

  void Reset() {
    List.fill(nullptr);
    LinkCount = 0;
    FreeStack.fill(nullptr);
    FreeCount = 0;
    for (auto& block : Blocks) block.reset();
    BlockIndex = 0;
    SlotIndex = -1;
  }

  // A released slot first (last released, first reused), else the next fresh one.
  TLinkInfo* NewLinkRecord() {
    if (FreeCount > 0) {
      TLinkInfo* slot = FreeStack[--FreeCount];
      FreeStack[FreeCount] = nullptr;
      return slot;
    }
    std::int32_t slot = SlotIndex + 1;
    std::int32_t block = BlockIndex;
    if (slot >= kSlotsPerBlock) {
      slot = 0;
      ++block;
    }
    if (block >= kMaxBlocks) return nullptr;
    if (slot == 0) Blocks[block] = std::make_unique<TLinkBlock>();
    BlockIndex = block;
    SlotIndex = slot;
    return &(*Blocks[block])[slot].Info;
  }

  // A full stack drops the slot.
  void ReleaseLinkRecord(TLinkInfo* Slot) {
    if (FreeCount < kMaxLinks) FreeStack[FreeCount++] = Slot;
  }

  std::int32_t Taken() const {
    return BlockIndex * kSlotsPerBlock + SlotIndex + 1;
  }

  // The index of Handle's link, or of the place it would be listed at, and whether found.
  std::pair<std::int32_t, bool> Search(std::uint64_t Handle) const {
    const auto* begin = List.data();
    const auto* end = begin + LinkCount;
    const auto* at = std::lower_bound(
        begin, end, Handle,
        [](const TLinkInfo* Entry, std::uint64_t Value) { return Entry->link < Value; });
    return {static_cast<std::int32_t>(at - begin), at != end && (*at)->link == Handle};
  }

  // Removes Handle's link; the caller holds the write side.
  bool Remove(std::uint64_t Handle) {
    const auto [index, found] = Search(Handle);
    if (!found) return false;
    ReleaseLinkRecord(List[index]);
    std::copy(List.begin() + index + 1, List.begin() + LinkCount, List.begin() + index);
    List[--LinkCount] = nullptr;
    ConnectedClientCount.fetch_sub(1, std::memory_order_relaxed);
    return true;
  }

  std::int32_t FirstOfAppType(std::int16_t AppType) const {
    for (std::int32_t i = 0; i < LinkCount; ++i)
      if (List[i] != nullptr && List[i]->appType == AppType) return i;
    return -1;
  }
};

TLinkRegistry& Registry() {
  static auto* registry = new TLinkRegistry;
  return *registry;
}

void LogFailure(std::string_view Where) {
  try {
    throw;
  } catch (const std::exception& E) {
    KrnLogError(Where, E.what());
  } catch (...) {
    KrnLogError(Where, "unknown exception");
  }
}

std::string PaddedHandle(std::uint64_t Handle) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, Handle).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  std::string text(length < 15 ? 15 - length : 0, '0');
  return text.append(digits, length);
}

// "[handle](1|0)[a.b.c.d:port]\"application\" host-and-operator"
std::string LinkLine(const TLinkInfo& Link) {
  const auto ip = static_cast<std::uint64_t>(Link.ip);
  const auto rawPort = static_cast<std::uint16_t>(Link.port);
  const auto port = static_cast<std::uint16_t>((rawPort >> 8) | (rawPort << 8));
  std::string host = Link.GetHostName();
  if (!host.empty()) host = "\"" + host + "\"";
  const std::string operatorName = Link.GetoperatorName();
  const std::string who = operatorName.empty() ? host : "\"" + operatorName + "\"@" + host;
  return "[" + PaddedHandle(Link.link) + "](" + (Link.LoadIsDisconnected() ? "0" : "1") + ")[" +
         std::to_string(ip & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) + "." +
         std::to_string((ip >> 16) & 0xFF) + "." + std::to_string((ip >> 24) & 0xFF) + ":" +
         std::to_string(port) + "]\"" +
         TAppCodeHelper::toString(static_cast<TAppCode>(Link.appType), "Неизвестное приложение") +
         "\" " + who + "\r\n";
}

}  // namespace

void InitLinkRegistry() {
  TLinkRegistry& registry = Registry();
  try {
    SyncWriteGuard guard(registry.Sync);
    if (registry.Exists) return;
    registry.Reset();
    registry.Exists = true;
  } catch (...) {
    LogFailure("InitLinkRegistry");
  }
}

void DoneLinkRegistry() {
  TLinkRegistry& registry = Registry();
  try {
    SyncWriteGuard guard(registry.Sync);
    registry.Reset();
    registry.Exists = false;
  } catch (...) {
    LogFailure("DoneLinkRegistry");
  }
}

TLinkInfo* AddLink2(TLinkInfo& Record) {
  TLinkRegistry& registry = Registry();
  try {
    SyncWriteGuard guard(registry.Sync);
    if (!registry.Exists || registry.LinkCount >= kMaxLinks) return nullptr;
    TLinkInfo* slot = registry.NewLinkRecord();
    if (slot == nullptr) return nullptr;
    if (slot->Handler != 0) Record.Handler = slot->Handler;
    *slot = Record;
    const auto [index, found] = registry.Search(Record.link);
    if (found) {
      // The replaced record's slot is free again; the link count stays.
      registry.ReleaseLinkRecord(registry.List[index]);
      registry.List[index] = slot;
      return slot;
    }
    std::copy_backward(registry.List.begin() + index, registry.List.begin() + registry.LinkCount,
                       registry.List.begin() + registry.LinkCount + 1);
    registry.List[index] = slot;
    ++registry.LinkCount;
    ConnectedClientCount.fetch_add(1, std::memory_order_relaxed);
    return slot;
  } catch (...) {
    LogFailure("AddLink2");
    return nullptr;
  }
}

bool DeleteLinkInfoByHandle2(std::uint64_t Handle, bool Lock) {
  TLinkRegistry& registry = Registry();
  try {
    if (!Lock) return registry.Exists && registry.Remove(Handle);
    SyncWriteGuard guard(registry.Sync);
    return registry.Exists && registry.Remove(Handle);
  } catch (...) {
    LogFailure("DeleteLinkInfoByHandle2");
    return false;
  }
}

std::int32_t GetLinkInfoByHandle2(std::uint64_t Handle, TLinkInfo*& Out) {
  TLinkRegistry& registry = Registry();
  try {
    SyncReadGuard guard(registry.Sync);
    if (!registry.Exists) return -1;
    const auto [index, found] = registry.Search(Handle);
    if (!found) return -1;
    Out = registry.List[index];
    std::int32_t counted = ConnectedClientCount.load(std::memory_order_relaxed);
    if (counted != registry.LinkCount)
      ConnectedClientCount.compare_exchange_strong(counted, registry.LinkCount,
                                                   std::memory_order_relaxed);
    return index;
  } catch (...) {
    LogFailure("GetLinkInfoByHandle2");
    return -1;
  }
}

std::uint64_t GetLinkHandler(std::uint64_t Handle) {
  TLinkRegistry& registry = Registry();
  try {
    SyncReadGuard guard(registry.Sync);
    if (!registry.Exists) return 0;
    const auto [index, found] = registry.Search(Handle);
    return found ? registry.List[index]->Handler : 0;
  } catch (...) {
    LogFailure("GetLinkHandler");
    return 0;
  }
}

bool SetLinkHandler(std::uint64_t Handle, std::uint64_t Handler) {
  TLinkRegistry& registry = Registry();
  try {
    SyncWriteGuard guard(registry.Sync);
    if (!registry.Exists) return false;
    const auto [index, found] = registry.Search(Handle);
    if (!found) return false;
    registry.List[index]->Handler = Handler;
    return true;
  } catch (...) {
    LogFailure("SetLinkHandler");
    return false;
  }
}

std::int32_t GetLinkInfoByAppType(std::int16_t appType, TLinkInfo*& Out) {
  TLinkRegistry& registry = Registry();
  try {
    SyncReadGuard guard(registry.Sync);
    if (!registry.Exists) return -1;
    const std::int32_t index = registry.FirstOfAppType(appType);
    if (index >= 0) Out = registry.List[index];
    return index;
  } catch (...) {
    LogFailure("GetLinkInfoByAppType");
    return -1;
  }
}

bool KrnIsAppConnected(std::int16_t appType) {
  TLinkRegistry& registry = Registry();
  try {
    SyncReadGuard guard(registry.Sync);
    return registry.Exists && registry.FirstOfAppType(appType) >= 0;
  } catch (...) {
    LogFailure("KrnIsAppConnected");
    return false;
  }
}

std::string GetLinksInfo() {
  TLinkRegistry& registry = Registry();
  std::string report;
  try {
    SyncReadGuard guard(registry.Sync);
    if (!registry.Exists || registry.LinkCount <= 0) return report;
    report = "Всего клиентских подключений(через corra.dll) - " +
             std::to_string(registry.LinkCount) + ".\r\n";
    for (std::int32_t i = 0; i < registry.LinkCount; ++i)
      if (registry.List[i] != nullptr) report += LinkLine(*registry.List[i]);
  } catch (...) {
    LogFailure("GetLinksInfo");
  }
  return report;
}

bool WalkLinks(const std::function<bool(TLinkInfo&)>& Visit) {
  TLinkRegistry& registry = Registry();
  try {
    SyncReadGuard guard(registry.Sync);
    if (!registry.Exists) return false;
    for (std::int32_t i = 0; i < registry.LinkCount; ++i)
      if (registry.List[i] != nullptr && !Visit(*registry.List[i])) break;
    return true;
  } catch (...) {
    LogFailure("WalkLinks");
    return false;
  }
}

bool UpdateListedLink(TLinkInfo* Record, std::uint64_t Handle,
                      const std::function<void(TLinkInfo&)>& Change) {
  TLinkRegistry& registry = Registry();
  try {
    SyncReadGuard guard(registry.Sync);
    if (!registry.Exists || Record == nullptr) return false;
    const auto [index, found] = registry.Search(Handle);
    if (!found || registry.List[index] != Record) return false;
    Change(*Record);
    return true;
  } catch (...) {
    LogFailure("UpdateListedLink");
    return false;
  }
}

ASync& LinkRegistrySync() { return Registry().Sync; }

TLinkSlotCounts GetLinkSlotCounts() {
  TLinkRegistry& registry = Registry();
  try {
    SyncReadGuard guard(registry.Sync);
    return {registry.LinkCount, registry.FreeCount, registry.Taken()};
  } catch (...) {
    LogFailure("GetLinkSlotCounts");
    return {};
  }
}

}  // namespace qardoa::krn
