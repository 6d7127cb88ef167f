#include "kernel/objcache/ext_properties.h"

#include <exception>
#include <stdexcept>

#include "framework/base/format.h"
#include "framework/text/conversions.h"
#include "framework/text/utf8_chars.h"
#include "kernel/globals/kernel_log_calls.h"
#include "kernel/globals/plain_text.h"
#include "kernel/globals/text_sql_xml.h"
#include "kernel/globals/xml_values.h"
#include "kernel/objcache/ravix_autoload_task.h"
#include "kernel/types/code_predicates.h"

namespace qardoa::krn {

namespace {

const char* BoolText(bool Value) { return Value ? "True" : "False"; }

std::string AddPlace(const char* Routine, std::int32_t ObjId, const std::string& PropEx) {
  return Format("TkrnObjCh.%s(DevId=%d, PropEx=%s)", Routine, ObjId, XmlTextForLog(PropEx).c_str());
}

}  // namespace

std::string PropLinkCheckText(const std::string& AProps, bool MaskKey) {
  const std::int32_t flags = StrToIntOrDefault(TrimBlanks(GetValueFromXML(AProps, "ISACTIVE")), 0);
  std::string text;
  for (const char* name : {"ID", "CARID", "TIMETOFAIL", "MAC", "ENCODEKEY_RESERV"}) {
    const std::string value(TrimBlanks(GetValueFromXML(AProps, name)));
    const bool secret = MaskKey && !value.empty() && std::string_view(name) == "ENCODEKEY_RESERV";
    text += secret ? std::string("***") : value;
    text += ";";
  }
  text += BoolText(KrnObjIsActive(flags));
  text += ";";
  text += BoolText(KrnObjIsActiveFlag3(flags));
  text += ";";
  return text;
}

std::uint32_t PropLinkChecksum(const std::string& CheckText) {
  std::uint32_t sum = 0;
  for (const char16_t unit : Utf8ToUtf16(CheckText)) sum = static_cast<std::uint32_t>(unit) ^ ((sum << 5) | (sum >> 27));
  return sum;
}

TObjPropsExt::TObjPropsExt() = default;

void TObjPropsExt::_propex_Add(std::int32_t ObjId, const std::string& aPropEx) {
  const SyncWriteGuard guard(fSync);
  if (!fObjPropsExcerpts.emplace(ObjId, aPropEx).second) throw std::runtime_error("the object has a text already");
}

bool TObjPropsExt::propex_Add(std::int32_t ObjId, const std::string& aPropEx) {
  try {
    _propex_Add(ObjId, aPropEx);
    return true;
  } catch (const std::exception& e) {
    KrnLogError(AddPlace("propex_Add", ObjId, aPropEx), e.what());
    return false;
  }
}

void TObjPropsExt::_propex_Update(std::int32_t ObjId, const std::string& aPropEx) {
  const SyncWriteGuard guard(fSync);
  fObjPropsExcerpts[ObjId] = aPropEx;
}

bool TObjPropsExt::propex_Update(std::int32_t ObjId, const std::string& aPropEx) {
  try {
    _propex_Update(ObjId, aPropEx);
    return true;
  } catch (const std::exception& e) {
    KrnLogError(AddPlace("propex_Update", ObjId, aPropEx), e.what());
    return false;
  }
}

bool TObjPropsExt::propex_PartUpdate(std::int32_t ObjId, const std::string& aPropEx) {
  if (aPropEx.empty()) return false;
  const std::string current = propex_Get(ObjId);
  return propex_Update(ObjId, current.empty() ? aPropEx : current);
}

std::string TObjPropsExt::_propex_Get(std::int32_t ObjId) {
  const SyncReadGuard guard(fSync);
  const auto found = fObjPropsExcerpts.find(ObjId);
  return found == fObjPropsExcerpts.end() ? std::string() : found->second;
}

std::string TObjPropsExt::propex_Get(std::int32_t ObjId) {
  try {
    return _propex_Get(ObjId);
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh.propex_Get(DevId=%d)", ObjId), e.what());
    return {};
  }
}

std::int64_t TObjPropsExt::propex_GetMAC(std::int32_t ObjId, bool RevertBytes) {
  const std::string mac = GetValueFromXML(propex_Get(ObjId), "MAC");
  if (mac.empty()) return 0;
  // Two defaults tell a text that is no number from one that reads as it.
  const std::int64_t value = StrToInt64OrDefault("$" + mac, 0);
  if (value != StrToInt64OrDefault("$" + mac, 1)) return 0;
  if (!RevertBytes) return value;
  const auto bits = static_cast<std::uint64_t>(value);
  std::uint64_t reverted = 0;
  for (int i = 0; i < 6; ++i) reverted |= ((bits >> (8 * i)) & 0xFFu) << (8 * (5 - i));
  return static_cast<std::int64_t>(reverted);
}

void TObjPropsExt::_propex_Delete(std::int32_t ObjId) {
  const SyncWriteGuard guard(fSync);
  fObjPropsExcerpts.erase(ObjId);
}

bool TObjPropsExt::propex_Delete(std::int32_t ObjId) {
  try {
    _propex_Delete(ObjId);
    return true;
  } catch (const std::exception& e) {
    KrnLogError(Format("TkrnObjCh.propex_Delete(DevId=%d)", ObjId), e.what());
    return false;
  }
}

std::int32_t TObjPropsExt::propex_GetCount() {
  try {
    const SyncReadGuard guard(fSync);
    return static_cast<std::int32_t>(fObjPropsExcerpts.size());
  } catch (const std::exception& e) {
    KrnLogError("TkrnObjCh.propex_GetCount()", e.what());
    return 0;
  }
}

void TObjPropsExt::proplink_Set(std::int32_t ObjId, const std::string& AProps, const std::string& ALabel,
                                const std::string& AThrname, const std::string& ASender) {
  const std::uint32_t checksum = PropLinkChecksum(PropLinkCheckText(AProps, false));
  bool had = false;
  std::uint32_t previous = 0;
  fObjPropsLinkhash.Put(ObjId, checksum, [&](const std::uint32_t& Old) {
    had = true;
    previous = Old;
  });
  if (had && previous == checksum) return;
  if (fTask == nullptr) return;
  // The key stays out of the log; the checksum covers it all the same.
  fTask->PutDevice(ObjId, ALabel, AThrname,
                   ASender + "> kc.proplink_Set" +
                       Format("(checksum:%u<>%u, checkstr:%s)", checksum, previous,
                              PropLinkCheckText(AProps, true).c_str()));
}

void TObjPropsExt::proplink_Delete(std::int32_t ObjId, const std::string& ALabel, const std::string& AThrname,
                                   const std::string& ASender) {
  std::uint32_t previous = 0;
  if (!fObjPropsLinkhash.RemoveIn(ObjId, previous)) return;
  if (fTask != nullptr) fTask->PutDevice(ObjId, ALabel, AThrname, ASender + "> kc.proplink_Delete");
}

}  // namespace qardoa::krn
