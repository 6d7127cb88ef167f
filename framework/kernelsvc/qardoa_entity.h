// The kernel's shared entity vocabulary: kinds of objects and actions that change
// notifications carry, the dictionary vocabulary for clients, and small type
// declarations shared with the archive, replication and report services.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/exceptions.h"

namespace qardoa {

// Object kinds of change notifications.
enum : std::int32_t {
  qrdObjSystem = -1,
  qrdObjObject = 1,
  qrdObjLabel = 2,
  qrdObjCust = 3,
  qrdObjXo = 4,
  qrdObjKey = 5,
  qrdObjZoneXoKey = 6,
  qrdObjAnotherCustXO = 7,
  qrdObjTZ = 8,
  qrdObjAddress = 9,
  qrdObjLink = 10,
  qrdObjRange = 11,
  qrdObjPhone = 12,
  qrdObjDog = 13,
  qrdObjParam = 14,
  qrdObjProfile = 15,
  qrdObjCarXo = 16,
  qrdObjBlock = 17,
  qrdObjAccessZone = 18,
  qrdObjAccessLevel = 19,
  qrdObjSQL = 20,
  qrdObjSCG = 21,
  qrdObjScript = 22,
  qrdObjHoliday = 23,
  qrdObjObjProg = 24,
  qrdObjInitialize = 26,
  qrdObjFullLoad = 27,
  qrdObjGetStatus = 28,
  qrdObjWorkParam = 29,
  qrdObjWorkParamAll = 30,
  qrdObjContrGetVer = 31,
  qrdObjLoadTableNapr = 32,
  qrdObjClearTableNapr = 33,
  qrdObjLoadDBScript = 34,
  qrdObjReqController = 35,
  qrdObjReadController = 36,
  qrdObjLoadBS = 37,
  qrdObjClearBS = 38,
  qrdObjReqBS = 39,
  qrdObjReadBS = 40,
  qrdObjSetRetrList = 41,
  // A second code of the same name and text.
  qrdObjSetRetrList2 = 42,
  qrdObjSetTypesSPIConf = 43,
  qrdObjGetTypesSPIConf = 44,
  qrdObjSetOnOffTypesSPIConf = 45,
  qrdObjGetOnOffTypesSPIConf = 46,
  qrdObjAccessZoneDelHistPass = 47,
  qrdObjTimerTask = 48,
};

// Actions of change notifications.
enum : std::int32_t {
  qrdActReInitHW = 1,
  qrdActLink = 2,
  qrdActMassLink = 3,
  qrdActAdd = 4,
  qrdActMassAdd = 5,
  qrdActDel = 6,
  qrdActMassDel = 7,
  qrdActUpd = 8,
  qrdActMassUpd = 9,
  qrdActTypeChange = 10,
  qrdActCancel = 11,
  qrdActSelectSQL = 12,
  qrdActExecSQL = 13,
  qrdActRunTask = 15,
  qrdActGetBlockId = 16,
};

// The kind's name; "Unknown#%d" for any other code.
std::string QardoObjToStr(std::int32_t Kind);
// The action's name; "Unknown#%d" for any other code.
std::string QardoActToStr(std::int32_t Action);

enum TDictSortField : std::uint8_t { dsfNone, dsfLabelAsc, dsfLabelDesc, dsfNcnAsc, dsfNcnDesc };
struct HDictSortField {
  // The ORDER BY text; empty for dsfNone.
  static std::string ToString(TDictSortField Value);
};

// The extra customer fields "other1" to "other5", numbered 11 to 15.
struct HOtherFieldsCust {
  static constexpr std::int8_t InitValue = -1;
  static constexpr std::int8_t MinValue = 11;
  static constexpr std::int8_t MaxValue = 15;
  // The next field number; false (Value kept) past the last one.
  static bool GetNext(std::int8_t& Value);
  static std::vector<std::int8_t> AllNumber();
  static std::int32_t ToInteger(std::int8_t Value) { return Value; }
  // "other1" to "other5"; empty outside 11..15.
  static std::string ClientName(std::int8_t Value);
};

// Week days of time zones: 1 Monday to 7 Sunday, 8 and 9 the two holidays.
struct HTzWeekDays {
  // The day's bit in the database; 0 for the holidays and unknown days.
  static std::int32_t DbMask(std::int32_t Day);
  // The day's bit in the server; 0 for unknown days.
  static std::int32_t ServerMask(std::int32_t Day);
  // The day's Russian name; empty for unknown days.
  static std::string ClientValue(std::int32_t Day);
  static std::int32_t ClientId(std::int32_t Day) { return Day; }
};

class EDictNotFoundException : public Exception {
 public:
  QARDOA_EXCEPTION_CLASS(EDictNotFoundException)
  using Exception::Exception;
};

// The dictionary table that a client request code reads: "HOLIDAYS", "OBJECTS" or
// "LABELS"; raises EDictNotFoundException (message: the code) for any other code.
std::string DictTableByCode(std::int32_t RequestCode);

// Empty when A is negative; else A, followed by "." and B when B is not negative.
std::string IntPairToStr(std::int32_t A, std::int32_t B);

// Kind of a customer's image.
enum TCustimgType : std::uint8_t { ctUnknown, ctPlan, ctPlace };
// Kind of a key holder's image.
enum TXoimgType : std::uint8_t { xtUnknown, xtMain };
// Commands to the archive and replication service.
enum TReplcmdCode : std::uint8_t {
  rccUnknown,
  rccDbservbrStart,
  rccDbservbrStartDelayed,
  rccDbservgcStart,
  rccDbreplStart,
  rccDbpurgStart,
  rccGnzmakeStart,
  rccDBConnectionDeny,
  rccDBConnectionDenyNotify,
  rccDBConnectionAllow,
  rccDBMakeOffline,
  rccDBMakeOnline,
  rccDBGetStat,
};
// Answers of the archive and replication service.
enum TReplcmdState : std::uint8_t {
  rcsNone,
  rcsReady,
  rcsTaskNotReady,
  rcsTaskAlreadyExecute,
  rcsDBNotLocal,
  rcsDBUtilsNotReady,
};
// Result of a report export.
enum TReportExpResult : std::uint8_t {
  erNone,
  erSuccess,
  erProcessFailed,
  erProcessError,
  erFileCreateFailed,
  erDirectoryAccessFailed,
};

}  // namespace qardoa
