#include "kernel/vehicles/history_cards.h"

namespace qardoa::krn {

// pending: vehicles, maps and miscellaneous database operations
// The single card until the panel and tracker forms exist.
std::vector<std::int32_t> getCustsByHistory(TDM_44&, std::int32_t Cust_Id, std::int32_t Obj_Id,
                                            std::int32_t, std::vector<std::int32_t>& ObjIdList,
                                            std::int32_t& filter_EvClass, std::int32_t,
                                            std::int32_t) {
  ObjIdList.assign(1, Obj_Id);
  filter_EvClass = 0;
  return {Cust_Id};
}

}  // namespace qardoa::krn
