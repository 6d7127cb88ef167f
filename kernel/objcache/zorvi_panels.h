// Zorvi control panels with their expansion modules, relays and zones: the small numbers
// a panel and the device library speak in (the channel address of a module, the number of
// a zone on the panel or on a module, the number of a relay or an output) turned into
// nodes of the configuration tree and back, and the list of a module's armed zones.
//
// A module keeps the LA of its first loop in ObjInfo.Tag once it is first needed; the
// value is written whole while other threads only read the store, and is the same on
// every call as long as the module's loops stay.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "kernel/objcache/mixor_sarnix_addresses.h"
#include "kernel/objcache/object_node.h"
#include "kernel/objcache/tree_walk_guard.h"
#include "kernel/types/id_lists.h"

namespace qardoa::krn {

class TkrnObjCh;

// Modules whose zones count as zones of their panel: 703, 704, 709-712, 716, 720.
bool IsZorviZoneModule(std::int32_t Subtype) noexcept;

class TObjZorviPanels {
 public:
  explicit TObjZorviPanels(TkrnObjCh& Cache) : fCache(Cache) {}

  // --- Channel addresses.
  // Length 1 with byte 0 for the panel (or a Trelx-connected device), length 2 with
  // bytes 0 and the bus address for one of its modules.
  bool BuildZorvi_ChA(std::int32_t RefDevId, std::int32_t DevId, std::int32_t& ChAdrLen, TBA& ChAdr);
  // ChAdr as received: byte 0 the length, the address after it. An address that claims
  // more bytes than were received is refused.
  bool ParseZorvi_ChA(std::int32_t RefDevId, std::int32_t& DevId, std::span<const std::uint8_t> ChAdr);
  bool CheckZorvi_iZN(std::int32_t RefDevId, std::int32_t DevId, std::int32_t ZN, std::int32_t Mode);
  bool FindZorvi_iZN(std::int32_t RefDevId, std::int32_t& DevId, std::int32_t ZN, std::int32_t Mode);

  // --- Relays.
  std::int32_t GetZorviRelayByNum(std::int32_t DevId, std::int32_t ZN, std::int32_t MbdAddr);
  std::int32_t GetZorviRelayNumById(std::int32_t ShleifId, std::int32_t& SlaveId);

  // --- Zones (ZN 1 to 255).
  std::int32_t GetZorviZoneByNum(std::int32_t DevId, std::int32_t ZN, std::int32_t& ZoneCount);
  std::int32_t GetZorviZoneByNum2(std::int32_t DevId, std::int32_t ZN);
  // MZN counts from 1 at the module's first loop.
  std::int32_t GetZorviModuleProjectedZone(std::int32_t DevId, std::int32_t MZN);
  std::int32_t GetZorviModuleProjectedZone2(std::int32_t DevId, std::int32_t MZN, bool EnableRelays);
  std::int32_t GetZorviRadioModuleProjectedZone(std::int32_t DevId, std::int32_t MZN, bool DoSaveFZN);
  // param: 0 internal radio module, 1 external, 3 external of a grouped panel, 4 another
  // module, 2 a panel; -1 for anything else.
  std::int32_t GetZorviIntRadioModuleSubstitutedZone(std::int32_t DevId, std::int32_t MZN, std::int32_t& param);
  // param: 2 unless the executive device is found, then 1 for an external module, else 0.
  std::int32_t GetZorviRadioModuleOY(std::int32_t DevId, std::int32_t LA, std::int32_t& param);
  // param: how far the search came: 0 to 2 at the first argument below 1 (or no radio
  // module: 0), 1 module, 2 executive device, 5 output, 6 output with something inactive.
  std::int32_t GetRadioModuleOutput(std::int32_t DevId, std::int32_t ExecDevLA, std::int32_t OutputLA,
                                    std::int32_t& ExecDevId, std::int32_t& param);
  std::int32_t GetZorviZoneDevIdByZoneId(std::int32_t DevId, std::int32_t ZoneId);
  std::int32_t GetZorviLastIntOutputNum(std::int32_t DevId);

  // --- Kinds, zone lists.
  bool IsNewZorviDevice(std::int32_t DevId);
  bool IsZorviorTrelxModule(std::int32_t DevId);
  Tabc GetZorviIntZones(std::int32_t DevId);
  // Loops past the second of a 157/711 module are not armed.
  bool IsArmShleifVS03(PKrnConfigTreeNodeRec2 module_, PKrnConfigTreeNodeRec2 shleif_);
  // "1-3,5,7,8": the LAs of the active guard loops, runs of three or more as first-last.
  bool GetModuleArmedZoneList(std::int32_t DevId, std::string& ZoneList, std::int32_t OutFormat);

 private:
  // Calls Visit with each child of ObjId in the order of the parent index until it answers
  // false; the caller holds the object-index lock.
  template <class TVisit>
  void ForEachChild(std::int32_t ObjId, TVisit Visit);
  // The card number and zone number of a card, and whether its range has branches of 100.
  bool CardInBranchOf100(std::int32_t CustId, std::int32_t& ZoneNum);
  std::int32_t RelayOfBranchCard(PKrnConfigTreeNodeRec2 Panel, std::int32_t ZN, std::int32_t MbdAddr,
                                 std::int32_t ZoneNum, std::int32_t Base);
  std::int32_t ProjectedZone2Below(std::int32_t ObjId, std::int32_t MZN, bool EnableRelays,
                                   TTreeWalkGuard& Walk);
  std::int32_t SubstituteS1(std::int32_t ObjId, std::int32_t MZN);
  std::int32_t SubstituteS2(PKrnConfigTreeNodeRec2 Module, std::int32_t MZN);
  // The first loop's LA kept in the module's Tag; found (and kept when above 0) while the
  // Tag is below 1. -1 without loops. The caller holds the lock.
  std::int32_t FirstLoopLA(PKrnConfigTreeNodeRec2 Module);

  TkrnObjCh& fCache;
};

}  // namespace qardoa::krn
