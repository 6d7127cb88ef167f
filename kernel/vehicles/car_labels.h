// Car labels of the data module.
// pending: vehicles, maps and miscellaneous database operations
#pragma once

#include <cstdint>
#include <string>

namespace qardoa::krn {

class TDM_44;

// The car's label with its photo, model, colour and registration number; empty when the
// car is unknown.
std::string xGetCarLabel(TDM_44& DM, std::int32_t CarId, std::int32_t& Id_Photo, std::string& Model_Label,
                         std::string& Color_Label, std::string& State_Num);

}  // namespace qardoa::krn
