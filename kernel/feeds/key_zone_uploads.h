// The data module's routines that bring keys, time zones and holidays of the Mixor
// access controllers up to date. The request handlers and the data-change applier hold
// them in procedure fields, bound when they are created. Routines that return a number
// count the commands they prepared, whether or not a command could be handed over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/types/person_records.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

class TDM_44;

// Controller command codes of the key, time-zone and holiday uploads.
inline constexpr std::int32_t kCmdWriteKey = 210;
inline constexpr std::int32_t kCmdDeleteKey = 211;
inline constexpr std::int32_t kCmdAddTimeZone = 218;
inline constexpr std::int32_t kCmdDeleteTimeZone = 219;
inline constexpr std::int32_t kCmdAddInterval = 222;
inline constexpr std::int32_t kCmdAddHoliday = 223;
inline constexpr std::int32_t kCmdDeleteHoliday = 224;
inline constexpr std::int32_t kCmdWriteKeyWithParams = 226;

#pragma pack(push, 1)
// One controller command kept back during a full key upload to one controller.
struct TCmdListRec {
  std::int32_t Id_Server = 0;
  std::int32_t CmdNumber = 0;
  std::int16_t TryNumber = 0;
  std::int32_t id_Dev = 0;
  std::int32_t pcCode = 0;
  std::int32_t Param1 = 0;
  std::int32_t Param2 = 0;
  TShortStr<150> fParam3{};  // raw bytes: an interval record is no text
  TDateTime ExecDT = 0;
  std::int32_t Index = 0;
  std::int32_t IntIndex = 0;
  std::int32_t ServerIndex = 0;
  TDateTime ValStartDT = 0;
  TDateTime ValEndDT = 0;
  std::int32_t PassType = 0;

  std::string Param3() const;
};
static_assert(sizeof(TCmdListRec) == 217);
static_assert(offsetof(TCmdListRec, fParam3) == 26);
static_assert(offsetof(TCmdListRec, ExecDT) == 177);
static_assert(offsetof(TCmdListRec, ValStartDT) == 197);
static_assert(offsetof(TCmdListRec, PassType) == 213);
#pragma pack(pop)

// The pending commands of the one controller key upload that runs at a time; locked so
// that a second user can never tear it.
class TPredList {
 public:
  void Add(const TCmdListRec& Rec);
  // A time-zone command for the same device and object is already pending.
  bool HasTimeZone(std::int32_t Id_Server, std::int32_t id_Dev, std::int32_t TzNumber);
  std::vector<TCmdListRec> Take();

 private:
  std::mutex fLock;
  std::vector<TCmdListRec> fRecs;
};
extern TPredList PredList;

// The 12-byte interval record: zone number (16 bits), weekday mask (low byte), start and
// end minute of the day (32 bits each), 1 when HOLIDAY1 > 0. HOLIDAY2 is not sent.
std::array<std::uint8_t, 12> ConvertIntervalToHex(std::int16_t TzNumber, std::int16_t StHour, std::int16_t EndHour,
                                                 std::int16_t StMinute, std::int16_t EndMinute, std::int16_t WeekDays,
                                                 std::int16_t Holiday1, std::int16_t Holiday2);
// A key code as upper-case hexadecimal of at least 8 digits.
std::string KeyCodeText(std::int64_t XoKey);
// Minutes of a holiday from 3 January 2005, midnight; false before that moment.
bool HolidayMinutes(TDateTime DT, std::int32_t& Start, std::int32_t& End);

std::int32_t AddTZbyNCN(std::int32_t DeviceId, std::int32_t ObjectId, std::int32_t TzNumber, TDM_44* DM,
                        bool ToPredList, const std::string& Label);
std::int32_t AddTZbyNCNToAllDevices(std::int32_t NCN, TDM_44* DM, const std::string& ThrName);
std::int32_t DelTZbyNCNFromAllDevices(std::int32_t NCN, const std::string& ThrName);
void AddCmdToPredList(std::int32_t DeviceId, std::int32_t ObjectId, std::int32_t Code, std::int32_t Param1,
                      std::int32_t Param2, const std::string& Text, TDateTime ValidFrom, TDateTime ValidTo,
                      std::int32_t PassType);
std::int32_t AddAllHolydaysById_Dev(std::int32_t DeviceId, std::int32_t ObjectId);
std::int32_t AddHolydayByIdToAllDevices(std::int32_t Id, TDM_44* DM, const std::string& ThrName);
std::int32_t DeleteHolydayByIdFromAllDevices(std::int32_t Id, const std::string& ThrName);
// Turns each key event into commands for the controllers of its access level, then
// empties the list; a failure stops the pass and leaves the list as it is.
void ChangeKeysIntoDevs(std::vector<TKrnKeysUploaderEvent>& List, TDM_44* DM);
std::int32_t AddKeyById_Level(std::int32_t LevelId, const std::string& KeyText, TDM_44* DM, std::int32_t PassType,
                              const std::string& Label, TDateTime ValidFrom, TDateTime ValidTo);
// A reader of an access level: its parent (the object the key goes to), its LA and the
// number of the level's time zone.
struct TLevelReader {
  std::int32_t IdDev = 0;
  std::int32_t LA = 0;
  std::int32_t TzNcn = 0;
};
// The per-level key upload over readers ordered by parent: each run of one parent uploads
// its readers' time zones, then one key command with both reader values.
std::int32_t AddKeyToReaderGroups(const std::vector<TLevelReader>& Rows, const std::string& KeyText, TDM_44* DM,
                                  std::int32_t PassType, const std::string& Label, TDateTime ValidFrom,
                                  TDateTime ValidTo);
std::int32_t DelKeyById_Level(std::int32_t LevelId, const std::string& KeyText, TDM_44* DM);
std::int32_t AddKeyToAllDevices(const std::string& KeyText, std::uint16_t Tz0, std::uint16_t Tz1,
                                std::int32_t PassType, const std::string& Label, TDateTime ValidFrom,
                                TDateTime ValidTo);
std::int32_t DelKeyFromAllDevices(const std::string& KeyText, const std::string& Label);
// Whether the controller takes the newer key format; sets the code to send (210 becomes
// 226) and the extra value (its one-time-pass setting for a one-time key).
bool GetKeyLoadCommand(std::int32_t ControllerId, std::int32_t Code, std::int32_t PassType, std::int32_t& OutCode,
                       std::int32_t& Extra);
bool IsNewKeyLoadController(std::int32_t ControllerId);
// The time zone of a reader into the reader values of a key command: reader 0 sets Tz0,
// reader 1 Tz1, other readers nothing; zone 1 (never) is 0xFFFF, zone 2 (always) 0.
void AssignReaderTZ(std::int32_t ReaderLA, std::int32_t TzNcn, std::uint16_t& Tz0, std::uint16_t& Tz1);
// The name the controller channel uses for AssignReaderTZ.
void ChangeReadersTZNCN(std::int32_t Reader, std::int32_t NCN, std::uint16_t& Word0, std::uint16_t& Word1);

using TChangeKeysIntoDevsProc = void (*)(std::vector<TKrnKeysUploaderEvent>&, TDM_44*);
using TAddTZbyNCNToAllDevicesProc = std::int32_t (*)(std::int32_t, TDM_44*, const std::string&);
using TDelTZbyNCNFromAllDevicesProc = std::int32_t (*)(std::int32_t, const std::string&);
using TAddHolydayByIdToAllDevicesProc = std::int32_t (*)(std::int32_t, TDM_44*, const std::string&);
using TDeleteHolydayByIdFromAllDevicesProc = std::int32_t (*)(std::int32_t, const std::string&);
using TChangeReadersTZNCNProc = void (*)(std::int32_t, std::int32_t, std::uint16_t&, std::uint16_t&);

}  // namespace qardoa::krn
