// Failed logins and bans recorded by the database turned into security events.
#pragma once

namespace qardoa::krn {

class TDM_44;

// pending: Vehicles, maps and miscellaneous database operations
void DoProcessSecurityThreats(TDM_44& DM);

}  // namespace qardoa::krn
