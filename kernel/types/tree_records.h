// Records around the object tree: table rows and index entries of the tree, side-table
// rows (links, sounds, ranges, labels, scripts, device programs), cache entries of device
// templates and blocks, the number range sent to workstations, node carriers for
// trackers and map clients, position, state and parameter records. Packed unless marked
// aligned; records holding pointers or text references live in memory only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/date_time.h"
#include "kernel/globals/compressed_frame.h"
#include "kernel/types/config_tree_node.h"
#include "kernel/types/record_bytes.h"
#include "kernel/types/shared_types.h"
#include "kernel/types/short_string.h"
#include "kernel/types/tracker_records.h"

namespace qardoa::krn {

#pragma pack(push, 1)

// A row of the configuration tree as workstations and the database see it.
struct THWTableRec {
  std::int32_t id = 0;
  std::int32_t parID = 0;
  std::int32_t objType = 0;
  std::int16_t ObjSubtype = 0;
  std::int32_t LA = 0;  // logical address
  std::int32_t isActive = 0;  // flag word
  std::vector<std::int32_t>* rangeId = nullptr;  // number ranges, kept by their owner
  std::int32_t CardId = 0;
  std::int32_t zoneId = 0;
  std::int32_t scriptID = 0;
  std::int32_t camId = 0;
  std::int32_t blockId = 0;
  void* DevInfo = nullptr;
  TShortStr<200> ftitle{};
  std::string* XML = nullptr;  // properties text
  void* ext = nullptr;  // extension data

  std::string Gettitle() const { return ftitle.Get(); }
  void Settitle(std::string_view Value) { ftitle.Set(Value); }
};
static_assert(sizeof(THWTableRec) == 275);
static_assert(offsetof(THWTableRec, LA) == 14);
static_assert(offsetof(THWTableRec, rangeId) == 22);
static_assert(offsetof(THWTableRec, DevInfo) == 50);
static_assert(offsetof(THWTableRec, ftitle) == 58);
static_assert(offsetof(THWTableRec, XML) == 259);

// Index entries of the rows by parent and by kind.
struct THWParentIdxRec {
  std::int32_t parID = 0;  // key
  std::int32_t id = 0;
  THWTableRec* ObjInfo = nullptr;
};
static_assert(sizeof(THWParentIdxRec) == 16);

struct THWTypeIdxRec {
  std::int32_t objType = 0;  // key
  std::int32_t ObjSubtype = 0;
  std::int32_t id = 0;
  THWTableRec* ObjInfo = nullptr;
};
static_assert(sizeof(THWTypeIdxRec) == 20);

// The access-control reading of bytes 67 and 68 of THWInfo.
struct THWInfoSkd {
  std::uint8_t useForSKD;
  std::uint8_t numReader;
};

// What an operator may do with a node.
struct TRightOnDevice {
  bool view = false;
  bool edit = false;
  bool control = false;
};
static_assert(sizeof(TRightOnDevice) == 3);

struct THWInfo {
  std::int32_t id = 0;
  std::int32_t parID = 0;
  std::int32_t objType = 0;
  std::int32_t ObjSubtype = 0;
  std::int32_t isActive = 0;  // flag word
  std::vector<std::int32_t>* rangeId = nullptr;  // number ranges, kept by their owner
  std::int32_t CardId = 0;
  std::int32_t zoneId = 0;
  std::int32_t LA = 0;
  void* DevInfo = nullptr;
  std::int32_t scriptID = 0;
  std::int32_t blockId = 0;
  std::int32_t camId = 0;
  TRightOnDevice right;
  std::int32_t groupKeyId = 0;
  // Bytes 67 and 68 read four ways.
  union {
    std::int32_t reservInt = 0;
    THWInfoSkd skd;
    std::uint8_t groupKeyState;
    std::uint8_t logicAddr;
  };
};
static_assert(sizeof(THWInfo) == 71);
static_assert(offsetof(THWInfo, rangeId) == 20);
static_assert(offsetof(THWInfo, DevInfo) == 40);
static_assert(offsetof(THWInfo, right) == 60);
static_assert(offsetof(THWInfo, groupKeyId) == 63);
static_assert(offsetof(THWInfo, reservInt) == 67);

struct TDevice2LocalTable {
  std::int32_t id = 0;
  std::int32_t parID = 0;
  std::int32_t Number = 0;
  std::int32_t NcnType = 0;  // object type
  std::int32_t ncn = 0;  // logical address
  std::int32_t isActive = 0;
  std::int32_t cust_id = 0;
  std::int32_t ZONE_ID = 0;
  std::int32_t scriptID = 0;
  std::int32_t camId = 0;
  std::string* fLabel = nullptr;  // name
};
static_assert(sizeof(TDevice2LocalTable) == 48);

struct TZonesOPIdxRec {
  std::int32_t id = 0;  // zone
  std::int32_t id_OP = 0;  // object device node
  std::int32_t id_shleif = 0;  // loop node
};
static_assert(sizeof(TZonesOPIdxRec) == 12);

struct TBranchRec {
  std::int32_t objId = 0;
  std::int32_t STATUS = 0;
  std::int32_t isActive = 0;
  std::int32_t custID = 0;
};
static_assert(sizeof(TBranchRec) == 16);

// Side-table rows.
struct TLinksTableRec {
  std::int32_t id = 0;
  std::int32_t objId = 0;
  std::int32_t parID = 0;  // linked node
  std::int32_t CATEGORY = 0;
  std::int32_t type_ = 0;
};
static_assert(sizeof(TLinksTableRec) == 20);
using TLinkRecord = TLinksTableRec;

struct TDevLinkInfo {
  std::int32_t type1 = 0;  // the first end
  std::int32_t ID1 = 0;
  std::int32_t type2 = 0;  // the second end
  std::int32_t ID2 = 0;
};
static_assert(sizeof(TDevLinkInfo) == 16);

struct TLinksSoundsByProfileTableRec {
  std::int32_t ID_EVENT = 0;  // event code
  std::int32_t ID_PROFILE = 0;  // user profile
  std::int32_t ID_PROG = 0;  // client program
};
static_assert(sizeof(TLinksSoundsByProfileTableRec) == 12);

// A sound event waiting for its operator's program to fetch it.
struct TSpisokSndEventListRec {
  std::int32_t OPERATOR_ID = 0;
  std::int32_t PROG_ID = 0;
  std::int32_t TEC_CODE = 0;  // event code
  std::int32_t CUST_ID = 0;
  TDateTime DATE_EVENT = 0;  // when the entry was made
};
static_assert(sizeof(TSpisokSndEventListRec) == 24);

struct TRangesTableRec2 {
  std::int32_t id = 0;
  std::int32_t ROOT_OBJ_ID = 0;
  std::int32_t PARENT_RANGE_ID = 0;
  std::int32_t START_NUMBER = 0;  // first card number
  std::int32_t WIDTH = 0;  // number of card numbers
  std::int32_t CARDS_PER_BRANCH = 0;
  TShortStr<64> fLABEL_{};
  std::int32_t RANGE_TYPE = 0;
};
static_assert(sizeof(TRangesTableRec2) == 93);
static_assert(offsetof(TRangesTableRec2, RANGE_TYPE) == 89);

struct TQrdLabelRec {
  std::int32_t id = 0;
  std::int32_t parID = 0;
  std::int32_t NcnType = 0;  // object type
  std::int32_t ncn = 0;  // number
  TShortStr<200> fLABEL_{};
};
static_assert(sizeof(TQrdLabelRec) == 217);

struct TScriptsTableRec {
  std::int32_t id = 0;
  TShortStr<40> ftitle{};
  TShortStr<100> fcomment{};
};
static_assert(sizeof(TScriptsTableRec) == 146);
static_assert(offsetof(TScriptsTableRec, fcomment) == 45);

// A device program file.
struct TObjProgsTableRec {
  std::int32_t id = 0;
  std::int32_t subSystem = 0;
  std::int32_t OK_Version = 0;  // version accepted
  std::int32_t FSIZE = 0;  // file size
  std::int32_t PRGVERSION = 0;
  TDateTime VERDATE = 0;  // version date
  TShortStr<32> fOP_NAME{};  // device name
  TShortStr<128> fcomment{};
  bool loaded = false;  // the file is loaded
};
static_assert(sizeof(TObjProgsTableRec) == 191);
static_assert(offsetof(TObjProgsTableRec, fOP_NAME) == 28);
static_assert(offsetof(TObjProgsTableRec, loaded) == 190);

// How many children of a kind a parent kind takes.
struct TKrnDeviceConnectivityListRec {
  std::int32_t TypeId = 0;  // parent object type
  std::int32_t SubtypeId = 0;
  std::int32_t ChildTypeId = 0;
  std::int32_t ChildSubtypeId = 0;
  std::int16_t MaxDevCount = 0;
};
static_assert(sizeof(TKrnDeviceConnectivityListRec) == 18);

// A cache entry of a device kind's template, name, comment and data.
struct TDevInfoCacheRecord {
  std::int32_t type_ = 0;
  std::int32_t subType_ = 0;
  void* templateRec = nullptr;
  void* title = nullptr;
  void* comment = nullptr;
  void* data = nullptr;
};
static_assert(sizeof(TDevInfoCacheRecord) == 40);

// One number range as sent to a workstation.
struct TRangeRecord {
  std::int32_t id;
  std::int32_t parrange;
  std::int32_t RangeBase;
  std::int32_t OK_id;   // -1 when the range has no device of that level
  std::int32_t BS_id;
  std::int32_t SBS_id;
  TShortStr<64> fname;
  std::int32_t Start;
  std::int32_t WIDTH;
  std::int32_t RootId;
  bool IsGranted;

  void Setname(const std::string& V) { fname.Set(V); }
};
static_assert(sizeof(TRangeRecord) == 102);
static_assert(offsetof(TRangeRecord, fname) == 24);
static_assert(offsetof(TRangeRecord, Start) == 89);
static_assert(offsetof(TRangeRecord, IsGranted) == 101);

// A node in the old form with its texts; the 512-byte areas hold at most 255 characters.
struct TObjPropsEx {
  TShortStr<511> fAddress;
  TShortStr<255> fPropEx;
  TShortStr<511> fHWInfo;
  TKrnConfigTreeNodeRec2 LegacyData;

  std::string Address() const { return fAddress.Get(); }
  void SetAddress(const std::string& V) { fAddress.Set(V); }
  std::string PropEx() const { return fPropEx.Get(); }
  void SetPropEx(const std::string& V) { fPropEx.Set(V); }
  std::string HWInfo() const { return fHWInfo.Get(); }
  void SetHWInfo(const std::string& V) { fHWInfo.Set(V); }
};
static_assert(sizeof(TObjPropsEx) == 3726);
static_assert(offsetof(TObjPropsEx, fPropEx) == 512);
static_assert(offsetof(TObjPropsEx, fHWInfo) == 768);
static_assert(offsetof(TObjPropsEx, LegacyData) == 1280);

inline constexpr std::size_t kGpsCasXmlMax = 60000;

// A node with an XML text.
struct TGPSCASDATA {
  TKrnConfigTreeNodeRec2 obj;
  std::int32_t num;
  std::int32_t source;
  std::uint16_t xmlLen;  // bytes used in XML
  std::uint8_t XML[kGpsCasXmlMax + 1];

  // The used XML bytes; a length from outside above 60,000 counts as 60,000.
  std::span<const std::uint8_t> XmlBytes() const noexcept;
};
static_assert(sizeof(TGPSCASDATA) == 62457);
static_assert(offsetof(TGPSCASDATA, num) == 2446);
static_assert(offsetof(TGPSCASDATA, xmlLen) == 2454);
static_assert(offsetof(TGPSCASDATA, XML) == 2456);

// A tracker node in the older form.
struct TKrnGPSConfigRec {
  std::int32_t id = 0;
  TShortStr<20> fphone{};
  TShortStr<70> fLABEL_{};  // name
  TShortStr<20> fPSWR{};  // password
  std::int32_t State = 0;
  std::int32_t state_ex = 0;
  TDateTime statechanged = 0;  // time of the state
  std::int32_t state_hw = 0;
  TDateTime state_hwchanged = 0;
  std::int32_t LastPmCode = 0;  // last message code
  std::int32_t cust_id = 0;
  std::int32_t ZONE_ID = 0;
  TKrnObjInfo2 ObjInfo;  // device settings
  void* XmlInfo = nullptr;
  bool IsDeleted = false;  // free slot
  std::int16_t APB = 0;  // anti-passback setting
};
static_assert(sizeof(TKrnGPSConfigRec) == 2428);
static_assert(offsetof(TKrnGPSConfigRec, fPSWR) == 96);
static_assert(offsetof(TKrnGPSConfigRec, statechanged) == 125);
static_assert(offsetof(TKrnGPSConfigRec, ObjInfo) == 157);
static_assert(offsetof(TKrnGPSConfigRec, XmlInfo) == 2417);
static_assert(offsetof(TKrnGPSConfigRec, APB) == 2426);

// A node for one client link.
struct TObjRecLink {
  std::uint64_t Link = 0;
  TKrnConfigTreeNodeRec2* data = nullptr;
};
static_assert(sizeof(TObjRecLink) == 16);

// Positions and tracker export.
struct TDataCarCAS {
  TLatLon LL{};
  TShortStr<15> fGS{};  // GPS state text
};
static_assert(sizeof(TDataCarCAS) == 32);

struct TGPSPath {
  gpsid_t GPSID{};  // tracker id
  TDateTime DTB = 0;  // start of the period
  TDateTime DTE = 0;  // end of the period
  std::int32_t PATH = 0;  // distance
};
static_assert(sizeof(TGPSPath) == 41);
static_assert(offsetof(TGPSPath, PATH) == 37);

// The stage of a node's export to an outside system.
enum TLevelGPSExport : std::uint8_t { lgeNone, lgePut, lgeStart, lgeExport, lgeFinal };

struct TGPSforExport {
  std::int32_t id_obj = 0;
  std::int64_t Id_SYS = 0;  // id in the outside system
  TLevelGPSExport Level = lgeNone;
};
static_assert(sizeof(TGPSforExport) == 13);

// Node states and parameters.
struct TSensorParamParts {
  std::uint16_t ParamValue;
  std::uint8_t SensorMode;
  std::uint8_t SensorType;
};

// ParamInfo is the last four bytes read as one value.
struct TSensorParamRec {
  std::int32_t objId = 0;
  TDateTime ChangedAt = 0;
  union {
    std::int32_t ParamInfo = 0;
    TSensorParamParts param;
  };
};
static_assert(sizeof(TSensorParamRec) == 16);
static_assert(offsetof(TSensorParamRec, ParamInfo) == 12);

struct TRarmObjectState {
  std::int32_t PultId = 0;  // central station
  std::int32_t id = 0;
  std::int32_t State = 0;
};
static_assert(sizeof(TRarmObjectState) == 12);

struct THwstatusRec {
  std::int32_t ObjId = 0;
  std::int32_t Code = 0;  // status code
};
static_assert(sizeof(THwstatusRec) == 8);

struct TKrnQrdScriptAction {
  std::int32_t qrdCmdCode = 0;  // command code
  std::int32_t objId = 0;
};
static_assert(sizeof(TKrnQrdScriptAction) == 8);

struct TShowCam {
  std::int32_t Id = 0;  // camera
  std::int32_t Preset = 0;
  std::string* RotdevId = nullptr;  // turning device id
};
static_assert(sizeof(TShowCam) == 16);

struct TDiapInfo2 {
  std::int32_t id = 0;
  std::uint64_t Link = 0;  // client link
  TShortStr<64> fdiap{};  // range text
  std::int32_t diapId = 0;
};
static_assert(sizeof(TDiapInfo2) == 81);
static_assert(offsetof(TDiapInfo2, diapId) == 77);

struct TTempMemory {
  TShortStr<30> fCODE{};
  TKrnMemoryStream* Memory = nullptr;
  std::vector<std::string>* Strings = nullptr;
  std::int32_t id = 0;
};
static_assert(sizeof(TTempMemory) == 51);
static_assert(offsetof(TTempMemory, id) == 47);

// One configurable parameter of a device and the firmware version it exists from.
struct TConfigParam {
  std::int32_t Number = 0;
  std::int16_t Length = 0;  // bytes
  std::string* LABEL_ = nullptr;  // name
  std::int32_t MinVal = 0;
  std::int32_t MaxVal = 0;
  std::int32_t DefVal = 0;
  std::string* MHR = nullptr;
  std::int32_t NewValue = 0;  // value to write
  std::int16_t CmdModeAddInList = 0;  // command mode
  std::uint8_t cmdVerMajor = 0;
  std::uint8_t cmdVerMinor = 0;
  std::uint8_t cmdVerRelease = 0;
};
static_assert(sizeof(TConfigParam) == 43);
static_assert(offsetof(TConfigParam, MHR) == 26);
static_assert(offsetof(TConfigParam, cmdVerMajor) == 40);

enum TConfigParamsCommands : std::uint8_t {
  cpcGetParam,
  cpcGetAllParams,
  cpcSetParam,
  cpcSetManyParams,
};

#pragma pack(pop)

// Cache entries of templates and blocks. Aligned.
struct TTemplateCacheRec {
  std::int32_t id_template = 0;
  std::string* template_ = nullptr;  // the template text
  std::string* lightTemplate = nullptr;  // the short template text
};

struct TBlockCacheRec {
  std::int32_t id_block = 0;
  std::vector<std::int32_t>* id_obj = nullptr;  // the blocked nodes
  std::int32_t blockType = 0;
  TShortStr<100> foperator{};  // operator name
  TShortStr<102> fhost{};  // workstation host
};

// A zeroed record of a range row: the device levels -1 until devices are found.
TRangeRecord MakeRangeRecord(std::int32_t Id, std::int32_t ParRange, std::int32_t RangeBase);

}  // namespace qardoa::krn
