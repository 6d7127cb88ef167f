// The fire loop, alarm and loop messages (codes 55 to 62, 66, 76, 78, 80 and 81): fire-loop
// faults and sensor activations, fire-loop recovery and test arming, a trouble activation,
// code scanning at a keypad, an alarm followed by a disarming, the patrol loop's recovery
// and a disarm request with the key holder's number. Code 82 shares the loop state table
// (loop_state_messages.h). The handlers are in message_handlers.h.
#pragma once
