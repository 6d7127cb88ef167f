// The SMS notification thread's intake, as producers include it.
#pragma once

#include "kernel/alarms/sms_notify_thread.h"
