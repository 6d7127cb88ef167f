// The phones cache TkrnPhonesCache: every row of PHONES (phones of cards, owner type 1, and
// of key holders, owner type 2) in a table ordered by phone id that owns the records, and an
// owner index (owner, owner type, phone id) through which owner lookups reach them.
// Lock order: the table's fCs, then the index lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)
struct TKrnPhoneRec {
  std::int32_t ID_PHONE = 0;
  std::int32_t ID_OWNER = 0;
  std::int16_t OWNER_TYPE = 0;
  std::int16_t PHONE_TYPE = 0;
  TShortStr<50> fPhone{};
  TShortStr<250> fCOMMENT{};
  std::int32_t CODE = 0;
  std::uint8_t STATUS_NOTIFY = 0;

  std::string GetPhone() const { return fPhone.Get(); }
  void SetPhone(std::string_view Value) { fPhone.Set(Value); }
  std::string GetCOMMENT() const { return fCOMMENT.Get(); }
  void SetCOMMENT(std::string_view Value) { fCOMMENT.Set(Value); }
};
static_assert(sizeof(TKrnPhoneRec) == 319);
static_assert(offsetof(TKrnPhoneRec, fCOMMENT) == 63);
static_assert(offsetof(TKrnPhoneRec, CODE) == 314);
#pragma pack(pop)

using PKrnPhoneRec = TKrnPhoneRec*;
using TPhns = std::vector<TKrnPhoneRec>;

inline constexpr std::int16_t kSmsNotifyPhoneType = 10;
inline constexpr std::int32_t kPhonesTableGrowStep = 132768;
inline constexpr std::int32_t kPhonesIdxGrowStep = 4096;
inline constexpr std::int32_t kPhonesIdxFirstCapacity = 32768;

class TkrnPhonesCache {
 public:
  explicit TkrnPhonesCache(std::int32_t InitialCapacity);
  ~TkrnPhonesCache();
  TkrnPhonesCache(const TkrnPhonesCache&) = delete;
  TkrnPhonesCache& operator=(const TkrnPhonesCache&) = delete;

  // Stores a copy; a phone of the same id is replaced and its index entry with it.
  bool AddPhone(const TKrnPhoneRec& Phone);
  // The phone's owner, or -1 when the table had no such phone.
  std::int32_t DelPhone(std::int32_t ID_PHONE);
  bool UpdPhone(std::int32_t ID_PHONE, std::int16_t PHONE_TYPE, const std::string& Phone,
                const std::string& COMMENT);
  // A pointer into the cache, valid until its next change.
  PKrnPhoneRec Get_PhoneByID(std::int32_t ID_PHONE);
  PKrnPhoneRec Get_PhoneRec(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE, std::int16_t PHONE_TYPE);
  std::string Get_PhoneNumber(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE,
                              std::int16_t PHONE_TYPE, std::int16_t& PhoneType);
  std::string Get_FirstPhoneNumber(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE,
                                   std::int16_t& PhoneType);
  std::string Get_FirstPhoneNumberObject(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE,
                                         std::int16_t& PhoneType);
  TPhns Get_Phones(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE);
  TPhns Get_PhonesByType(std::int32_t ID_OWNER, std::int16_t OWNER_TYPE, std::int16_t PHONE_TYPE);
  std::string GetMemInfo(std::int64_t& TotalInUse);

  std::int32_t Count() const noexcept { return fRealCount.load(); }
  std::int32_t TableCapacity() const noexcept { return fKrnPhonesTableCount.load(); }
  static std::int32_t IndexCapacity();
  static std::int32_t IndexCount();

 private:
  std::int32_t FindInTable(std::int32_t ID_PHONE) const;

  std::mutex fCs;
  std::vector<std::unique_ptr<TKrnPhoneRec>> fPhonesTable;
  std::atomic<std::int32_t> fRealCount{0};
  std::atomic<std::int32_t> fKrnPhonesTableCount{0};
};

extern std::atomic<TkrnPhonesCache*> krnPhonesCache;

void InitKrnPhonesCache(std::int32_t CachePhonesStartVol);
void DisposeKrnPhonesCache();

}  // namespace qardoa::krn
