// The strings table of the object cache: texts keyed by an owning id and a kind (1 the
// property data of an object, 4 that of a label, 100 the last address of an object's
// position), sorted by (ID, TYPE_), each pair at most once, under its own lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/sync.h"

namespace qardoa::krn {

inline constexpr std::int32_t kStringsInitialCapacity = 2048;
inline constexpr std::int32_t kStringsGrowStep = 256;
// Bytes of one record of the table in the memory figures.
inline constexpr std::int32_t kStringsRecSize = 16;

class TObjStrings {
 public:
  TObjStrings();
  virtual ~TObjStrings() = default;
  TObjStrings(const TObjStrings&) = delete;
  TObjStrings& operator=(const TObjStrings&) = delete;

  // Stores DATA as the text of (ID, TYPE_), replacing an older one; true when stored.
  virtual bool Strings_AddString(std::int32_t ID, std::int32_t TYPE_, const std::string& DATA);
  // Removes the entry; true when there was one.
  virtual bool Strings_DeleteStringInfo(std::int32_t ID, std::int32_t TYPE_);
  // Frees every text; the capacity stays.
  virtual void Strings_ClearTable();
  // A copy of the text; empty when absent.
  virtual std::string Strings_GetStringByID(std::int32_t ID, std::int32_t Type_);
  // The text of the first element NodeName (any letter case) of the entry's text.
  std::string Strings_GetStringXMLParamByID(std::int32_t ID, const std::string& NodeName, std::int32_t _Type);
  // Every record in table order: ID, TYPE_, the byte length N of the text in the kernel
  // code page (little-endian s32 each), then those N bytes. No header.
  void Strings_Save2MS(std::vector<std::uint8_t>& ms);
  // Capacity × 16 plus the UTF-8 bytes of every text.
  std::int32_t Strings_GetSize();
  // The records in use and allocated (read without the lock, for the memory report).
  std::int32_t Strings_Count() const noexcept { return fStringsCount; }
  std::int32_t Strings_Capacity() const noexcept { return fStringsCapacity; }

 private:
  struct TStringDataRec {
    std::int32_t ID = 0;
    std::int32_t TYPE_ = 0;
    std::string DATA;
  };
  // Index of the record of (ID, TYPE_) or of the first one after it.
  std::size_t LowerBound(std::int32_t ID, std::int32_t TYPE_) const;
  bool Found(std::size_t At, std::int32_t ID, std::int32_t TYPE_) const;
  bool i_AddStringInfo(std::int32_t ID, std::int32_t TYPE_, std::string&& Text);
  bool i_DeleteStringInfo(std::int32_t ID, std::int32_t TYPE_);

  TSyncMREW fStringsSynchro{"fStringsSynchro"};
  std::vector<TStringDataRec> fStrings;
  std::int32_t fStringsCount = 0;
  std::int32_t fStringsCapacity = 0;
};

}  // namespace qardoa::krn
