// Which cards a history request covers.
#pragma once

#include <cstdint>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// The card ids whose events make up the history of Cust_Id / Obj_Id, with ObjIdList the
// parallel object ids and filter_EvClass the class mask of object events (0: objects play
// no part).
// pending: vehicles, maps and miscellaneous database operations
std::vector<std::int32_t> getCustsByHistory(TDM_44& DM, std::int32_t Cust_Id, std::int32_t Obj_Id,
                                            std::int32_t HistReqFormat,
                                            std::vector<std::int32_t>& ObjIdList,
                                            std::int32_t& filter_EvClass, std::int32_t AppType,
                                            std::int32_t UserId);

}  // namespace qardoa::krn
