// A stand-in for the update library in the binding's tests: every export reports what it
// received as one notice ("<export>|<texts joined by |>") so that the tests can check the
// argument order. Built without GetAttachments as the library that lacks an export.
#include <string>

#include "dbupdate/include/qrddbupdate_abi.h"

namespace {

qrd_notify_func Notify = nullptr;

std::u16string Text(const qrd_char16* T) { return T ? std::u16string(T) : std::u16string(); }

template <class... T>
void Report(int32_t Param1, const char16_t* Name, const T*... Texts) {
  if (!Notify) return;
  std::u16string Line = Name;
  ((Line += u"|", Line += Text(Texts)), ...);
  Notify(1, Param1, 0, Line.c_str());
}

}  // namespace

extern "C" {

bool SetNotification(qrd_notify_func fn) {
  Notify = fn;
  return fn != nullptr;
}

bool VersionDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                 const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                 const qrd_char16* UserName, const qrd_char16* Password,
                 const qrd_char16* aVersionForTest, int32_t* AValue) {
  Report(0, u"VersionDBEx", HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName, Password,
         aVersionForTest);
  *AValue = 1203;
  return true;
}

bool CreateDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                const qrd_char16* UserName, const qrd_char16* Password,
                const qrd_char16* aVersionForTest, const qrd_char16* TemplateText,
                int32_t RequiredDBVersion) {
  Report(RequiredDBVersion, u"CreateDBEx", HostName, PathToDB, PathToServerBinaries, DB_PORT,
         UserName, Password, aVersionForTest, TemplateText);
  return true;
}

bool UpdateDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                const qrd_char16* UserName, const qrd_char16* Password, int32_t UpdateIndex,
                const qrd_char16* aVersionForTest) {
  Report(UpdateIndex, u"UpdateDBEx", HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName,
         Password, aVersionForTest);
  if (Notify) Notify(4, 0, 2, u"[ERROR] Ошибка обновления");
  return false;
}

bool ExecuteSomeScriptEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                         const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                         const qrd_char16* UserName, const qrd_char16* Password,
                         const qrd_char16* ScriptText) {
  Report(0, u"ExecuteSomeScriptEx", HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName,
         Password, ScriptText);
  return true;
}

#ifndef QARDOA_FAKE_WITHOUT_GETATTACHMENTS
bool GetAttachments(const qrd_char16* HostName, const qrd_char16* PathToDB,
                    const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                    const qrd_char16* UserName, const qrd_char16* Password, bool OnlyActive,
                    qrd_text_list* AList) {
  Report(OnlyActive ? 1 : 0, u"GetAttachments", HostName, PathToDB, PathToServerBinaries, DB_PORT,
         UserName, Password);
  AList->Add(AList->Context, u"0x000001 Пётр");
  if (!OnlyActive) AList->Add(AList->Context, u"0x000002 idle");
  return true;
}
#endif

}  // extern "C"
