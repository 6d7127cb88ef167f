// The records of the card cache's side tables: addresses of cards and other owners,
// contracts, customer groups and group members. Packed; texts are short strings in the
// kernel's code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "kernel/types/short_string.h"

namespace qardoa::krn {

#pragma pack(push, 1)

struct TKrnAdressTableRec {
  std::int32_t ID_ADDRESS = 0;
  std::int32_t ID_OWNER = 0;  // a card id when the owner type is 1
  std::int32_t OWNER_TYPE = 0;  // 1: customer card
  std::int32_t ADDRESS_TYPE = 0;  // 5: the object address of a card
  std::int32_t ID_STREET = 0;  // object id of the street
  std::int32_t ID_SETTL = 0;  // object id of the settlement; -1: none
  TShortStr<10> fHOUSE_NUM{};
  TShortStr<10> fBUILDING{};
  TShortStr<10> fKORPUS{};  // block
  TShortStr<10> fBLOK_SECTION{};
  TShortStr<10> fFLAT_NUM{};
  std::int64_t GAR_ID = 0;  // state address register id
  TShortStr<36> fFIAS_ID{};  // federal address register id

  std::string GetHOUSE_NUM() const { return fHOUSE_NUM.Get(); }
  void SetHOUSE_NUM(std::string_view Value) { fHOUSE_NUM.Set(Value); }
  std::string GetBUILDING() const { return fBUILDING.Get(); }
  void SetBUILDING(std::string_view Value) { fBUILDING.Set(Value); }
  std::string GetKORPUS() const { return fKORPUS.Get(); }
  void SetKORPUS(std::string_view Value) { fKORPUS.Set(Value); }
  std::string GetBLOK_SECTION() const { return fBLOK_SECTION.Get(); }
  void SetBLOK_SECTION(std::string_view Value) { fBLOK_SECTION.Set(Value); }
  std::string GetFLAT_NUM() const { return fFLAT_NUM.Get(); }
  void SetFLAT_NUM(std::string_view Value) { fFLAT_NUM.Set(Value); }
  std::string GetFIAS_ID() const { return fFIAS_ID.Get(); }
  void SetFIAS_ID(std::string_view Value) { fFIAS_ID.Set(Value); }
};
static_assert(sizeof(TKrnAdressTableRec) == 124);
static_assert(offsetof(TKrnAdressTableRec, GAR_ID) == 79);

struct TKrnDogRec {
  std::int32_t ID_DOG = 0;
  std::int32_t DOGNUM = 0;  // the loads store -1
  TDateTime CUSTSTARTDATE = 0;  // signed
  TDateTime CUSTRESTARTDATE = 0;  // renewed
  TDateTime CUSTEXPIRATIONDATE = 0;
  std::int16_t CONTRACTISACTIVE = 0;  // non-zero: in force
  std::int16_t CONTRACTISPAUSED = 0;  // above 0: paused
  TDateTime PAUSESTARTDATE = 0;
  TDateTime PAUSEFINISHDATE = 0;  // 0: open-ended
  TShortStr<10> fCUSTLITDOGNUM{};  // letter prefix of the number
  TShortStr<32> fSTRDOGNUM{};  // the number as text

  std::string GetCUSTLITDOGNUM() const { return fCUSTLITDOGNUM.Get(); }
  void SetCUSTLITDOGNUM(std::string_view Value) { fCUSTLITDOGNUM.Set(Value); }
  std::string GetSTRDOGNUM() const { return fSTRDOGNUM.Get(); }
  void SetSTRDOGNUM(std::string_view Value) { fSTRDOGNUM.Set(Value); }
};
static_assert(sizeof(TKrnDogRec) == 96);
static_assert(offsetof(TKrnDogRec, fCUSTLITDOGNUM) == 52);

struct TKrnSoftCustGroupTableRec {
  std::int32_t ID_GROUP = 0;
  std::int32_t ID_BASECUST = 0;  // the group's base card
  TShortStr<100> fLABEL_{};

  std::string GetLABEL_() const { return fLABEL_.Get(); }
  void SetLABEL_(std::string_view Value) { fLABEL_.Set(Value); }
};
static_assert(sizeof(TKrnSoftCustGroupTableRec) == 109);

struct TKrnSoftCustGroupMemberTableRec {
  std::int32_t ID_CUST = 0;
  std::int32_t ID_GROUP = 0;
};
static_assert(sizeof(TKrnSoftCustGroupMemberTableRec) == 8);

#pragma pack(pop)

// Pointers into a side table: valid only until the next add or delete on that table.
using PKrnAdressTableRec = TKrnAdressTableRec*;
using PKrnDogRec = TKrnDogRec*;

}  // namespace qardoa::krn
