#pragma once

// Data that the host program defines and exports. libcore.so leaves these
// undefined, so a host that does not export all of them cannot load it.
extern "C" {
extern char conf_path[260];
extern char run_path[260];
extern char data_path[260];
extern char log_path[260];
extern char ravix_version[];
extern int verbose;
}
