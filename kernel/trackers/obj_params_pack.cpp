#include "kernel/trackers/obj_params_pack.h"

#include <algorithm>
#include <cstring>

#include "framework/text/conversions.h"

namespace qardoa::krn {

namespace {

template <class T>
void Put(TKrnObjParamsDBBytes& Out, std::size_t Offset, T Value) {
  std::memcpy(Out.data() + Offset, &Value, sizeof(T));
}

}  // namespace

TKrnObjParamsDBBytes ObjParamsDBRecToBytes(const TKrnObjParamsDBRec& Rec) {
  TKrnObjParamsDBBytes out{};
  Put(out, 0, Rec.ID_EVENT);
  Put(out, 8, Rec.ID_OBJECT);
  Put(out, 12, Rec.EVENT_DT);
  Put(out, 20, Rec.LastChange_DT);
  Put(out, 28, Rec.Owner);
  Put(out, 32, Rec.Par_TYPE);
  Put(out, 34, Rec.Par_VALUE);
  const std::int32_t length = StrToBufCodepage(out.data() + 43, 20, Rec.PUID);
  out[42] = static_cast<std::uint8_t>(length);
  Put(out, 63, Rec.ID_UPDATE);
  return out;
}

// pending: tracker messages — the stored records one after the other
std::int32_t i_CompressObjParams(std::span<const TKrnObjParamsDBRec> Records, std::span<std::uint8_t> Buffer) {
  if (Records.size() * kKrnObjParamsDBRecSize > Buffer.size()) return -1;
  std::size_t at = 0;
  for (const TKrnObjParamsDBRec& rec : Records) {
    const TKrnObjParamsDBBytes bytes = ObjParamsDBRecToBytes(rec);
    std::copy(bytes.begin(), bytes.end(), Buffer.begin() + static_cast<std::ptrdiff_t>(at));
    at += bytes.size();
  }
  return static_cast<std::int32_t>(at);
}

}  // namespace qardoa::krn
