// The data module's operations on device rows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qardoa::krn {

class TDM_44;

// Applies a GPRS connection profile to the device; true when applied.
// pending: database operations: alarms, reactions and customers
bool xUpdateDeviceWithNewGPRSProfile(TDM_44& DM, std::int32_t DevId, std::int32_t ProfileId);

// Sets one element of the object's property document and writes the document back; false
// on failure. pending: Database operations: alarms, reactions and customers
bool xUpdateDeviceParam(TDM_44& DM, std::int32_t ObjId, const std::string& Name, const std::string& Value);

// Sends the object's changed parameters (name, value) to the clients: the database
// managers and, with sendCust, the card's workstations.
// pending: Database operations: alarms, reactions and customers
void xSendNodifyParamByObjId(TDM_44& DM, std::int32_t idObj,
                             const std::vector<std::pair<std::string, std::string>>& arrParam, bool sendDbManager,
                             bool sendCust);

}  // namespace qardoa::krn
