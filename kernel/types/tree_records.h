// Object-tree records: a node with an operator's rights on it, a number range as sent to a
// workstation, and two node carriers (the old form with its texts, and a node with an XML
// text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kernel/types/config_tree_node.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)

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
    struct {
      std::uint8_t useForSKD;
      std::uint8_t numReader;
    } skd;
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

#pragma pack(pop)

// A zeroed record of a range row: the device levels -1 until devices are found.
TRangeRecord MakeRangeRecord(std::int32_t Id, std::int32_t ParRange, std::int32_t RangeBase);

}  // namespace qardoa::krn
