#pragma once

// The host's folders and folder creation.
extern "C" {
const char* get_conf_path(void);
const char* get_run_path(void);
const char* get_data_path(void);
const char* get_log_path(void);

// 0 when the folder exists afterwards, -1 on failure (created prefixes stay).
int create_path(const char* path);
// 0 when the path is a folder (links followed), -1 otherwise.
int directory_exists(const char* path);
}
