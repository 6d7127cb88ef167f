#pragma once

// The 500 ms supervision timer of devices, servers and requests.
namespace qardoa::devcore::netnode {

void create_supervision_timer();
void delete_supervision_timer();
// Starts the wait after which devices not heard since start-up are reported.
void arm_availability_timer();

}  // namespace qardoa::devcore::netnode
