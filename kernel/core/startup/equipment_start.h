// The kernel start's equipment step: the device library's version again, every computer
// branch, the links to outside systems, then the TCP(UDP) connection servers.
#pragma once

namespace qardoa::krn {

class TCfg;
class TDM_44;

// False only when the device library's version check fails.
bool Initdevices2(const TCfg& Settings, TDM_44* DM);

}  // namespace qardoa::krn
