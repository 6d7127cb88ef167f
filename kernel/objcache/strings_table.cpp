#include "kernel/objcache/strings_table.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "framework/text/code_page.h"
#include "kernel/globals/dated_logs.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/le_stream.h"

namespace qardoa::krn {

TObjStrings::TObjStrings() {
  fStrings.reserve(kStringsInitialCapacity);
  fStringsCapacity = kStringsInitialCapacity;
}

std::size_t TObjStrings::LowerBound(std::int32_t ID, std::int32_t TYPE_) const {
  const auto at = std::lower_bound(fStrings.begin(), fStrings.end(), std::pair{ID, TYPE_},
                                   [](const TStringDataRec& R, const std::pair<std::int32_t, std::int32_t>& Key) {
                                     return std::pair{R.ID, R.TYPE_} < Key;
                                   });
  return static_cast<std::size_t>(at - fStrings.begin());
}

bool TObjStrings::Found(std::size_t At, std::int32_t ID, std::int32_t TYPE_) const {
  return At < fStrings.size() && fStrings[At].ID == ID && fStrings[At].TYPE_ == TYPE_;
}

bool TObjStrings::i_AddStringInfo(std::int32_t ID, std::int32_t TYPE_, std::string&& Text) {
  try {
    const SyncWriteGuard guard(fStringsSynchro);
    if (fStringsCount >= fStringsCapacity - 1) {
      fStringsCapacity += kStringsGrowStep;
      fStrings.reserve(static_cast<std::size_t>(fStringsCapacity));
    }
    const std::size_t at = LowerBound(ID, TYPE_);
    if (Found(at, ID, TYPE_)) {
      fStrings[at].DATA = std::move(Text);
      return true;
    }
    fStrings.insert(fStrings.begin() + static_cast<std::ptrdiff_t>(at), TStringDataRec{ID, TYPE_, std::move(Text)});
    fStringsCount = static_cast<std::int32_t>(fStrings.size());
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.strings_i_AddStringInfo", e.what());
    return false;
  }
}

bool TObjStrings::Strings_AddString(std::int32_t ID, std::int32_t TYPE_, const std::string& DATA) {
  // The copy is made before the lock is taken.
  std::string text = DATA;
  LogTMRSWSWriting("fStringsSynchro", 1, 0);
  const bool stored = i_AddStringInfo(ID, TYPE_, std::move(text));
  LogTMRSWSWriting("fStringsSynchro", 1, 1);
  return stored;
}

bool TObjStrings::i_DeleteStringInfo(std::int32_t ID, std::int32_t TYPE_) {
  try {
    const SyncWriteGuard guard(fStringsSynchro);
    const std::size_t at = LowerBound(ID, TYPE_);
    if (!Found(at, ID, TYPE_)) return false;
    fStrings.erase(fStrings.begin() + static_cast<std::ptrdiff_t>(at));
    fStringsCount = static_cast<std::int32_t>(fStrings.size());
    return true;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.strings_i_DeleteStringInfo", e.what());
    return false;
  }
}

bool TObjStrings::Strings_DeleteStringInfo(std::int32_t ID, std::int32_t TYPE_) {
  try {
    LogTMRSWSWriting("fStringsSynchro", 2, 0);
    const bool removed = i_DeleteStringInfo(ID, TYPE_);
    LogTMRSWSWriting("fStringsSynchro", 2, 1);
    return removed;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Strings_DeleteStringInfo", e.what());
    return false;
  }
}

void TObjStrings::Strings_ClearTable() {
  try {
    const SyncWriteGuard guard(fStringsSynchro);
    fStrings.clear();
    fStringsCount = 0;
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Strings_ClearTable", e.what());
  }
}

std::string TObjStrings::Strings_GetStringByID(std::int32_t ID, std::int32_t Type_) {
  try {
    const SyncReadGuard guard(fStringsSynchro);
    const std::size_t at = LowerBound(ID, Type_);
    return Found(at, ID, Type_) ? fStrings[at].DATA : std::string();
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Strings_GetStringByID", e.what());
    return {};
  }
}

std::string TObjStrings::Strings_GetStringXMLParamByID(std::int32_t ID, const std::string& NodeName,
                                                       std::int32_t _Type) {
  const std::string text = Strings_GetStringByID(ID, _Type);
  return text.empty() ? std::string() : GetValueFromXML(text, NodeName);
}

void TObjStrings::Strings_Save2MS(std::vector<std::uint8_t>& ms) {
  try {
    const SyncReadGuard guard(fStringsSynchro);
    for (const TStringDataRec& r : fStrings) {
      const std::string bytes = EncodeText(r.DATA, KernelCodePage());
      AppendLe32(ms, r.ID);
      AppendLe32(ms, r.TYPE_);
      AppendLe32(ms, static_cast<std::int32_t>(bytes.size()));
      ms.insert(ms.end(), bytes.begin(), bytes.end());
    }
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Strings_Save2MS", e.what());
  }
}

std::int32_t TObjStrings::Strings_GetSize() {
  try {
    const SyncReadGuard guard(fStringsSynchro);
    std::int64_t size = std::int64_t{fStringsCapacity} * kStringsRecSize;
    for (const TStringDataRec& r : fStrings) size += static_cast<std::int64_t>(r.DATA.size());
    return static_cast<std::int32_t>(size);
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.Strings_GetSize", e.what());
    return 0;
  }
}

}  // namespace qardoa::krn
