// The data symbols that libcore.so takes from its host program; the targets are its host.
// Folders stay empty: nothing in the targets reads or writes the runtime's folders.
extern "C" {
char conf_path[260];
char run_path[260];
char data_path[260];
char log_path[260];
char ravix_version[32] = "3.11-fuzz";
int verbose = 0;
}
