// The data module's routines that bring keys, time zones and holidays of the
// access-control panels up to date. The request handlers and the data-change applier hold
// them in procedure fields, bound when they are created.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/types/person_records.h"

namespace qardoa::krn {

class TDM_44;

// pending: database operations: client feeds, persons and imports
// Turns each key event into commands for the panels of its access level, then empties the
// list. Records the events.
void ChangeKeysIntoDevs(std::vector<TKrnKeysUploaderEvent>& List, TDM_44* DM);
// pending: database operations: client feeds, persons and imports
// Uploads a time zone to all panels; records the call.
void AddTZbyNCNToAllDevices(std::int32_t NCN, TDM_44* DM, const std::string& ThrName);
// pending: database operations: client feeds, persons and imports
// Removes a time zone from all panels; records the call.
void DelTZbyNCNFromAllDevices(std::int32_t NCN, const std::string& ThrName);
// pending: database operations: client feeds, persons and imports
// Uploads a holiday to all panels; records the call.
void AddHolydayByIdToAllDevices(std::int32_t Id, TDM_44* DM, const std::string& ThrName);
// pending: database operations: client feeds, persons and imports
// Removes a holiday from all panels; records the call.
void DeleteHolydayByIdFromAllDevices(std::int32_t Id, const std::string& ThrName);

// The time zone of a reader into the two reader words of a key command: reader 0 sets
// Word0, reader 1 Word1, other readers nothing; zone 1 is stored as 65535, zone 2 as 0.
void ChangeReadersTZNCN(std::int32_t Reader, std::int32_t NCN, std::uint16_t& Word0, std::uint16_t& Word1);

using TChangeKeysIntoDevsProc = void (*)(std::vector<TKrnKeysUploaderEvent>&, TDM_44*);
using TAddTZbyNCNToAllDevicesProc = void (*)(std::int32_t, TDM_44*, const std::string&);
using TDelTZbyNCNFromAllDevicesProc = void (*)(std::int32_t, const std::string&);
using TAddHolydayByIdToAllDevicesProc = void (*)(std::int32_t, TDM_44*, const std::string&);
using TDeleteHolydayByIdFromAllDevicesProc = void (*)(std::int32_t, const std::string&);
using TChangeReadersTZNCNProc = void (*)(std::int32_t, std::int32_t, std::uint16_t&, std::uint16_t&);

// One recorded upload call: the routine's name, the zone, holiday or -1, and the key events.
struct TKeyZoneUploadCall {
  std::string Routine;
  std::int32_t Id = -1;
  std::string ThrName;
  std::vector<TKrnKeysUploaderEvent> Keys;
};
std::vector<TKeyZoneUploadCall> TakeKeyZoneUploadCalls();

}  // namespace qardoa::krn
