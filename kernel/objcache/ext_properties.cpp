#include "kernel/objcache/ext_properties.h"

#include <utility>

namespace qardoa::krn {

// pending: extended properties, property links and Vekra sections
void TObjPropsExt::_propex_Delete(std::int32_t ObjId) {
  const std::lock_guard lock(fSync);
  fPropEx.erase(ObjId);
}

// pending: extended properties, property links and Vekra sections
void TObjPropsExt::proplink_Delete(std::int32_t, const std::string&, const std::string&, const std::string&) {}

bool TObjPropsExt::propex_Update(std::int32_t ObjId, const std::string& aPropEx) {
  const std::lock_guard lock(fSync);
  fPropEx[ObjId] = aPropEx;
  return true;
}

std::string TObjPropsExt::propex_Get(std::int32_t ObjId) {
  const std::lock_guard lock(fSync);
  const auto found = fPropEx.find(ObjId);
  return found == fPropEx.end() ? std::string() : found->second;
}

std::int32_t TObjPropsExt::propex_GetCount() {
  const std::lock_guard lock(fSync);
  return static_cast<std::int32_t>(fPropEx.size());
}

void TObjPropsExt::proplink_Set(std::int32_t ObjId, const std::string& AProps, const std::string& ALabel,
                                const std::string& AThrname, const std::string& ASender) {
  const std::lock_guard lock(fSync);
  // Only the latest calls are kept, so a long start-up load does not grow without end.
  if (fPropLinkCalls.size() >= 1024) fPropLinkCalls.erase(fPropLinkCalls.begin());
  fPropLinkCalls.push_back({ObjId, AProps, ALabel, AThrname, ASender});
}

std::vector<TPropLinkCall> TObjPropsExt::TakePropLinkCalls() {
  const std::lock_guard lock(fSync);
  return std::exchange(fPropLinkCalls, {});
}

}  // namespace qardoa::krn
