// Records of devices and the paths to them: the device library's message with its chain
// address and time stamp, the older device-information record and ordered device lists,
// controller programs and Intel HEX lines, Vekra panel commands, logs and keys, serial
// channels, barriers and bus masters, connectivity rules and the section directory of a
// packed data packet. Packed unless said aligned; aligned records stay in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/record_bytes.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)

// The chain address of a device in the device library's tree: Size of the 22 node
// numbers are in use.
struct addr_t {
  static constexpr std::size_t kMaxNodes = 22;

  std::uint16_t size = 0;
  std::array<std::uint16_t, kMaxNodes> address{};

  // The nodes in use; a size above 22 (from outside) counts as 22.
  std::span<const std::uint16_t> UsedNodes() const noexcept;
};
static_assert(sizeof(addr_t) == 46);
static_assert(offsetof(addr_t, address) == 2);

struct TStamp {
  std::uint16_t year = 0;  // year
  std::uint8_t month = 0;  // month
  std::uint8_t day = 0;  // day
  std::uint8_t hour = 0;  // hour
  std::uint8_t min = 0;  // minute
  std::uint8_t sec = 0;  // second
  std::uint8_t hund = 0;  // hundredths of a second
};
static_assert(sizeof(TStamp) == 8);
static_assert(offsetof(TStamp, year) == 0);
static_assert(offsetof(TStamp, month) == 2);
static_assert(offsetof(TStamp, day) == 3);
static_assert(offsetof(TStamp, hour) == 4);
static_assert(offsetof(TStamp, min) == 5);
static_assert(offsetof(TStamp, sec) == 6);
static_assert(offsetof(TStamp, hund) == 7);

struct TRavixTimeStamp {
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hund = 0;
};
static_assert(sizeof(TRavixTimeStamp) == 8);
static_assert(offsetof(TRavixTimeStamp, minute) == 5);

// One message as the device library delivers it.
struct TRavixMsgRec {
  std::uint64_t port = 0;  // port handle of the device library
  addr_t addr{};  // chain address of the sender
  std::array<std::uint8_t, 2048> buffer{};  // message bytes
  std::int16_t len = 0;  // number of bytes used in buffer
  TStamp ts{};  // time stamp of the message

  // The bytes in use: len clamped to 0..2048, since it comes from the device side.
  std::span<const std::uint8_t> UsedBuffer() const noexcept;
};
static_assert(sizeof(TRavixMsgRec) == 2112);
static_assert(offsetof(TRavixMsgRec, port) == 0);
static_assert(offsetof(TRavixMsgRec, addr) == 8);
static_assert(offsetof(TRavixMsgRec, buffer) == 54);
static_assert(offsetof(TRavixMsgRec, len) == 2102);
static_assert(offsetof(TRavixMsgRec, ts) == 2104);

struct TSpecData {
  std::uint32_t size = 0;  // size of the block
  std::uint32_t version = 0;  // version of the block
  std::int32_t deviceid = 0;  // device id
  TRavixTimeStamp DateTimeSMS{};  // time of the SMS
  std::uint32_t priborstate = 0;  // device state
  TShortStr<127> z{};  // data text
};
static_assert(sizeof(TSpecData) == 152);
static_assert(offsetof(TSpecData, size) == 0);
static_assert(offsetof(TSpecData, version) == 4);
static_assert(offsetof(TSpecData, deviceid) == 8);
static_assert(offsetof(TSpecData, DateTimeSMS) == 12);
static_assert(offsetof(TSpecData, priborstate) == 20);
static_assert(offsetof(TSpecData, z) == 24);

// The older device-information record.
struct TObjInfo {
  std::int32_t id = 0;  // device id
  std::int32_t ObjType = 0;  // object type
  std::int32_t ObjSubtype = 0;  // object subtype
  std::int32_t IsActive = 0;  // active flags
  std::int32_t SerialNum = 0;  // serial number
  std::int32_t TAG = 0;  // tag
  std::uint32_t IPaddress = 0;  // IPv4 address
  std::int32_t HWstatus = 0;  // hardware state
  std::int32_t ExtStatus = 0;  // extended state
  std::int32_t status = 0;  // state
  std::int32_t RangeId = 0;  // range id
  std::int32_t CmdId = 0;  // command id
  std::int32_t OperatorCmdId = 0;  // operator command id
  std::int32_t CardId = 0;  // customer card id
  std::int32_t LA = 0;  // local address
  std::int16_t QardoType = 0;  // device type of the system
  TDateTime StatusUpdated = 0;  // time of the last state
  TDateTime HWStatusUpdated = 0;  // time of the last hardware state
  std::uint64_t port = 0;  // port handle of the device library
  addr_t* ChainAddress = nullptr;  // reference to the chain address
  void* DevInfo = nullptr;  // reference to the kind-specific information
  void* GadgetForm = nullptr;  // reference
  std::int32_t CustClassId = 0;  // customer class id
  std::int32_t scriptID = 0;  // script id
};
static_assert(sizeof(TObjInfo) == 118);
static_assert(offsetof(TObjInfo, id) == 0);
static_assert(offsetof(TObjInfo, ObjType) == 4);
static_assert(offsetof(TObjInfo, ObjSubtype) == 8);
static_assert(offsetof(TObjInfo, IsActive) == 12);
static_assert(offsetof(TObjInfo, SerialNum) == 16);
static_assert(offsetof(TObjInfo, TAG) == 20);
static_assert(offsetof(TObjInfo, IPaddress) == 24);
static_assert(offsetof(TObjInfo, HWstatus) == 28);
static_assert(offsetof(TObjInfo, ExtStatus) == 32);
static_assert(offsetof(TObjInfo, status) == 36);
static_assert(offsetof(TObjInfo, RangeId) == 40);
static_assert(offsetof(TObjInfo, CmdId) == 44);
static_assert(offsetof(TObjInfo, OperatorCmdId) == 48);
static_assert(offsetof(TObjInfo, CardId) == 52);
static_assert(offsetof(TObjInfo, LA) == 56);
static_assert(offsetof(TObjInfo, QardoType) == 60);
static_assert(offsetof(TObjInfo, StatusUpdated) == 62);
static_assert(offsetof(TObjInfo, HWStatusUpdated) == 70);
static_assert(offsetof(TObjInfo, port) == 78);
static_assert(offsetof(TObjInfo, ChainAddress) == 86);
static_assert(offsetof(TObjInfo, DevInfo) == 94);
static_assert(offsetof(TObjInfo, GadgetForm) == 102);
static_assert(offsetof(TObjInfo, CustClassId) == 110);
static_assert(offsetof(TObjInfo, scriptID) == 114);

// Two ordered lists of devices: those whose local address is assigned and those with a
// fixed one.
struct TOrderedDeviceList {
  static constexpr std::size_t kCapacity = 512;

  std::int32_t AssignableLAListCount = 0;
  std::int32_t FixedLAListCount = 0;
  std::int32_t ALAprcCount = 0;
  std::int32_t FLAprcCount = 0;
  std::array<TObjInfo, kCapacity> AssignableLAList{};
  std::array<TObjInfo, kCapacity> FixedLAList{};
};
static_assert(sizeof(TOrderedDeviceList) == 120848);
static_assert(offsetof(TOrderedDeviceList, AssignableLAList) == 16);
static_assert(offsetof(TOrderedDeviceList, FixedLAList) == 16 + 512 * 118);

// Kind-specific device information, the records that DevInfo refers to.
struct TVekraInfo {
  TShortStr<40> fHWVersion{};  // hardware version
};
static_assert(sizeof(TVekraInfo) == 41);

struct TOPInfo {
  std::uint8_t DirectionNumber = 0;
  TShortStr<20> ftrelx_phone1{};  // phones of the Trelx module
  TShortStr<20> ftrelx_phone2{};
};
static_assert(sizeof(TOPInfo) == 43);
static_assert(offsetof(TOPInfo, ftrelx_phone2) == 22);

struct TBSInfo {
  std::int32_t connectionType = 0;
};
struct TCommInfo {
  std::int32_t version = 0;
};
struct TUTInfo {
  std::int32_t countLinks = 0;
};
struct TShlInfo {
  std::int32_t section = 0;
};
struct TVideoServerInfo {
  std::int32_t maxCamCount = 0;
};
struct TPCInfo {
  std::int64_t IP = 0;
};
static_assert(sizeof(TBSInfo) == 4 && sizeof(TCommInfo) == 4 && sizeof(TUTInfo) == 4);
static_assert(sizeof(TShlInfo) == 4 && sizeof(TVideoServerInfo) == 4 && sizeof(TPCInfo) == 8);

// A controller program in memory.
struct TControllerProgramm {
  std::array<std::uint8_t, 65536> buffer{};  // program bytes
  std::uint32_t size = 0;  // bytes used
  std::int32_t position = 0;  // current position of the load
  std::uint64_t id = 0;  // id of the load
};
static_assert(sizeof(TControllerProgramm) == 65552);
static_assert(offsetof(TControllerProgramm, buffer) == 0);
static_assert(offsetof(TControllerProgramm, size) == 65536);
static_assert(offsetof(TControllerProgramm, position) == 65540);
static_assert(offsetof(TControllerProgramm, id) == 65544);

// One line of an Intel HEX file as characters.
struct TIntelHexRec {
  std::uint8_t StartCode = 0;  // the start character
  std::array<char, 2> ByteCount{};  // byte count in hexadecimal
  std::array<char, 4> address{};  // address in hexadecimal
  std::array<char, 2> RecordType{};  // record type in hexadecimal
  std::array<char, 32> Data{};  // data in hexadecimal
  std::array<char, 2> CheckSum{};  // checksum in hexadecimal
};
static_assert(sizeof(TIntelHexRec) == 43);
static_assert(offsetof(TIntelHexRec, StartCode) == 0);
static_assert(offsetof(TIntelHexRec, ByteCount) == 1);
static_assert(offsetof(TIntelHexRec, address) == 3);
static_assert(offsetof(TIntelHexRec, RecordType) == 7);
static_assert(offsetof(TIntelHexRec, Data) == 9);
static_assert(offsetof(TIntelHexRec, CheckSum) == 41);

// One command of a Vekra panel.
struct TCmdVekraA {
  TShortStr<64> fcmdLabel{};  // command label
  std::int16_t cmdNumber = 0;  // command number
  std::int16_t cmdLength = 0;  // command length
  std::int16_t cmdModeAdd = 0;  // add mode
  std::uint8_t cmdVerMajor = 0;  // first version with the command: major
  std::uint8_t cmdVerMinor = 0;  // minor
  std::uint8_t cmdVerRelease = 0;  // release

  std::string GetcmdLabel() const { return fcmdLabel.Get(); }
  void SetcmdLabel(std::string_view Value) { fcmdLabel.Set(Value); }
};
static_assert(sizeof(TCmdVekraA) == 74);
static_assert(offsetof(TCmdVekraA, fcmdLabel) == 0);
static_assert(offsetof(TCmdVekraA, cmdNumber) == 65);
static_assert(offsetof(TCmdVekraA, cmdLength) == 67);
static_assert(offsetof(TCmdVekraA, cmdModeAdd) == 69);
static_assert(offsetof(TCmdVekraA, cmdVerMajor) == 71);
static_assert(offsetof(TCmdVekraA, cmdVerMinor) == 72);
static_assert(offsetof(TCmdVekraA, cmdVerRelease) == 73);

// One log of a Vekra panel.
struct TLogVekraA {
  TShortStr<64> fLogLabel{};
  std::int16_t LogNumber = 0;

  std::string GetLogLabel() const { return fLogLabel.Get(); }
  void SetLogLabel(std::string_view Value) { fLogLabel.Set(Value); }
};
static_assert(sizeof(TLogVekraA) == 67);
static_assert(offsetof(TLogVekraA, LogNumber) == 65);

// One key of a Vekra panel.
struct TVekraKeyRec {
  std::array<std::uint8_t, 6> Key{};  // key code
  std::uint32_t SMask = 0;  // sector mask
  std::uint8_t XONum = 0;  // key-holder number
  std::uint8_t KeyType = 0;  // key type
  std::uint8_t Number = 0;  // number
};
static_assert(sizeof(TVekraKeyRec) == 13);
static_assert(offsetof(TVekraKeyRec, Key) == 0);
static_assert(offsetof(TVekraKeyRec, SMask) == 6);
static_assert(offsetof(TVekraKeyRec, XONum) == 10);
static_assert(offsetof(TVekraKeyRec, KeyType) == 11);
static_assert(offsetof(TVekraKeyRec, Number) == 12);

// The key holder of a Vekra key.
struct TVekraKeyAdd {
  TShortStr<200> fFIO{};  // full name

  void SetFIO(std::string_view Value) { fFIO.Set(Value); }
};
static_assert(sizeof(TVekraKeyAdd) == 201);

struct TKeyBuf {
  std::int32_t DataLen = 0;
  std::array<std::uint8_t, 256> Data{};
};
static_assert(sizeof(TKeyBuf) == 260);
static_assert(offsetof(TKeyBuf, Data) == 4);

// The variation of a Vekra panel.
struct TRecVariationVekra {
  std::uint8_t cntShl = 0;   // loops
  std::uint8_t cntRele = 0;  // relays
};
static_assert(sizeof(TRecVariationVekra) == 2);

// A communication-server entry.
struct TCSParamsRec {
  std::int32_t Num = 0;
  std::int32_t Port = 0;
  std::int32_t _type = 0;
  TShortStr<255> fIPAddress{};

  std::string GetIPAddress() const { return fIPAddress.Get(); }
  void SetIPAddress(std::string_view Value) { fIPAddress.Set(Value); }
};
static_assert(sizeof(TCSParamsRec) == 268);
static_assert(offsetof(TCSParamsRec, fIPAddress) == 12);

// An address to send to.
struct TToSend {
  std::int32_t IP = 0;
  std::uint16_t port = 0;
};
static_assert(sizeof(TToSend) == 6);

struct TGSMDeviceInfo {
  std::int32_t DeviceId = 0;
  std::uint64_t PultLink = 0;
};
static_assert(sizeof(TGSMDeviceInfo) == 12);

// A bus master.
struct TBusMasterParams {
  std::int32_t id = 0;
  std::int32_t port = 0;
  std::int32_t baud = 0;
  std::int32_t timeout = 0;
  TShortStr<255> name{};
};
static_assert(sizeof(TBusMasterParams) == 272);
static_assert(offsetof(TBusMasterParams, name) == 16);

struct TBSParams {
  std::int32_t connectType = 0;
};

// Zones, loops and slave modules of a device type.
struct TOPTypeParamsRec {
  std::int32_t ZONENUM = 0;
  std::int32_t shleifsNum = 0;
  std::int32_t SlaveNum = 0;
};

struct TUTTypeParamsRec {
  std::int32_t maxOpCnt = 0;
};

// A device of the child type and subtype may hang under a device of the type and subtype,
// at most MaxDevCount of them.
struct TDeviceConnectivityListRec {
  std::int32_t TypeId = 0;
  std::int32_t SubtypeId = 0;
  std::int32_t ChildTypeId = 0;
  std::int32_t ChildSubtypeId = 0;
  std::int16_t MaxDevCount = 0;
};
static_assert(sizeof(TDeviceConnectivityListRec) == 18);
static_assert(offsetof(TDeviceConnectivityListRec, MaxDevCount) == 16);

struct TCmdMsgDescription {
  std::int32_t CODE = 0;
  std::int32_t mask = 0;
  std::int32_t length = 0;
  std::int32_t DataOffset = 0;
};
static_assert(sizeof(TCmdMsgDescription) == 16);

// One entry of the section directory of a packed data packet (the dictionary packet of the
// duty-officer workstation).
struct TDataPacketDirRec {
  TShortStr<15> fSectionName{};  // section name
  std::uint64_t SectionOffset = 0;  // offset of the section in the packet
  std::uint64_t SectionRawSize = 0;  // size of the section before compression
  std::uint64_t SectionZippedSize = 0;  // size of the compressed section
  std::uint64_t DataVersion = 0;  // data version

  std::string GetSectionName() const { return fSectionName.Get(); }
  void SetSectionName(std::string_view Value) { fSectionName.Set(Value); }
};
static_assert(sizeof(TDataPacketDirRec) == 48);
static_assert(offsetof(TDataPacketDirRec, fSectionName) == 0);
static_assert(offsetof(TDataPacketDirRec, SectionOffset) == 16);
static_assert(offsetof(TDataPacketDirRec, SectionRawSize) == 24);
static_assert(offsetof(TDataPacketDirRec, SectionZippedSize) == 32);
static_assert(offsetof(TDataPacketDirRec, DataVersion) == 40);

// Small in-memory lists of the configuration.
struct TZonesTableRec {
  std::int32_t id = 0;
  std::int32_t id_OP = 0;
  std::int32_t id_shleif = 0;
  std::int32_t ID_CUST = 0;
};

struct TLocalObjectsRec {
  std::int32_t id = 0;
  std::int32_t ParId = 0;
  std::int32_t Number = 0;
  std::int32_t CardId = 0;
  std::int32_t ZONEID = 0;
  std::int16_t NCNType = 0;
  std::int16_t NCN = 0;
  std::int16_t IsActive = 0;
  TShortStr<64> faLabel{};
};

struct TPlanCardRec {
  std::int32_t ID_CUST = 0;
  std::int32_t ID_PLAN = 0;
  std::int32_t PLANLEVEL = 0;
  std::int32_t TAG = 0;
};

struct TObjProgInfo {
  std::int32_t id_Prog = 0;
};

struct TConfigChangeInfoRec {
  std::int32_t id = 0;
  std::int32_t ObjType = 0;
};

struct TObjectChangedInfoRec {
  std::int32_t id = 0;
  std::int16_t RefCount = 0;
  std::int16_t Flag = 0;
};

struct TSerialNumberListRec {
  std::int32_t CardId = 0;
  std::int32_t SerNum = 0;
};

struct TFailedDeviceRec {
  std::int32_t DeviceId = 0;
  void* GadgetForm = nullptr;
};

struct Tts {
  std::int32_t type_ = 0;
  std::int16_t subtype_ = 0;
};

// An SQL parameter.
struct TSQLParamInfo {
  TShortStr<23> fparName{};
  std::string* parValue = nullptr;
};
static_assert(offsetof(TSQLParamInfo, parValue) == 24);

#pragma pack(pop)

// One number range of the object cache's range table, as its look-ups copy it out.
struct TRangeTableRec {
  std::int32_t id = 0;
  std::int32_t RootObjId = 0;
  std::int32_t ParentRangeId = 0;
  std::int32_t PrimaryRootId = 0;
  std::int32_t StartNumber = 0;
  std::int32_t width = 0;
  std::int16_t CardsPerBranch = 0;
  std::string RangeLabel;
};

// The state of a turnstile or barrier: idle, or a pass to the left or right requested or
// awaited.
enum TBarrierState : std::uint8_t { bsIdle, bsLeftReq, bsRightReq, bsWaitingLeft, bsWaitingRight };

enum THWDevices : std::uint8_t { hwdBarrier };

// The version of a server program (aligned).
struct TServerVersion {
  std::int64_t SoftType = 0;  // kind of program
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint8_t revision = 0;
  std::uint8_t build = 0;
  TStamp stamp{};
};

// A parameter of a Zorvi device for display and for XML.
struct TNewZorviParamRec {
  std::string sForDisp;
  std::string sForXML;
};

// A file operation with a Zorvi device in progress (aligned).
struct TZorviFileOperation {
  std::int32_t uid = 0;
  std::uint64_t Link = 0;  // client link handle
  std::uint8_t version = 0;
  std::uint8_t appType = 0;
  std::string fn;  // file name
};

// A serial channel (aligned).
struct TChannelDescr {
  std::int32_t IdDevice = 0;
  std::int32_t status = 0;
  std::int32_t ChannelNo = 0;
  bool UseThisPort = false;
  std::int32_t ComNum = 0;
  std::int32_t baud = 0;
  std::int32_t Parity = 0;
  std::int32_t DATABITS = 0;
  std::int32_t STOPBITS = 0;
  bool DTR = false;
  bool RTS = false;
  bool SoftwareRcv = false;
  bool SoftwareTr = false;
  std::int32_t XonChar = 0;
  std::int32_t XoffChar = 0;
  std::int32_t DataType = 0;
  std::int64_t RecieveMsgsLL = 0;  // received and bad messages
  std::int64_t BadMsgsLL = 0;
  std::int64_t RecieveMsgsTK = 0;
  std::int64_t BadMsgsTK = 0;
};

// A hardware device of the server (aligned).
struct THWDeviceRec {
  std::int32_t SerialNum = 0;
  std::int32_t LocalAddress = 0;
  THWDevices DevType = hwdBarrier;
  TShortStr<255> name{};
  void* DevInfo = nullptr;
  void* GadgetForm = nullptr;
};

// The state of a barrier with two readers (aligned).
struct TBarrierParams {
  std::int32_t Direction = 0;
  TBarrierState state = bsIdle;
  std::int32_t LRCardId = 0;
  std::int32_t RRCardId = 0;
  TShortStr<16> fReaderLeft{};
  TShortStr<16> fReaderRight{};
  std::int32_t LeftPassCount = 0;
  std::int32_t RightPassCount = 0;
  TDateTime readerLeftLastTamper = 0;
  TDateTime readerRightLastTamper = 0;
  std::int32_t ReaderRightSession = 0;
  std::int32_t ReaderLeftSession = 0;
  std::int32_t ErrorCodeLeft = 0;
  std::int32_t ErrorCodeRight = 0;
  std::int32_t ErrCode = 0;
  TDateTime timeout1 = 0;
  TDateTime timeout2 = 0;
  TDateTime timeout3 = 0;
  TDateTime timeout4 = 0;
  bool IsOnline = false;
  TDateTime CurStateFrom = 0;
  bool TrimLeadingOs = false;
};

// (aligned)
struct TOPParams {
  std::int32_t status = 0;
  bool IsOnline = false;
  TDateTime CurStateFrom = 0;
};

// A queued command of the system (aligned).
struct TQardoCommand {
  std::int32_t id = 0;
  TDateTime dt = 0;
  TDateTime LastModification = 0;
  std::int32_t CmdCode = 0;
  std::int32_t Rec_type = 0;
  std::int32_t ParentId = 0;
  std::int32_t SourceId = 0;
  std::string Dchars;
  std::int32_t Dlen = 0;
  bool processed = false;
  std::int32_t modeflag = 0;
  std::int32_t modecount = 0;
  std::int64_t TimerTiks = 0;
  bool DelAfterExec = false;
};

// A parameter value with its title.
struct TParamValueInfo {
  std::string value;
  std::string title;
  std::string comment;
};

// What the device library delivers and what packets carry is copied as it stands.
template <>
inline constexpr bool kPlainBytesRecord<addr_t> = true;
template <>
inline constexpr bool kPlainBytesRecord<TStamp> = true;
template <>
inline constexpr bool kPlainBytesRecord<TRavixMsgRec> = true;
template <>
inline constexpr bool kPlainBytesRecord<TDataPacketDirRec> = true;

}  // namespace qardoa::krn
