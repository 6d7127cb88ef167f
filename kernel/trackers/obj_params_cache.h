// The cached parameter values of the objects (positions, states, counters) that trackers
// and on-board kits report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

// pending: tracker messages
// One parameter value of an object, as clients receive it: 57 packed bytes.
struct TKrnObjParamsRec {
  std::int32_t ID_OBJECT = 0;
  double LastChange_DT = 0;
  std::int32_t Owner = 0;
  std::int32_t Par_TYPE = 0;
  std::int64_t Par_VALUE = 0;
  std::string fPUID;  // at most 20 characters
  // The 57 bytes; ExtInfo, which means nothing to a client, stays zero.
  void WriteTo(std::vector<std::uint8_t>& Out) const;
};
inline constexpr std::size_t kKrnObjParamsRecSize = 57;

// pending: tracker messages
// The cached parameters of an object; none until the cache exists. A test may set what an
// object answers.
std::vector<TKrnObjParamsRec> Get_AllParamsById_Object(std::int32_t ObjId);
void SetObjectParamsAnswer(std::int32_t ObjId, std::vector<TKrnObjParamsRec> Params);

// pending: tracker messages
// The cached value of one parameter of an object; -1 when absent.
std::int64_t Get_ParamValue(std::int32_t ObjId, std::int32_t ParType);
// Stores the value with its change time (noted as a call as well).
void UpdObjParam(std::int32_t ObjId, std::int32_t ParType, std::int64_t Value, double ChangeDT);
// Sends the object's cached parameters to the workstations (Link 0: to all of them).
void i_SendClientsParamsList(std::int32_t ObjId, std::uint64_t Link, std::int32_t Mode);

}  // namespace qardoa::krn
