#pragma once

#include <cstdint>

// Host requests on their way to devices and the command thread that sends them.
namespace qardoa::devcore::netnode {

struct netnode_device;

// Completes every udata request of the device with the code (host report 20).
void complete_udata_queue(netnode_device& device, int32_t code);

// The command thread: started by the plug-in's start-up, stopped by its shutdown.
void start_command_thread();
void stop_command_thread();

}  // namespace qardoa::devcore::netnode
