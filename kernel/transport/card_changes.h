// Changes of customer cards (3), addresses (9), phones (12), contracts (13) and customer
// groups (21): the card cache and its side tables follow the database, workstations and
// web clients are told.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/custcache/cust_side_records.h"
#include "kernel/custcache/phones_cache.h"

namespace qardoa::krn {

struct TChangeMsg;

// The customer-group notice (code 1375), sent as it lies in memory:
//   0 kind, 4 ID_GROUP, 8 ID_BASECUST, 12 ID_CUST (32-bit LE each),
//   16 label: length byte + 100 bytes in the kernel's code page.
// Kinds: 1 group added, 2 deleted, 3 base card changed, 4 label changed, 5 card added to
// the group, 6 card removed; 0 nothing to send.
#pragma pack(push, 1)
struct TKrnSCGNotice {
  std::int32_t Kind = 0;
  std::int32_t ID_GROUP = 0;
  std::int32_t ID_BASECUST = 0;
  std::int32_t ID_CUST = 0;
  std::array<std::uint8_t, 101> Label{};

  void SetLabel(const std::string& Text);
};
#pragma pack(pop)
static_assert(sizeof(TKrnSCGNotice) == 117);
static_assert(offsetof(TKrnSCGNotice, Label) == 16);

// Fill the fields whose elements the item holds.
void loadAddressUpdFromXML(TKrnAdressTableRec& Address, const std::string& Item);
void loadPhoneUpdFromXML(TKrnPhoneRec& Phone, const std::string& Item);
void loadDogUpdFromXML(TKrnDogRec& Dog, const std::string& Item);

void ApplyCardChange(TChangeMsg& M);
void ApplyAddressChange(TChangeMsg& M);
void ApplyPhoneChange(TChangeMsg& M);
void ApplyContractChange(TChangeMsg& M);
void ApplyGroupChange(TChangeMsg& M);

}  // namespace qardoa::krn
