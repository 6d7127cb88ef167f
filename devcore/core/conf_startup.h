#pragma once

#include <cstdint>

#include "devcore/core/conf_record.h"

// Configuration start-up: dw.conf read, converted from devhub.cfg, or created
// from defaults.
extern "C" {
// 0 when a configuration is in place, -1 when not even the default file could
// be written (the defaults are in memory all the same).
int32_t init_conf(void);
// Logs how the configuration was obtained.
int32_t init_conf1(void);
}

namespace qardoa::devcore {

enum conf_status_code : int {
  conf_not_found = 0,
  conf_read_dwconf = 1,
  conf_read_legacy = 2,
  conf_converted = 3,
  conf_created = 5,
  conf_create_failed = 6,
};

int conf_status();
const char* conf_status_text(int status);
const conf_record& conf_current_record();

// Fills the mode-1 defaults, scans the installed configuration text into the
// record and writes it to path with the comment of the mode (1 or 2).
int conf_convert(int mode, const std::string& path);
// Mode-2 defaults with the log on; installs the text built from them.
void conf_from_defaults();

}  // namespace qardoa::devcore
