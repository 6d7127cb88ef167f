// The strings table of the object cache: one text per owning object and string type.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace qardoa::krn {

class TObjStrings {
 public:
  virtual ~TObjStrings() = default;

  // Removes the entry; true when there was one.
  virtual bool Strings_DeleteStringInfo(std::int32_t ID, std::int32_t TYPE_);
  // Empties the table. pending: strings table
  virtual void Strings_ClearTable();
  // Stores DATA as the entry of (ID, TYPE_), replacing an older one; true when stored.
  // pending: strings table
  virtual bool Strings_AddString(std::int32_t ID, std::int32_t TYPE_, const std::string& DATA);
  // The entry's text; empty when absent. pending: strings table
  virtual std::string Strings_GetStringByID(std::int32_t ID, std::int32_t Type_);
  // Entries and memory for the memory report. pending: strings table
  std::int32_t Strings_Count();
  std::int32_t Strings_GetSize();

 private:
  std::mutex fStringsSynchro;
  std::map<std::pair<std::int32_t, std::int32_t>, std::string> fEntries;
};

}  // namespace qardoa::krn
