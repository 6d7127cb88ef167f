#include "kernel/trackers/obj_params_cache.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "kernel/globals/pending_calls.h"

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

// pending: tracker messages
std::int64_t Get_ParamValue(std::int32_t ObjId, std::int32_t ParType) {
  std::lock_guard lock(ObjParamsAnswers().Lock);
  const auto found = ObjParamsAnswers().ByObject.find(ObjId);
  if (found == ObjParamsAnswers().ByObject.end()) return -1;
  for (const TKrnObjParamsRec& rec : found->second)
    if (rec.Par_TYPE == ParType) return rec.Par_VALUE;
  return -1;
}

// pending: tracker messages
void UpdObjParam(std::int32_t ObjId, std::int32_t ParType, std::int64_t Value, double ChangeDT) {
  NotePendingCall("UpdObjParam", {ObjId, ParType, Value});
  std::lock_guard lock(ObjParamsAnswers().Lock);
  std::vector<TKrnObjParamsRec>& params = ObjParamsAnswers().ByObject[ObjId];
  for (TKrnObjParamsRec& rec : params)
    if (rec.Par_TYPE == ParType) {
      rec.Par_VALUE = Value;
      rec.LastChange_DT = ChangeDT;
      return;
    }
  TKrnObjParamsRec rec;
  rec.ID_OBJECT = ObjId;
  rec.Par_TYPE = ParType;
  rec.Par_VALUE = Value;
  rec.LastChange_DT = ChangeDT;
  params.push_back(rec);
}

// pending: tracker messages
void i_SendClientsParamsList(std::int32_t ObjId, std::uint64_t Link, std::int32_t Mode) {
  NotePendingCall("i_SendClientsParamsList", {ObjId, static_cast<std::int64_t>(Link), Mode});
}

}  // namespace qardoa::krn
