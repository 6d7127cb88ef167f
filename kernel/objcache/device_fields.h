// Small reads and writes of one node's device settings (the packed Zorvi device
// parameters, the module list as JSON, the SIM-balance and battery values a device
// reports, a terminal's counters), the yes/no tests on a node and its ancestors, its kind
// code and short texts, and the two diagnostic dumps of the indices.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "kernel/objcache/object_node.h"

namespace qardoa::krn {

class TkrnObjCh;

class TObjDeviceFields {
 public:
  explicit TObjDeviceFields(TkrnObjCh& Cache) : fCache(Cache) {}

  // --- Fields.
  // tCode = bits 16-31, FW_version = bits 8-15 of ObjInfo.BsConnectType.
  bool Get_ZorviDeviceParams(std::int32_t DeviceId, std::int32_t& tCode, std::int32_t& FW_version);
  bool Set_ZorviDeviceParams(std::int32_t DeviceId, std::int32_t tCode, std::int32_t FW_version);
  // {"ModuleParams":[{"id":..,"flags":..},…]} of the type-157 children; false and empty
  // without one.
  bool Get_Zorvi_ModulesParams(std::int32_t DeviceId, std::string& AParamList);
  // The stored SIM-balance or battery value of a ROM parameter code; the first form stamps
  // it with the current time, the offset in minutes of local time ahead of UTC.
  bool SetObjectRomField(std::int32_t ObjId, std::uint16_t code, std::int32_t Value);
  bool SetObjectRomField(std::int32_t ObjId, std::uint16_t code, std::int32_t Value,
                         std::int16_t dtOffset, TDateTime dtUTC);
  bool SetObjectRomField(std::uint16_t code, std::int32_t Value, std::int16_t dtOffset,
                         PKrnConfigTreeNodeRec2 pObj, TDateTime dtUTC);
  // Only a terminal (168/2); the outs are left alone otherwise.
  bool Get_TerminalCounters(std::int32_t TermId, std::int32_t& QueueCount, std::int32_t& SentCount);

  // --- Predicates, kind code and texts.
  // A negative DeviceSubtype matches any subtype.
  bool IsTypeOf(std::int32_t ObjId, std::int32_t DeviceType, std::int32_t DeviceSubtype);
  bool IsActiveDevice(std::int32_t ObjId);
  // The node and at most 23 ancestors are active.
  bool IsActiveDeviceChain(std::int32_t ObjId);
  bool IsOpenedBranchDevice(std::int32_t ObjId);
  bool Get_IsInitializedFlag(std::int32_t ObjId);
  // The first positive QardoType (or subtype of a 170 holder) up the tree; -1 when none.
  std::int32_t Get_QardoTypeByObjId(std::int32_t ObjId);
  // The card number and/or the quoted label; false when the node is missing.
  bool Get_ObjInfoStr(std::int32_t ObjId, std::string& ObjInfoStr, bool DoAlwaysAddLabel);
  std::string Get_LabelByCustId(std::int32_t custId);

  // --- Dumps.
  // One line per node into each of the named logs "Objects", "ObjectsIds", "ObjectsCust",
  // "ObjectsLUID", "ObjectsPar" and "ObjectsType".
  void Save_Objects2file();
  // The node count and the first and last entry of each index.
  std::string GetObjCacheBounds();

 private:
  TkrnObjCh& fCache;
};

}  // namespace qardoa::krn
