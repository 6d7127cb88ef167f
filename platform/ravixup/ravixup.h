/* ravixup.so: the configuration files of a connection server and its restart, through the
   confio service of the server's runtime on the server's port of ravix.so; see README.md.
   Texts are zero-terminated; names are files of the runtime's configuration folder. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the file calls. */
enum {
  RAVIXUP_OK = 0,
  RAVIXUP_E_UNSUPPORTED = -1, /* the server offers no confio */
  RAVIXUP_E_ARGUMENT = -2,    /* unknown handle, or an unusable name or path */
  RAVIXUP_E_NO_LINK = -3,     /* the server's link is down */
  RAVIXUP_E_REFUSED = -4,     /* the server refused: no handle, a short write, the rename failed */
  RAVIXUP_E_MISSING = -5,     /* the server's file does not exist or is not a regular file */
  RAVIXUP_E_LOCAL = -6,       /* the local file cannot be read or written */
  RAVIXUP_E_CORRUPT = -7,     /* the copy is not whole: its size or MD5 digest differs */
  RAVIXUP_E_ANSWER = -8,      /* a malformed answer (CRC, code, tag or fields) */
  RAVIXUP_E_TOO_LARGE = -9,   /* the file is larger than the library carries */
  RAVIXUP_E_TIMEOUT = -10     /* an answer did not come in time after the service had answered */
};

/* Copies the server's file remote_name to local_path; the local file is written only when
   the copy is whole. */
int32_t get_remote_config_file(uint64_t handle, const char* remote_name, const char* local_path);
/* Stores local_path on the server as remote_name: the server's file is replaced whole or not
   at all. */
int32_t put_remote_config_file(uint64_t handle, const char* remote_name, const char* local_path);
/* Asks the server to restart: the result byte of its reply, sign-extended, or one of the
   results above when no reply came. */
int32_t reboot_remote_server(uint64_t handle);

#ifdef __cplusplus
}
#endif
