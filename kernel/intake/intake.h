// The entries of the device-message intake and card state machine that other subsystems
// call: the channel threads' queues, the card state machine, the state-update queue, the
// loop-state recount, the record-as-event writer, the command builders and the zone poll
// answer.
#pragma once

#include "kernel/intake/card_state_machine.h"
#include "kernel/intake/command_builders.h"
#include "kernel/intake/dev_message_handler.h"
#include "kernel/intake/device_channels.h"
#include "kernel/intake/device_message_services.h"
#include "kernel/intake/state_updates.h"
