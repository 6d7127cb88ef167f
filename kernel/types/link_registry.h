// The registry of the kernel's client links: one TLinkInfo per connection, listed in
// ascending (unsigned) order of the link handle. The transport callback adds and removes
// links; request handlers, senders and integrations look them up by handle or by
// application type and walk them all. One lock, "CrrCLMRXWS", guards the list, the link
// count, the free stack and the record store: its write side for add, remove and release,
// its read side for lookups, walks and the report.
//
// Records live in fixed 64-slot blocks (at most 16, so 1,024 links) and never move while
// listed; a released slot goes onto a last-in first-out free stack, keeping its Handler,
// so the next add hands the handler thread back with the slot. A reference stays valid
// while its link is listed: a holder changes the record's counters and flags through
// its atomic members, inside UpdateListedLink, which checks that the slot still belongs
// to the holder's link.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/base/sync.h"
#include "kernel/types/link_info.h"

namespace qardoa::krn {

inline constexpr std::int32_t kMaxLinks = 1024;

// Links connected as the registry counts them; other parts read it.
extern std::atomic<std::int32_t> ConnectedClientCount;

// Creates the registry at kernel start; nothing when it exists.
void InitLinkRegistry();
// Frees every record block at kernel stop; references handed out are void afterwards.
void DoneLinkRegistry();

// Lists a copy of Record and returns it; none when the registry is absent or full. A
// reused slot's non-zero Handler is written into Record first. A listed handle is
// replaced by the new record and its old slot released.
TLinkInfo* AddLink2(TLinkInfo& Record);

// Unlists the link of Handle and releases its slot (the record keeps its bytes). With
// Lock false the caller already holds LinkRegistrySync's write side.
bool DeleteLinkInfoByHandle2(std::uint64_t Handle, bool Lock);

// The list index of Handle's link with its record in Out, or -1 leaving Out alone.
std::int32_t GetLinkInfoByHandle2(std::uint64_t Handle, TLinkInfo*& Out);

// The Handler of Handle's listed link, read under the read lock; 0 when not listed.
std::uint64_t GetLinkHandler(std::uint64_t Handle);
// Writes Handler into Handle's listed record under the write lock; false when not listed.
bool SetLinkHandler(std::uint64_t Handle, std::uint64_t Handler);

// The index of the first listed link of the application, with its record, or -1.
std::int32_t GetLinkInfoByAppType(std::int16_t appType, TLinkInfo*& Out);

bool KrnIsAppConnected(std::int16_t appType);

// The text report of every link, or empty when none is listed.
std::string GetLinksInfo();

// Calls Visit for every listed link in handle order, under the read lock, until Visit
// answers false. Visit must not call back into the registry's write side. False when
// the registry is absent or Visit raised (logged).
bool WalkLinks(const std::function<bool(TLinkInfo&)>& Visit);

// Runs Change on Record under the read lock when Record is still the listed record of
// Handle; false otherwise. Change writes only through the record's atomic members.
bool UpdateListedLink(TLinkInfo* Record, std::uint64_t Handle,
                      const std::function<void(TLinkInfo&)>& Change);

// The registry's lock; its write side is taken only around DeleteLinkInfoByHandle2 with
// Lock false.
ASync& LinkRegistrySync();

// Slot accounting, for checks: listed links, slots on the free stack, slots ever taken.
struct TLinkSlotCounts {
  std::int32_t Listed = 0;
  std::int32_t Free = 0;
  std::int32_t Taken = 0;
};
TLinkSlotCounts GetLinkSlotCounts();

}  // namespace qardoa::krn
