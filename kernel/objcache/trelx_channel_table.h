// The Trelx channel table of the object cache: one row per panel with a LUID, sorted by
// id, each with the list of the communicating devices (channels) the panel reaches the
// station through, their states and the current one. Guarded by the object-index lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/types/command_records.h"
#include "kernel/types/id_lists.h"
#include "kernel/types/msg_handler_rec.h"
#include "kernel/objcache/object_node.h"
#include "kernel/objcache/tcp_connection_log.h"

namespace qardoa::krn {

class TkrnObjCh;

#pragma pack(push, 1)
// One channel of a panel. Mode: bits 0..11 the test counter (weight), 0x4000 waiting to be
// tested in the current cycle.
struct TReserveComDevInfo {
  std::int32_t DevId;
  std::int32_t Mode;
  TDateTime LastActivity;
  std::int16_t State;
  std::int16_t CurChn;
};

struct TTrelxConTableRec {
  std::int32_t ID;
  std::int32_t LUID;
  std::int32_t ComDevId;
  std::int32_t TimeToFail;
  std::int16_t RDL_State;
  std::int16_t TestThreshold;
  std::int16_t CurDevChn;
  std::int16_t CurDevChn_0;
  TDateTime CurDevChnActiveDT;
  TDateTime LastActivity;
  TReserveComDevInfo RCD[8];
  std::uint8_t EncodeKey[16];
};
#pragma pack(pop)

static_assert(sizeof(TReserveComDevInfo) == 20);
static_assert(sizeof(TTrelxConTableRec) == 216);
static_assert(offsetof(TTrelxConTableRec, RDL_State) == 16);
static_assert(offsetof(TTrelxConTableRec, CurDevChnActiveDT) == 24);
static_assert(offsetof(TTrelxConTableRec, RCD) == 40);
static_assert(offsetof(TTrelxConTableRec, EncodeKey) == 200);

inline constexpr std::int32_t kTrelxChannels = 8;
// The table grows by this many rows when an insertion comes near its end.
inline constexpr std::int32_t kTrelxGrowRows = 1024;
// The id that no channel update may touch.
inline constexpr std::int32_t kTrelxNoUpdateId = 0x7FFFFFFE;

// Channel state codes.
inline constexpr std::int16_t kChnUntested = 0;
inline constexpr std::int16_t kChnDevFail = 1;
inline constexpr std::int16_t kChnFail = 2;
inline constexpr std::int16_t kChnGood = 8;
inline constexpr std::int16_t kChnCurrent = 16;

// The 16 bytes a key text spells: exactly 32 hex digits, the first two the first byte;
// anything else is a zero key.
std::array<std::uint8_t, 16> TrelxKeyFromText(std::string_view EncodeKey);

// The current channel of a row, which readers of the table may set: read and written whole.
std::int32_t RowComDevId(const TTrelxConTableRec& Row) noexcept;
void SetRowComDevId(TTrelxConTableRec& Row, std::int32_t Value) noexcept;

// The line of the channel log for a panel, its channel, the state and a text.
std::string ComDevEventsLine(TkrnObjCh& Cache, std::int32_t ObjId, std::int32_t ComDevId, std::int32_t State,
                             std::string_view Text, std::int32_t Extra);
// Writes that line to the "ComDevEvents" log while its switch is on.
void WriteComDevEventsLog(std::int32_t ObjId, std::int32_t ComDevId, std::int32_t State, std::string_view Text,
                          std::int32_t Extra);

class TTrelxConTable {
 public:
  virtual ~TTrelxConTable() = default;

  // The cache whose nodes and lock the table works with; set by the cache at creation.
  void Attach(TkrnObjCh* Cache) noexcept { fCache = Cache; }

  // Makes the table with room for TableCapacity rows; false when it cannot be had. No lock:
  // runs before the worker threads start and after they stop.
  virtual bool InitTrelxConTable(std::int32_t TableCapacity);
  virtual void DoneTrelxConTable();
  // Removes the object's row; true when there was one. The caller holds the object-index
  // lock in write mode.
  virtual bool iDelFromTrelxConTable(std::int32_t ObjId, std::string_view ThreadName);
  // The position of the object's row, or -1.
  virtual std::int32_t TrelxCon_FindById(std::int32_t ObjId);
  // Whether the panel's current channel has a slot in state 0 or 8; IsTraditionalChannel
  // tells that its device exists and is no connection server.
  virtual bool IsCurComDevValid(std::int32_t ObjId, bool& IsTraditionalChannel, std::string_view ThreadName);

  std::int32_t Count() const noexcept { return fCount; }
  // The channel states saved at the last run, read by every channel-list rebuild.
  TDevConInfoTab& DevConInfo() noexcept { return fDevConInfo; }
  std::int32_t Capacity() const noexcept { return static_cast<std::int32_t>(fRows.size()); }
  // The object's row in place, or null; the caller holds the object-index lock.
  TTrelxConTableRec* iRowOf(std::int32_t ObjId) { return iRow(ObjId); }

  // --- Rows (the caller holds the lock in write mode for the i-routines).
  std::int32_t iUpdTrelxConTable(std::int32_t ObjId, std::int32_t LUID, std::int32_t TimeToFail,
                                 std::string_view EncodeKey, std::int32_t RDL_State);
  bool iRefreshTrelxConTableRow(std::int32_t ObjId, std::string_view ThreadName);
  bool iGetRowFromTrelxConTable(std::int32_t ObjId, TTrelxConTableRec& DevInfo, bool ResetThreshold);
  std::int32_t iGetCountChnTrelxConTable(std::int32_t ObjId, bool updInStruct);

  bool UpdateTrelxConTable(std::int32_t ObjId, std::int32_t LUID, std::int32_t TimeToFail,
                           std::string_view EncodeKey, std::int32_t RDL_State, std::string_view ThreadName);
  // TIMETOFAIL and ENCODEKEY_RESERV from the panel's configuration XML; RDL -1 derives it.
  bool UpdateTrelxConTableFromXML(std::int32_t ObjId, std::int32_t LUID, const std::string& as1,
                                  std::string_view ThreadName) {
    return UpdateTrelxConTableFromXML(ObjId, LUID, -1, as1, ThreadName);
  }
  bool UpdateTrelxConTableFromXML(std::int32_t ObjId, std::int32_t LUID, std::int32_t RDL, const std::string& as1,
                                  std::string_view ThreadName);
  bool DeleteFromTrelxConTable(std::int32_t ObjId, std::string_view ThreadName);
  std::int32_t RefreshTrelx_Tables(std::int32_t DevId);
  bool AddComDevOntoList(std::int32_t ObjId, std::int32_t ComDevId, std::string_view ThreadName,
                         bool DoAddOnlyEnabled);
  bool DeleteComDevFromList(std::int32_t ObjId, std::int32_t ComDevId, std::string_view ThreadName);
  // Virtual, like the rest of the table's face the interpreter uses, so it can be replaced.
  virtual bool GetRowFromTrelxConTable(std::int32_t ObjId, TTrelxConTableRec& DevInfo, std::string_view ThreadName,
                                       bool ResetThreshold);
  std::int32_t GetCountChnTrelxConTable(std::int32_t ObjId, bool updInStruct, std::string_view ThreadName);

  // --- RDL state.
  virtual std::int32_t QueryRDLState(const TKrnMsgHandlerRec& MHR, bool UpdateNewState);
  std::int32_t QueryRDLState(const TKrnEventHandlerRec& MHR, bool UseSessionStateEvents);
  virtual void UpdateRDLState(std::int32_t OP_Id, std::int32_t RDLS);

  // --- Queries of the current channel.
  std::int32_t GetValidComDev(std::int32_t ObjId, bool DoGetValidCS, std::string_view ThreadName,
                              bool UseExceptionForTrelx);
  std::int32_t GetActiveComDev(std::int32_t ObjId, std::string_view ThreadName);
  std::int32_t GetCurComDev(std::int32_t ObjId, std::string_view ThreadName);
  virtual std::int32_t QueryTrelxComDev(std::int32_t ObjId, std::string_view ThreadName);
  bool IsCurComDevConnected(std::int32_t ObjId, std::int32_t CurComDev);
  virtual bool GotValidTrelxChannel(std::int32_t ObjId, std::int32_t CurComDevId);
  std::int32_t GetConnectedDeviceList(std::int32_t ComDevId, Tabc& DevList);
  virtual bool IsTheSameComp(std::int32_t, std::int32_t) { return false; }

  // --- Channel state and choice.
  virtual std::int32_t UpdateTrelxComDev(std::int32_t ObjId, std::int32_t ComDevId, std::int32_t State,
                                 std::string_view ThreadName, std::int32_t UpdateMode, std::int32_t ChnType,
                                 std::int32_t RDL_State);
  std::int32_t GetNextTestChannel(std::int32_t DevId, std::int32_t CurComDevId, std::int32_t Threshold);
  virtual bool UpdateTrelxComDevChn(std::int32_t ObjId, std::int32_t DevChnType, std::string_view ThreadName);
  std::int32_t UpdateDescendantWithLUIDChnStates(std::int32_t ComDevId, std::int32_t State,
                                                 std::string_view ThreadName);

 protected:
  TTrelxConTableRec* iRow(std::int32_t ObjId);
  // The panel an RDL call concerns, walking up from OP_id while the LUID is below 0; null
  // when it does not qualify.
  TTrelxConTableRec* iRdlRow(std::int32_t OP_id);
  void iGrow();
  void iRestoreChannelWord(TTrelxConTableRec& Row, TKrnObjNode& Node, std::uint32_t Word);
  bool iIsConnServer(std::int32_t DevId);
  using TItemFn = std::function<void(std::string_view)>;
  std::int32_t iUpdateChannels(TTrelxConTableRec& row, std::int32_t ComDevId, std::int32_t State,
                               std::int32_t UpdateMode, std::int32_t ChnType, std::int32_t RDL_State,
                               std::int32_t& LogDev, std::int32_t& LogState, const TItemFn& item);
  void iRecordChannelState(TTrelxConTableRec& row, std::int32_t ComDevId, std::int32_t State, std::int32_t ChnType,
                           TDateTime Now_, std::int32_t& result, const TItemFn& item);
  void iChooseChannel(TTrelxConTableRec& row, std::int32_t ComDevId, std::int32_t State, std::int32_t UpdateMode,
                      std::int32_t& result, std::int32_t& LogDev, std::int32_t& LogState, const TItemFn& item);
  void iCountChannels(TTrelxConTableRec& row, std::int32_t UpdateMode, std::int32_t& result, const TItemFn& item);

  TkrnObjCh* fCache = nullptr;
  std::vector<TTrelxConTableRec> fRows;
  std::int32_t fCount = 0;
  TDevConInfoTab fDevConInfo;
};

}  // namespace qardoa::krn
