// Dictionary documents of the data module that the duty-officer packet and the plan list
// take: the technical code list, the alarm pot list and a plan's image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// pending: Database operations: alarms, reactions and customers
std::string xGetXmlTecList(TDM_44& DM);
// pending: Database operations: alarms, reactions and customers
std::string xGetXmlPotsList(TDM_44& DM, std::int32_t Mode);
// The plan's image (PLANS.PLAN2D) into Image; false when the plan has none or the read
// failed.
// pending: Database operations: alarms, reactions and customers
bool xLoadPlanById(TDM_44& DM, std::int32_t Id, std::vector<std::uint8_t>& Image);

}  // namespace qardoa::krn
