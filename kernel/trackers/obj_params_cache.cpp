#include "kernel/trackers/obj_params_cache.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace qardoa::krn {

namespace {

struct TObjParamsAnswers {
  std::mutex Lock;
  std::map<std::int32_t, std::vector<TKrnObjParamsRec>> ByObject;
};

TObjParamsAnswers& ObjParamsAnswers() {
  static TObjParamsAnswers answers;
  return answers;
}

}  // namespace

void TKrnObjParamsRec::WriteTo(std::vector<std::uint8_t>& Out) const {
  std::uint8_t rec[kKrnObjParamsRecSize] = {};
  std::memcpy(rec, &ID_OBJECT, 4);
  std::memcpy(rec + 4, &LastChange_DT, 8);
  std::memcpy(rec + 12, &Owner, 4);
  std::memcpy(rec + 16, &Par_TYPE, 4);
  std::memcpy(rec + 20, &Par_VALUE, 8);
  const std::size_t n = std::min<std::size_t>(fPUID.size(), 20);
  rec[28] = static_cast<std::uint8_t>(n);
  std::memcpy(rec + 29, fPUID.data(), n);
  Out.insert(Out.end(), rec, rec + kKrnObjParamsRecSize);
}

// pending: tracker messages
std::vector<TKrnObjParamsRec> Get_AllParamsById_Object(std::int32_t ObjId) {
  std::lock_guard lock(ObjParamsAnswers().Lock);
  const auto found = ObjParamsAnswers().ByObject.find(ObjId);
  return found == ObjParamsAnswers().ByObject.end() ? std::vector<TKrnObjParamsRec>{} : found->second;
}

void SetObjectParamsAnswer(std::int32_t ObjId, std::vector<TKrnObjParamsRec> Params) {
  std::lock_guard lock(ObjParamsAnswers().Lock);
  ObjParamsAnswers().ByObject[ObjId] = std::move(Params);
}

}  // namespace qardoa::krn
