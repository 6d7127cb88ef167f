/* The exports of the journal library "qrdaux.so", which the kernel loads by name at run time.
 *
 * ElogPrepare turns a device's event log (code page 866 lines separated by LF, oldest first)
 * into a sealed journal in UTF-8 and hands it out in a block from the C heap: `reserve`
 * bytes left free for the caller first (a negative `reserve` counts as 0), then the journal.
 * The block belongs to the caller until it gives it back through FreePtr, exactly once.
 * ElogPrepare answers 0 on success and -1 on failure; it answers -1 also for a null
 * `records`, `result` or `resultSize`, a null `header` with a positive `headerSize`, and a
 * record id above 7FFFFFFF, and leaves `result` and `resultSize` untouched then.
 * ElogValidate answers 1 when the journal is intact and 0 otherwise (also for a null `data`
 * with a positive size or a negative size); the kernel may read the answer as a one-byte
 * boolean. Every export may run on any number of threads at once. */
#ifndef QARDOA_HELPERS_QRDAUX_ABI_H
#define QARDOA_HELPERS_QRDAUX_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* The file name the kernel loads. */
#define QRDAUX_LIBRARY_NAME "qrdaux.so"
/* 1.0.0.1: major, minor, release and build from the most significant byte down. */
#define QRDAUX_VERSION 0x01000001

/* The exports, as the loader binds them by these names. Only types are declared here, so
 * that one source may include the interfaces of several libraries. */
typedef int32_t (*qrdaux_ElogPrepare)(int64_t time, const void* header, int32_t headerSize,
                                      const void* records, int32_t recordsSize, void** result,
                                      int32_t* resultSize, int32_t reserve);
typedef int32_t (*qrdaux_ElogValidate)(const void* data, int32_t size);
typedef void (*qrdaux_FreePtr)(void* ptr);
typedef int32_t (*qrdaux_GetDLLVersion)(void);

/* The library's objects for C code, one opaque handle each. Every handle and string an
 * entry returns is new and the caller's: handles go back through DisposeHandle, strings
 * (NUL-terminated UTF-8) through DisposeString. Handles and strings passed in stay the
 * caller's. A failing entry (a reader with no line left, a record id above 7FFFFFFF)
 * answers a null handle. */
typedef struct qrdaux_object* qrdaux_handle;
typedef struct qrdaux_type qrdaux_type;

/* The action of ElogData.forEachLine: called with each line's handle, which stays the
 * library's for the duration of the call. */
typedef void (*qrdaux_line_action)(void* context, qrdaux_handle line);

typedef struct qrdaux_symbols {
  /* Run-time services. */
  void (*DisposeHandle)(qrdaux_handle handle);
  void (*DisposeString)(const char* text);
  bool (*IsInstance)(qrdaux_handle handle, const qrdaux_type* type);
  qrdaux_handle (*BoxInt8)(int8_t value);
  int8_t (*UnboxInt8)(qrdaux_handle handle);
  qrdaux_handle (*BoxInt16)(int16_t value);
  int16_t (*UnboxInt16)(qrdaux_handle handle);
  qrdaux_handle (*BoxInt32)(int32_t value);
  int32_t (*UnboxInt32)(qrdaux_handle handle);
  qrdaux_handle (*BoxInt64)(int64_t value);
  int64_t (*UnboxInt64)(qrdaux_handle handle);
  qrdaux_handle (*BoxUInt8)(uint8_t value);
  uint8_t (*UnboxUInt8)(qrdaux_handle handle);
  qrdaux_handle (*BoxUInt16)(uint16_t value);
  uint16_t (*UnboxUInt16)(qrdaux_handle handle);
  qrdaux_handle (*BoxUInt32)(uint32_t value);
  uint32_t (*UnboxUInt32)(qrdaux_handle handle);
  qrdaux_handle (*BoxUInt64)(uint64_t value);
  uint64_t (*UnboxUInt64)(qrdaux_handle handle);
  qrdaux_handle (*BoxFloat)(float value);
  float (*UnboxFloat)(qrdaux_handle handle);
  qrdaux_handle (*BoxDouble)(double value);
  double (*UnboxDouble)(qrdaux_handle handle);
  qrdaux_handle (*BoxChar)(uint16_t value);
  uint16_t (*UnboxChar)(qrdaux_handle handle);
  qrdaux_handle (*BoxBoolean)(bool value);
  bool (*UnboxBoolean)(qrdaux_handle handle);
  /* Byte arrays, text lists and line actions, for the entries that take them. */
  qrdaux_handle (*ByteArrayCreate)(const void* data, int32_t size);
  int32_t (*ByteArraySize)(qrdaux_handle bytes);
  const void* (*ByteArrayData)(qrdaux_handle bytes);
  qrdaux_handle (*TextListCreate)(const char* const* texts, int32_t count);
  int32_t (*TextListSize)(qrdaux_handle list);
  const char* (*TextListAt)(qrdaux_handle list, int32_t index);
  qrdaux_handle (*LineActionCreate)(qrdaux_line_action action, void* context);

  struct {
    const qrdaux_type* (*Type)(void);
    qrdaux_handle (*Instance)(void);
    void* (*allocate)(qrdaux_handle heap, int64_t size);
    void (*copy)(qrdaux_handle heap, qrdaux_handle bytes, void* destination);
    void (*copyBytes)(qrdaux_handle heap, const void* source, void* destination, int64_t count);
    void (*release)(qrdaux_handle heap, void* block);
  } CHeap;
  struct {
    const qrdaux_type* (*Type)(void);
    qrdaux_handle (*Create)(int64_t millis);
    int64_t (*millis)(qrdaux_handle time);
    const char* (*format)(qrdaux_handle time, const char* pattern);
    bool (*isLeapYear)(qrdaux_handle time, int32_t year);
  } DateTime;
  struct {
    const qrdaux_type* (*Type)(void);
    qrdaux_handle (*Create)(qrdaux_handle reader);
    void (*forEachLine)(qrdaux_handle data, qrdaux_handle action);
  } ElogData;
  struct {
    const qrdaux_type* (*Type)(void);
    qrdaux_handle (*Instance)(void);
    bool (*validate)(qrdaux_handle companion, qrdaux_handle bytes);
  } ElogFileCompanion;
  struct {
    const qrdaux_type* (*Type)(void);
    qrdaux_handle (*Create)(qrdaux_handle time, qrdaux_handle header);
    qrdaux_handle (*header)(qrdaux_handle file);
    qrdaux_handle (*time)(qrdaux_handle file);
    qrdaux_handle (*build)(qrdaux_handle file, qrdaux_handle reader);
  } ElogFile;
  struct {
    const qrdaux_type* (*Type)(void);
    qrdaux_handle (*Instance)(void);
    qrdaux_handle (*calc)(qrdaux_handle hash, qrdaux_handle bytes);
  } ElogHash;
  struct {
    const qrdaux_type* (*Type)(void);
    qrdaux_handle (*Create)(int32_t id, const char* msg);
    int32_t (*id)(qrdaux_handle line);
    const char* (*msg)(qrdaux_handle line);
    int32_t (*component1)(qrdaux_handle line);
    const char* (*component2)(qrdaux_handle line);
    qrdaux_handle (*copy)(qrdaux_handle line, int32_t id, const char* msg);
    bool (*equals)(qrdaux_handle line, qrdaux_handle other);
    int32_t (*hashCode)(qrdaux_handle line);
    const char* (*toString)(qrdaux_handle line);
  } ElogLine;
  struct {
    const qrdaux_type* (*Type)(void);
    qrdaux_handle (*Create)(const void* address, int32_t size);
    const void* (*cursor)(qrdaux_handle reader);
    void (*setCursor)(qrdaux_handle reader, const void* cursor);
    int32_t (*remaining)(qrdaux_handle reader);
    void (*setRemaining)(qrdaux_handle reader, int32_t remaining);
    bool (*hasNext)(qrdaux_handle reader);
    qrdaux_handle (*next)(qrdaux_handle reader);
  } ElogReader;
  struct {
    const qrdaux_type* (*Type)(void);
    qrdaux_handle (*Instance)(void);
    const char* (*decode)(qrdaux_handle codec, qrdaux_handle bytes);
    qrdaux_handle (*encode)(qrdaux_handle codec, const char* text);
  } OEM866;
  struct {
    qrdaux_ElogPrepare ElogPrepare;
    qrdaux_ElogValidate ElogValidate;
    qrdaux_FreePtr FreePtr;
    qrdaux_GetDLLVersion GetDLLVersion;
  } exports;
} qrdaux_symbols;

typedef const qrdaux_symbols* (*qrdaux_libqrdaux_symbols)(void);

#ifdef __cplusplus
}
#endif

#endif
