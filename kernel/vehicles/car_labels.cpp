#include "kernel/vehicles/car_labels.h"

#include "kernel/globals/pending_calls.h"

namespace qardoa::krn {

// pending: vehicles, maps and miscellaneous database operations
std::string xGetCarLabel(TDM_44&, std::int32_t CarId, std::int32_t& Id_Photo, std::string& Model_Label,
                         std::string& Color_Label, std::string& State_Num) {
  NotePendingCall("xGetCarLabel", {CarId});
  Id_Photo = 0;
  Model_Label.clear();
  Color_Label.clear();
  State_Num.clear();
  return PendingAnswer("xGetCarLabel").Text;
}

}  // namespace qardoa::krn
