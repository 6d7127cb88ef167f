// Walks from a node towards the root of the configuration tree: the forerunner (ancestor)
// lookups, the ancestry tests, the our-device, online, active and test-mode checks, and
// the lookups of the communication device and of the base device. None changes a node.
// Every walk is bounded by the tree-walk guard, so a damaged tree (a parent cycle) ends a
// walk as if the root had been reached.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/objcache/object_node.h"

namespace qardoa::krn {

class TkrnObjCh;

// The id iGetDeviceComDevId answers for a 157/433 device whose two phones are both set.
inline constexpr std::int32_t kComDevBothPhones = 2147483647;

class TObjForerunners {
 public:
  explicit TObjForerunners(TkrnObjCh& Cache) : fCache(Cache) {}

  PKrnConfigTreeNodeRec2 Get_ForerunnerByObjId(std::int32_t ObjId, std::string_view ThreadName);
  // The object itself counts.
  PKrnConfigTreeNodeRec2 Get_ForerunnerByType(std::int32_t ObjId, std::int32_t ForerunnerType,
                                              std::string_view ThreadName);
  // A negative subtype matches any.
  PKrnConfigTreeNodeRec2 Get_ForerunnerByTypeSubtype(std::int32_t ObjId, std::int32_t ForerunnerType,
                                                     std::int32_t ForerunnerSubtype,
                                                     std::string_view ThreadName);
  std::int32_t Get_ForerunnerIdByType(std::int32_t ObjId, std::int32_t ForerunnerType,
                                      std::string_view ThreadName);
  std::int32_t Get_ForerunnerIdByTypeSubtype(std::int32_t ObjId, std::int32_t ForerunnerType,
                                             std::int32_t ForerunnerSubtype, std::string_view ThreadName);
  // The node of the type nearest the root.
  PKrnConfigTreeNodeRec2 Get_ForerunnerByTypeFirst(std::int32_t ObjId, std::int32_t ForerunnerType,
                                                   std::string_view ThreadName);

  // An object is a child of itself; RecLevel bounds the steps up.
  bool Get_IsChildOf(std::int32_t ChildId, std::int32_t ParentId, std::int32_t RecLevel);
  // An object is not its own forerunner.
  bool Get_IsForerunner(std::int32_t ChildId, std::int32_t ParentId, std::string_view ThreadName);
  bool Get_IsOurDevice(std::int32_t ObjId, std::string_view ThreadName);

  bool Get_IsOnlineDevice(std::int32_t ObjId, bool checkStateHw, std::string_view ThreadName);
  // The caller holds the object-index lock.
  bool _Get_IsOnlineDevice(std::int32_t ObjId, bool checkStateHw, std::string_view ThreadName);
  bool Get_IsOnlineDevice2(std::int32_t ObjId, std::string_view ThreadName);
  bool Get_IsActiveDeviceByCustId(std::int32_t custId, std::string_view ThreadName);
  bool Get_IsInTestMode(std::int32_t ObjId, std::int32_t custId);

  // The caller holds the object-index lock.
  std::int32_t iGetDeviceComDevId(std::int32_t ObjId);
  std::int32_t Get_DeviceComDevId(std::int32_t ObjId);
  std::int32_t Get_BaseDevIdByDevId(std::int32_t DeviceId);

 private:
  // Calls Visit with the object and then each node above it (fetched through the locked
  // lookup) until Visit answers false, a node is missing or the guard stops the walk.
  template <class TVisit>
  void WalkUp(std::int32_t ObjId, std::string_view Where, TVisit Visit);
  // The same through the id index; the caller holds the lock.
  template <class TVisit>
  void iWalkUp(std::int32_t ObjId, std::string_view Where, TVisit Visit);

  TkrnObjCh& fCache;
};

// A hardware state in which a node counts as offline: 102, 105, 107, 109, 110.
bool IsOfflineHwState(std::int16_t StateHw) noexcept;

}  // namespace qardoa::krn
