// The start of the web-service devices on a given data module.
// pending: device library binding and hardware start-up
#pragma once

namespace qardoa::krn {

class TDM_44;

// Starts the web-service devices of the configuration with DM's connection.
void InitWebServiceDevices(TDM_44* DM);

}  // namespace qardoa::krn
