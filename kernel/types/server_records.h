// The kernel's peers and connections (consoles of other stations, outside systems, the
// web-service connection, proxies), database counters and the last error, the memory use of
// a table, numbers taken apart into bytes, words or halves, and the remaining enumerations
// of the kernel's constants. Packed unless said otherwise; records holding texts or
// references live in memory only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/types/code_predicates.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

enum LinkConnectionType : std::uint8_t {
  lctCorra,   // over the messaging library
  lctSocket,  // over a plain socket
};

// A console of another monitoring station (in memory only).
struct TPultInfo {
  std::int32_t id = 0;
  TShortStr<30> flabel_{};
  TShortStr<16> fIP{};
  std::int32_t port = 0;
  std::int32_t Linkstatus = 0;
  LinkConnectionType LinkType = lctCorra;
  std::uint64_t Link = 0;
  bool IsActive = false;
  std::int32_t itype = 0;
};

// A further peer of the same kind (in memory only).
struct TDomInfo {
  std::int32_t id = 0;
  TShortStr<30> flabel_{};
  TShortStr<16> fIP{};
  std::int32_t port = 0;
  std::int32_t flags = 0;
  std::int32_t Linkstatus = 0;
  std::uint64_t Link = 0;
  bool IsActive = false;
  std::string login;
  std::string pass;
};

// The connection to the web service (in memory only).
struct TWardexConnInfo {
  std::int32_t id = 0;
  TShortStr<30> flabel_{};
  TShortStr<100> fIP{};
  std::int32_t port = 0;
  bool IsActive = false;
  bool useProxy = false;
  std::int32_t status = 0;
  std::uint64_t Link = 0;
  void* PThread = nullptr;  // the serving thread, owned by its starter
  bool showLoginForm = false;
  TShortStr<30> flogin{};
  TShortStr<31> fpassword{};
};

// In memory only.
struct TProxyOption {
  TProxyType type_ = tptNone;
  std::string server_;
  std::int32_t port_ = 0;
  std::string user_;
  std::string password_;
};

#pragma pack(push, 1)

// A link to an outside video and security system.
struct TIntelInfo {
  TShortStr<30> flabel_{};
  TShortStr<16> fIP{};
  std::int32_t port = 0;
  std::int32_t intf = 0;        // interface
  std::int32_t mon_active = 0;  // monitoring switches: activity,
  std::int32_t mon_alarm = 0;   // alarms
  std::int32_t mon_skd = 0;     // and access control

  std::string GetIP() const { return fIP.Get(); }
};
static_assert(sizeof(TIntelInfo) == 68);
static_assert(offsetof(TIntelInfo, fIP) == 31);
static_assert(offsetof(TIntelInfo, port) == 48);
static_assert(offsetof(TIntelInfo, mon_skd) == 64);

// Cards, history records and alarms in the database.
struct TQardoDBInfo {
  std::int32_t CardDBCount = 0;
  std::int32_t HistoryDBCount = 0;
  std::int32_t AlarmsDBCount = 0;
};
static_assert(sizeof(TQardoDBInfo) == 12);

struct TLastErrorInfo {
  std::int32_t ErrCode = 0;
  TShortStr<255> ErrText{};
};
static_assert(sizeof(TLastErrorInfo) == 260);
static_assert(offsetof(TLastErrorInfo, ErrText) == 4);

// The memory use of one kind of record.
struct TTypeOfRecordMemoryInfo {
  std::int64_t added = 0;    // records added
  std::int64_t deleted = 0;  // records deleted
  std::int64_t size = 0;     // bytes
  std::int32_t point = 0;
  TShortStr<64> fname{};     // the kind's name
};
static_assert(sizeof(TTypeOfRecordMemoryInfo) == 93);
static_assert(offsetof(TTypeOfRecordMemoryInfo, point) == 24);
static_assert(offsetof(TTypeOfRecordMemoryInfo, fname) == 28);

struct T2IntRecord {
  std::int32_t Int0 = 0;
  std::int32_t Int1 = 0;
};
static_assert(sizeof(T2IntRecord) == 8);

struct T3IntRecord {
  std::int32_t Int0 = 0;
  std::int32_t Int1 = 0;
  std::int32_t Int2 = 0;
};
static_assert(sizeof(T3IntRecord) == 12);

// The eight bytes of a 64-bit value, b0 the lowest.
struct T8ByteRec {
  std::uint8_t b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, b7 = 0;

  std::uint64_t Value() const noexcept {
    std::uint64_t v;
    std::memcpy(&v, this, sizeof v);
    return v;
  }
  void SetValue(std::uint64_t V) noexcept { std::memcpy(this, &V, sizeof V); }
};
static_assert(sizeof(T8ByteRec) == 8);
using TNativeIntRecord = T8ByteRec;

// One 64-bit value seen three ways: i0; the halves i10, i11 (signed) and c10, c11
// (unsigned); the bytes b0 .. b7. The bytes are the storage, the wider views read and
// write through them.
struct TInt64Rec {
  std::uint8_t b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, b7 = 0;

  std::int64_t i0() const noexcept { return Read<std::int64_t>(0); }
  void Seti0(std::int64_t V) noexcept { Write(0, V); }
  std::int32_t i10() const noexcept { return Read<std::int32_t>(0); }
  void Seti10(std::int32_t V) noexcept { Write(0, V); }
  std::int32_t i11() const noexcept { return Read<std::int32_t>(4); }
  void Seti11(std::int32_t V) noexcept { Write(4, V); }
  std::uint32_t c10() const noexcept { return Read<std::uint32_t>(0); }
  void Setc10(std::uint32_t V) noexcept { Write(0, V); }
  std::uint32_t c11() const noexcept { return Read<std::uint32_t>(4); }
  void Setc11(std::uint32_t V) noexcept { Write(4, V); }

 private:
  template <class V>
  V Read(std::size_t Offset) const noexcept {
    V v;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(this) + Offset, sizeof v);
    return v;
  }
  template <class V>
  void Write(std::size_t Offset, V Value) noexcept {
    std::memcpy(reinterpret_cast<std::uint8_t*>(this) + Offset, &Value, sizeof Value);
  }
};
static_assert(sizeof(TInt64Rec) == 8);

// Four bytes, and the two 16-bit words over them.
struct TBIntRecord {
  std::uint8_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;

  std::uint16_t w0() const noexcept { return static_cast<std::uint16_t>(b0 | b1 << 8); }
  void Setw0(std::uint16_t V) noexcept {
    b0 = static_cast<std::uint8_t>(V);
    b1 = static_cast<std::uint8_t>(V >> 8);
  }
  std::uint16_t w1() const noexcept { return static_cast<std::uint16_t>(b2 | b3 << 8); }
  void Setw1(std::uint16_t V) noexcept {
    b2 = static_cast<std::uint8_t>(V);
    b3 = static_cast<std::uint8_t>(V >> 8);
  }
};
static_assert(sizeof(TBIntRecord) == 4);

struct TSmallIntRec {
  std::uint8_t b0 = 0, b1 = 0;
};
static_assert(sizeof(TSmallIntRec) == 2);

// One communication-server service: its client handle in the communication-server library
// and the device it stands for.
struct TKrnServiceInfoRec {
  std::int32_t HwServerId;  // hardware server of the service
  std::int32_t ProxySrvId;  // proxy server of the service
  std::int32_t KvServiceId;  // service id
  std::uint32_t KvPort;  // client handle of the service
  std::int32_t kvType;  // kind of service
  std::int32_t ServiceComport;  // serial port of the service
  std::int32_t RefDevice;  // device the service stands for
};
static_assert(sizeof(TKrnServiceInfoRec) == 28);
static_assert(offsetof(TKrnServiceInfoRec, KvPort) == 12);
static_assert(offsetof(TKrnServiceInfoRec, RefDevice) == 24);
using PKrnServiceInfoRec = TKrnServiceInfoRec*;

#pragma pack(pop)

enum TOpTactic : std::uint8_t { tHand, tAutomat };
enum TFormatFiles : std::uint8_t { ffUnknown, ffExp, ffDcf, ffCf, ffBin, ffPcs };
enum TCSParamsFormat : std::uint8_t {
  cspClearing,
  cspCleared,
  cspReq,
  cspGot,
  cspGotEx,
  cspAllParams,
  cspParamReq,
};
enum TDevCategories : std::uint8_t {
  dcAll,
  dcSBS,
  dcOK,
  dcQrdRetr,
  dcSarnixRetr,
  dcCIComms,
  dcSKDContr,
  dcExtension,
  dc10,
  dcGSMPribors,
};
enum TClassFormType : std::uint8_t {
  cftNone,
  cftCadSys,
  cftPanorama,
  cftPanorRSW,
  cftINGIT,
  cftBRF,
  cftBMP,
  cftJPG,
  cftGIF,
  cftPNG,
  cftServGen,
  cftMapInfo,
};
enum TClassFormError : std::uint8_t { cfeNone, cfeTypeError, cfeNotFile, cfeOpenError, cfeAV };
enum TMapUnOperation : std::uint8_t {
  moZoom,
  moZoomSelect,
  moMapPan,
  moMapPathLength,
  moMapMovePoint,
  moNone,
  moMapAddPoint,
  moMapSelectStationaryPos,
};
enum TRangesSortTypes : std::uint8_t { rsAll, rsOk, rsBs, rsSBS, rsPC };
enum TReportARM : std::uint8_t { roNGIR, roGINR, roDO, roOMT, roTC_ALL, roTC_G, roTC_NG, roTC_NT };
enum GridSelectionType : std::uint8_t { gsAll, gsSearch, gsFilter };
enum FieldKind : std::uint8_t { fkOldValue, fkNewValue };
enum StatSelectionType : std::uint8_t {
  stsNone,
  stsOperStat,
  stsDOSStat,
  stsWINStat,
  stsWINTariff,
  stsWINStatPart,
  stsWINTariffPart,
};
enum StatSubSysType : std::uint8_t { sssOS, sssSKD, sssRTP, sssNone, sssTarif };
enum TDTWordList : std::uint8_t { wlDay, wlHour, wlMinute, wlSecond, wlWeek, wlMonth };
enum TWhatOS : std::uint8_t { woUnknown, woWin9X, woWinNT, woWin2000, woWinXP, woWinVista };
enum TMessageType : std::uint8_t { mtNormal, mtSuccess, mtWarning, mtAlarm };
// The result of an access check.
enum TCheckAccessLevelResult : std::uint8_t {
  calOK,
  calNoSuchCard,
  calObject,
  calTimeZone,
  calExpired,
  calNotActive,
  calReenter,
};
enum TDLSortType : std::uint8_t { dlstById, dlstByObjType, dlstBySerialNum, dlstByLocalAddress };
enum TTypeActionNotify : std::uint8_t { tanUnknown, tanIns, tanUpd, tanDel };
enum TGPMode : std::uint8_t { gpNone, gpOne, gpTen, gpHundred };
enum TSearchTextMode : std::uint8_t { stmFragment, stmExactly, stmStartingWith };
enum TReactPartyCall : std::uint8_t { rpcUnknown, rpcAccept, rpcTransfer, rpcKernel };
enum TTypeScript : std::uint8_t {
  tsNone,
  tsRavix,  // a script of the device library
  tsContactId,
};
enum TPswFormModes : std::uint8_t { pfmUndefined, pfmPswEntry, pfmSetNewPsw };
// The primitive operations on a key table.
enum TPrimitive30 : std::uint8_t {
  p30Empty,
  p30ClearTable,
  p30CopyToTable,
  p30ApplyTable,
  p30AddKey,
  p30DeleteKeyByNum,
  p30DeleteKeyByXONum,
  p30DeleteKeyByPIN,
};

}  // namespace qardoa::krn
