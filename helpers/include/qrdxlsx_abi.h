/* The exports of the failures-report library "qrdxlsx.so", which the kernel's failures-list
 * task loads by name at run time.
 *
 * Texts are NUL-terminated UTF-16; a null text counts as empty. Texts the caller passes
 * stay the caller's; the library copies what it keeps. Each callback object is a record of
 * a context, an add-reference and a release routine (either may be null when the object is
 * not counted) and its one operation; the library takes its own reference for the length
 * of the export and calls the operation on the calling thread only, never after the export
 * returns. A text that the failure consumer hands out is allocated with malloc and becomes
 * the library's, which frees it. The export is safe on many threads at once; each call
 * writes its own file. */
#ifndef QARDOA_HELPERS_QRDXLSX_ABI_H
#define QARDOA_HELPERS_QRDXLSX_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
typedef char16_t qrdxlsx_char;
#else
#include <stdbool.h>
#include <uchar.h>
typedef char16_t qrdxlsx_char;
#endif

/* The file name the kernel loads. */
#define QRDXLSX_LIBRARY_NAME "qrdxlsx.so"
/* 1.0.0.1: major, minor, release and build from the most significant byte down. */
#define QRDXLSX_VERSION 0x01000001u

/* TExportResult: the result of an export. */
typedef uint8_t TExportResult;
enum {
  erNone = 0,                  /* the save failed in an unexpected way */
  erSuccess = 1,               /* the file is in the export folder with the workbook's size */
  erProcessFailed = 2,         /* not produced by the library */
  erProcessError = 3,          /* building the workbook failed */
  erFileCreateFailed = 4,      /* the workbook could not be placed or confirmed */
  erDirectoryAccessFailed = 5, /* the export folder does not exist */
  errLibLoadFailed = 6,        /* the caller's own: the library could not be loaded or bound */
  errLibVerOlder = 7           /* the caller's own: the library is too old */
};

/* TExportLogLevel: the progress threshold. */
typedef uint8_t TExportLogLevel;
enum { ellOff = 0, ellOn = 1, ellOnDebug = 2 };

/* Hands out the next failure: true with the device number, failure date, object name and
 * address set (each a malloc'd text or null for empty), false when the list is exhausted. */
typedef struct TExportConsumerFailure {
  void* Context;
  void (*AddRef)(void* Context);
  void (*Release)(void* Context);
  bool (*Next)(void* Context, qrdxlsx_char** aDevice, qrdxlsx_char** aDate,
               qrdxlsx_char** aObject, qrdxlsx_char** aAddress);
} TExportConsumerFailure;

/* Receives one progress message of the save. */
typedef struct TExportLogInfo {
  void* Context;
  void (*AddRef)(void* Context);
  void (*Release)(void* Context);
  void (*Log)(void* Context, const qrdxlsx_char* aCategory, const qrdxlsx_char* aMessage,
              TExportLogLevel aLevel);
} TExportLogInfo;

/* Receives one caught failure: its message and the place where it was caught. */
typedef struct TExportLogErr {
  void* Context;
  void (*AddRef)(void* Context);
  void (*Release)(void* Context);
  void (*Log)(void* Context, const qrdxlsx_char* aMessage, const qrdxlsx_char* aPlace);
} TExportLogErr;

/* Writes the failures of one region as a workbook aExpFileName into aFileDir. aLogin and
 * aPassword are kept for the export folder's share and never logged. aTempFolder ends with
 * a path separator. aProcLogInfo and aProcLogErr may be null; aConsumer must be set. */
typedef TExportResult (*qrdxlsx_ExportFailuresMode1)(
    const qrdxlsx_char* aLabel, int32_t aCount, const qrdxlsx_char* aExpFileName,
    const TExportConsumerFailure* aConsumer, const qrdxlsx_char* aFileDir,
    const qrdxlsx_char* aLogin, const qrdxlsx_char* aPassword, const qrdxlsx_char* aTempFolder,
    TExportLogLevel aLogLevel, const TExportLogInfo* aProcLogInfo,
    const TExportLogErr* aProcLogErr);
typedef uint32_t (*qrdxlsx_GetDLLVersion)(void);
/* The build time stamp's digits, "[", the tool-chain version, "]" and the platform name;
 * ASCII, owned by the library and valid while it is loaded. */
typedef const char* (*qrdxlsx_GetBuildInfo)(void);

#ifdef __cplusplus
}
#endif

#endif
