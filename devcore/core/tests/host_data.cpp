// The data symbols a host program exports to libcore.so; the tests are its host.
extern "C" {
char conf_path[260];
char run_path[260];
char data_path[260];
char log_path[260];
char ravix_version[32] = "3.11-test";
int verbose = 0;
}
