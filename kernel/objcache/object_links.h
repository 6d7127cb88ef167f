// The links side table of the object cache: typed links between two objects of the tree,
// or between an object and an event code, kept sorted by link id under their own lock.
// Kinds the queries read (CATEGORY/type_): 2/1 GSM terminals of a GSM base, 5/1 video
// cameras of a device, 8/5 the sound of an event, 9/1 a device reached through a port of a
// connection server, 10/1 an HTTP gate serving a device.
//
// Lock order: the object-index lock before the links lock. No query holds the links lock
// while it takes the object-index lock; the walks over nodes run on copies of the records.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/base/sync.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/tree_records.h"

namespace qardoa::krn {

class TkrnObjCh;

inline constexpr std::int32_t kLinksInitialCapacity = 2048;
inline constexpr std::int32_t kLinksGrowStep = 256;
inline constexpr std::int32_t kLinkCatGsm = 2;
inline constexpr std::int32_t kLinkCatVideo = 5;
inline constexpr std::int32_t kLinkCatSound = 8;
inline constexpr std::int32_t kLinkCatConnServPort = 9;
inline constexpr std::int32_t kLinkCatHttpGate = 10;

class TObjLinks {
 public:
  explicit TObjLinks(TkrnObjCh& Cache);

  Tabc GetLinks_GetGsmTermsForGSMBase(std::int32_t BaseDevId);
  Tabc GetLinks_GetGSMBasesForGsmTerm(std::int32_t GsmTermId);
  Tabc GetLinks_GetVideoCamsForDevice(std::int32_t ID);
  Tabc GetLinks_GetListCust_LinkVideoCams();
  // The connection servers above the device's ports, once per port; the i-form for callers
  // that hold the object-index lock.
  Tabc GetLinks_GetReserveServersForDevice(std::int32_t ID, bool DoAddOnlyEnabled);
  Tabc GetLinks_iGetReserveServersForDevice(std::int32_t ID, bool DoAddOnlyEnabled);
  Tabc GetLinks_GetConnServPortsForDevice(std::int32_t ID);
  Tabc GetLinks_GetDevListForConnServPort(std::int32_t ConnServPortId);
  Tabc GetLinks_GetDevListForConnServer(std::int32_t ConnServId, bool Use_kOIASync);
  TLinksTableRec GetLinks_GetSoundLinkForEvent(std::int32_t event);
  Tabc GetLinks_GetAllSoundLinkForEvent();
  Tabc GetLinks_GetHttpgateListForDevice(std::int32_t ID);
  std::optional<TLinksTableRec> GetLinks_GetLinkInfoById(std::int32_t ID);
  // The parID of every port link (9/1) of the object, in link order.
  Tabc GetLinks_PortLinkParIds(std::int32_t ObjId);

  bool Links_AddLinkInfo(const TLinksTableRec& LTR, std::string_view AThrname, std::string_view ASender);
  bool Links_DeleteLinkInfo(std::int32_t LinkId, std::string_view AThrname, std::string_view ASender);
  bool Links_DeleteLinkInfo2(std::int32_t LinkId, std::string_view AThrname, std::string_view ASender);
  void Links_ClearTable();
  // The records in id order, 20 bytes each, appended to ms; nothing for an empty table.
  void Links_Save2MS(std::vector<std::uint8_t>& ms);

  std::uint32_t LinksVersion() const noexcept { return fLinksVersion.load(); }
  std::int32_t Count();
  std::int32_t Capacity();

 private:
  template <class TFn>
  void ForEachRec(TFn&& Fn);
  // Copies of the port records of the device, taken under the read lock.
  std::vector<TLinksTableRec> PortRecsOf(std::int32_t ID);
  Tabc ReserveServersFrom(const std::vector<TLinksTableRec>& Ports, bool DoAddOnlyEnabled, bool Locked);
  std::int32_t iFind(std::int32_t LinkId) const;
  bool iRemove(std::int32_t LinkId, TLinksTableRec& Removed);
  // When no other port of the same server links the device any more, the server leaves
  // the device's channel list. Runs without the links lock held.
  void DropServerIfLastPort(const TLinksTableRec& Removed, std::string_view AThrname);

  TkrnObjCh& fCache;
  TSyncMREW fLinksSynchro{"fLinksSynchro"};
  std::vector<TLinksTableRec> fObjLinks;
  std::int32_t fObjLinksCount = 0;
  std::atomic<std::uint32_t> fLinksVersion{0};
};

}  // namespace qardoa::krn
