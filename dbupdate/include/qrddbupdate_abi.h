/* The exports of the database creation and update library "qrddbupdate.so", as the update
 * tool binds them at run time by name. Both sides are built from this repository.
 *
 * Texts are zero-terminated UTF-16 strings owned by the caller for the duration of the call
 * (a null pointer counts as the empty text). The library copies what it keeps. The list of
 * GetAttachments belongs to the caller: the library adds each text through the list's own
 * add routine, which copies it, so no memory crosses the boundary. Every export returns
 * true on success; it catches its errors and reports them through the notification
 * callback, never by raising. Notices arrive on the caller's thread during a call:
 * EventType 4 is a message line whose Param2 gives its kind (2 an error, with "[ERROR] "
 * before the text; 3 an exception, with "[EXCEPTION] " before it); 1 to 3 carry progress
 * and journal data. The library runs one main task (creation, update, script, action
 * templates, missing parameters) per load and refuses further ones until it is unloaded;
 * queries (version, attachments, value) are always served. */
#ifndef QARDOA_DBUPDATE_QRDDBUPDATE_ABI_H
#define QARDOA_DBUPDATE_QRDDBUPDATE_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
typedef char16_t qrd_char16;
#else
#include <stdbool.h>
#include <uchar.h>
typedef char16_t qrd_char16;
#endif

/* The file name the update tool loads. */
#define QRDDBUPDATE_LIBRARY_NAME "qrddbupdate.so"

typedef void (*qrd_notify_func)(int32_t EventType, int32_t Param1, int32_t Param2,
                                const qrd_char16* InfoStr);

/* A list of texts owned by the caller; Add copies Text into it. */
typedef struct qrd_text_list {
  void* Context;
  void (*Add)(void* Context, const qrd_char16* Text);
} qrd_text_list;

/* Stores fn for all later notices; true when fn is not null. */
typedef bool (*qrd_SetNotification)(qrd_notify_func fn);

typedef bool (*qrd_VersionDBEx)(const qrd_char16* HostName, const qrd_char16* PathToDB,
                                const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                                const qrd_char16* UserName, const qrd_char16* Password,
                                const qrd_char16* aVersionForTest, int32_t* AValue);

typedef bool (*qrd_CreateDBEx)(const qrd_char16* HostName, const qrd_char16* PathToDB,
                               const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                               const qrd_char16* UserName, const qrd_char16* Password,
                               const qrd_char16* aVersionForTest, const qrd_char16* TemplateText,
                               int32_t RequiredDBVersion);

typedef bool (*qrd_UpdateDBEx)(const qrd_char16* HostName, const qrd_char16* PathToDB,
                               const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                               const qrd_char16* UserName, const qrd_char16* Password,
                               int32_t UpdateIndex, const qrd_char16* aVersionForTest);

typedef bool (*qrd_ExecuteSomeScriptEx)(const qrd_char16* HostName, const qrd_char16* PathToDB,
                                        const qrd_char16* PathToServerBinaries,
                                        const qrd_char16* DB_PORT, const qrd_char16* UserName,
                                        const qrd_char16* Password, const qrd_char16* ScriptText);

/* Adds the database's attachments to AList (only the active ones with OnlyActive). */
typedef bool (*qrd_GetAttachments)(const qrd_char16* HostName, const qrd_char16* PathToDB,
                                   const qrd_char16* PathToServerBinaries,
                                   const qrd_char16* DB_PORT, const qrd_char16* UserName,
                                   const qrd_char16* Password, bool OnlyActive,
                                   qrd_text_list* AList);

/* The other exports. The plain forms name the database by one text
 * "host[/port]:path" (a bare path is on localhost, port 3050). */
typedef bool (*qrd_SetDebugMode)(bool Mode);
typedef qrd_notify_func (*qrd_GetNotification)(void);

typedef bool (*qrd_VersionDB)(const qrd_char16* PathToDB, const qrd_char16* UserName,
                              const qrd_char16* Password, const qrd_char16* aVersionForTest,
                              int32_t* AValue);

typedef bool (*qrd_CreateDB)(const qrd_char16* PathToDB, const qrd_char16* UserName,
                             const qrd_char16* Password, const qrd_char16* aVersionForTest,
                             const qrd_char16* TemplateText, int32_t RequiredDBVersion);

typedef bool (*qrd_UpdateDB)(const qrd_char16* PathToDB, const qrd_char16* UserName,
                             const qrd_char16* Password, int32_t UpdateIndex,
                             const qrd_char16* aVersionForTest);

typedef bool (*qrd_ExecuteSomeScript)(const qrd_char16* PathToDB, const qrd_char16* UserName,
                                      const qrd_char16* Password, const qrd_char16* ScriptText);

/* The value of a query that gives one integer; -1 on failure. */
typedef int32_t (*qrd_GetIntValueFunc)(const qrd_char16* HostName, const qrd_char16* PathToDB,
                                       const qrd_char16* PathToServerBinaries,
                                       const qrd_char16* DB_PORT, const qrd_char16* UserName,
                                       const qrd_char16* Password, const qrd_char16* ScriptText);

typedef bool (*qrd_addMissingParam_AllDevices)(const qrd_char16* aPathToDB,
                                               const qrd_char16* aUserName,
                                               const qrd_char16* aPassword, int32_t* aCntChanges);

typedef bool (*qrd_addMissingParam_AllDevicesEx)(const qrd_char16* HostName,
                                                 const qrd_char16* PathToDB,
                                                 const qrd_char16* PathToServerBinaries,
                                                 const qrd_char16* DB_PORT,
                                                 const qrd_char16* UserName,
                                                 const qrd_char16* Password, int32_t* aCntChanges);

typedef bool (*qrd_LoadActionsTemplates)(const qrd_char16* PathToDB, const qrd_char16* UserName,
                                         const qrd_char16* Password,
                                         const qrd_char16* TemplateText);

typedef bool (*qrd_LoadActionsTemplatesEx)(const qrd_char16* HostName, const qrd_char16* PathToDB,
                                           const qrd_char16* PathToServerBinaries,
                                           const qrd_char16* DB_PORT, const qrd_char16* UserName,
                                           const qrd_char16* Password,
                                           const qrd_char16* TemplateText);

/* The exports themselves, for the library's own definitions. */
bool SetNotification(qrd_notify_func fn);
bool VersionDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                 const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                 const qrd_char16* UserName, const qrd_char16* Password,
                 const qrd_char16* aVersionForTest, int32_t* AValue);
bool CreateDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                const qrd_char16* UserName, const qrd_char16* Password,
                const qrd_char16* aVersionForTest, const qrd_char16* TemplateText,
                int32_t RequiredDBVersion);
bool UpdateDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                const qrd_char16* UserName, const qrd_char16* Password, int32_t UpdateIndex,
                const qrd_char16* aVersionForTest);
bool ExecuteSomeScriptEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                         const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                         const qrd_char16* UserName, const qrd_char16* Password,
                         const qrd_char16* ScriptText);
bool GetAttachments(const qrd_char16* HostName, const qrd_char16* PathToDB,
                    const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                    const qrd_char16* UserName, const qrd_char16* Password, bool OnlyActive,
                    qrd_text_list* AList);
bool SetDebugMode(bool Mode);
qrd_notify_func GetNotification(void);
bool VersionDB(const qrd_char16* PathToDB, const qrd_char16* UserName, const qrd_char16* Password,
               const qrd_char16* aVersionForTest, int32_t* AValue);
bool CreateDB(const qrd_char16* PathToDB, const qrd_char16* UserName, const qrd_char16* Password,
              const qrd_char16* aVersionForTest, const qrd_char16* TemplateText,
              int32_t RequiredDBVersion);
bool UpdateDB(const qrd_char16* PathToDB, const qrd_char16* UserName, const qrd_char16* Password,
              int32_t UpdateIndex, const qrd_char16* aVersionForTest);
bool ExecuteSomeScript(const qrd_char16* PathToDB, const qrd_char16* UserName,
                       const qrd_char16* Password, const qrd_char16* ScriptText);
int32_t GetIntValueFunc(const qrd_char16* HostName, const qrd_char16* PathToDB,
                        const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                        const qrd_char16* UserName, const qrd_char16* Password,
                        const qrd_char16* ScriptText);
bool addMissingParam_AllDevices(const qrd_char16* aPathToDB, const qrd_char16* aUserName,
                                const qrd_char16* aPassword, int32_t* aCntChanges);
bool addMissingParam_AllDevicesEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                                  const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                                  const qrd_char16* UserName, const qrd_char16* Password,
                                  int32_t* aCntChanges);
bool LoadActionsTemplates(const qrd_char16* PathToDB, const qrd_char16* UserName,
                          const qrd_char16* Password, const qrd_char16* TemplateText);
bool LoadActionsTemplatesEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                            const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                            const qrd_char16* UserName, const qrd_char16* Password,
                            const qrd_char16* TemplateText);

#ifdef __cplusplus
}
#endif

#endif
