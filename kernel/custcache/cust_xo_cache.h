// The bindings of customer cards to key holders (TkrnACustsXoCache), the list of cards the
// periodic checker tests for arming outside their schedule (TkrnCustGenAlarmTZCache), and
// the equipment types with their label routine. Each cache object is a front for one
// process-wide table; creating a second object keeps the table that exists.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kernel/types/person_records.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)
struct TKrnACustsXORec {
  std::int32_t ID_CUST = 0;
  std::int32_t Id_XO = 0;
  std::int64_t XO_Number = 0;
  std::int32_t Who_Is_XO = 0;
};
static_assert(sizeof(TKrnACustsXORec) == 20);
static_assert(offsetof(TKrnACustsXORec, XO_Number) == 8);

struct TKrnOpsTypeRec {
  std::int32_t SUBTYPE_ = 0;
  std::int32_t TYPE_ = 0;
  TShortStr<50> fTITLE{};
  TShortStr<50> fCOMMENT{};
  std::int16_t ZONECNT_ = 0;

  std::string GetTITLE() const { return fTITLE.Get(); }
  void SetTITLE(std::string_view Value) { fTITLE.Set(Value); }
  std::string GetCOMMENT() const { return fCOMMENT.Get(); }
  void SetCOMMENT(std::string_view Value) { fCOMMENT.Set(Value); }
};
static_assert(sizeof(TKrnOpsTypeRec) == 112);
static_assert(offsetof(TKrnOpsTypeRec, ZONECNT_) == 110);
#pragma pack(pop)

using TArrPers2 = std::vector<TPersPL2>;

inline constexpr std::int32_t kACustsXoGrowStep = 4096;
inline constexpr std::int32_t kACustsXoFirstCapacity = 32768;
inline constexpr std::int32_t kGenAlarmTZGrowStep = 2048;
inline constexpr std::int32_t kGenAlarmTZFirstCapacity = 16384;
inline constexpr std::int32_t kGenAlarmTZStartVol = 10000;

class TkrnACustsXoCache {
 public:
  explicit TkrnACustsXoCache(std::int32_t InitialCapacity);
  ~TkrnACustsXoCache();
  TkrnACustsXoCache(const TkrnACustsXoCache&) = delete;
  TkrnACustsXoCache& operator=(const TkrnACustsXoCache&) = delete;

  bool AddACustsXo(const TKrnACustsXORec& ACustXo);
  bool DelACustsXo(std::int32_t ID_CUST, std::int32_t Id_XO);
  std::int32_t Get_ByIdCustAndIdXo(std::int32_t ID_CUST, std::int32_t Id_XO);
  std::int32_t Get_IdXoByIdCustAndXoNum(std::int32_t ID_CUST, std::int64_t Xo_Num);
  TArrPers2 Get_XosByIdCust(std::int32_t ID_CUST);
  // The low 8 bits of the number: it goes into a one-byte field of a device buffer.
  std::int32_t Get_XoNumByCustIdXoId(std::int32_t ID_CUST, std::int32_t Id_XO);
  // A role of 0 or less leaves the stored role.
  bool Set_NewXoNumByIdCustAndIdXo(std::int32_t ID_CUST, std::int32_t Id_XO, std::int64_t Xo_Num,
                                   std::int32_t Who_Is_XO);
  std::string GetMemInfo(std::int64_t& TotalInUse);
  std::int32_t Count() const noexcept;
  std::int32_t Capacity();
};

class TkrnCustGenAlarmTZCache {
 public:
  explicit TkrnCustGenAlarmTZCache(std::int32_t InitialCapacity);
  ~TkrnCustGenAlarmTZCache();
  TkrnCustGenAlarmTZCache(const TkrnCustGenAlarmTZCache&) = delete;
  TkrnCustGenAlarmTZCache& operator=(const TkrnCustGenAlarmTZCache&) = delete;

  bool AddCustGenAlarmTZ(std::int32_t ID_CUST);
  bool DelCustGenAlarmTZ(std::int32_t ID_CUST);
  std::int32_t Get_ByIdCust(std::int32_t ID_CUST);
  // Copies the ids in ascending order to the start of the buffer, never more than it holds.
  std::int32_t Get_AllCust(std::span<std::int32_t> ListGenAlarmTZ);
  std::int32_t Count() const noexcept;
  std::int32_t Capacity();
};

// The one instances; null while absent, and callers then skip them.
extern std::atomic<TkrnACustsXoCache*> krnACustsXoCache;
extern std::atomic<TkrnCustGenAlarmTZCache*> krnCustGenAlarmTZCache;

void InitKrnACustsXOCache(std::int32_t InitialCapacity);
void DisposeKrnACustsXOCache();
void InitKrnCustGenAlarmTZCache(std::int32_t InitialCapacity);
void DisposeKrnCustGenAlarmTZCache();

// The equipment types in load order; written once at start, read without a lock.
using TOpsTypes = std::vector<TKrnOpsTypeRec>;
extern TOpsTypes krnOpsTypes;

// The title of the type's table entry (the last match wins) with its SIM and firmware
// texts, or the stored comment, in brackets; empty when the type is unknown.
std::string GetOpLabelFromOpsTypes(std::int32_t Type, std::int32_t SubType, std::string& infoEx,
                                   const std::string& infoSIM, const std::string& infoFW);

}  // namespace qardoa::krn
