// A stand-in for the update library where the real one cannot act here: a database on
// another host, a library that answers false, a connection list that cannot be read. The
// environment chooses its answers:
//   QARDOA_FAKE_QRDDBUPDATE_MODE    empty: every call succeeds; "false": every call answers
//                                   false; "attachfail": GetAttachments answers false;
//                                   "attached": GetAttachments lists two connections;
//                                   "lateattach": the same from its second call on
//   QARDOA_FAKE_QRDDBUPDATE_RECORD  file that gets one line per call:
//                                   "<export>|host|path|client folder|port|user|appver|
//                                   dbver|mode" (mode: octal mode of the path, or "-")
// Every call also sends one notice "fake <export>".
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbupdate/include/qrddbupdate_abi.h"

namespace {

qrd_notify_func FakeNotify = nullptr;

std::string Mode() {
  const char* mode = std::getenv("QARDOA_FAKE_QRDDBUPDATE_MODE");
  return mode ? mode : "";
}

std::string Narrow(const qrd_char16* Text) {
  std::string out;
  for (; Text && *Text; ++Text) out += static_cast<char>(*Text < 0x80 ? *Text : '?');
  return out;
}

void Record(const char16_t* Export, const qrd_char16* Host, const qrd_char16* Path,
            const qrd_char16* Bin, const qrd_char16* Port, const qrd_char16* User,
            const qrd_char16* AppVer, long DbVer) {
  if (FakeNotify) FakeNotify(4, 0, 0, (std::u16string(u"fake ") + Export).c_str());
  const char* file = std::getenv("QARDOA_FAKE_QRDDBUPDATE_RECORD");
  if (!file) return;
  std::string mode = "-";
  struct stat st {};
  if (::stat(Narrow(Path).c_str(), &st) == 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(st.st_mode & 07777));
    mode = text;
  }
  const std::string line = Narrow(Export) + "|" + Narrow(Host) + "|" + Narrow(Path) + "|" +
                           Narrow(Bin) + "|" + Narrow(Port) + "|" + Narrow(User) + "|" +
                           Narrow(AppVer) + "|" + std::to_string(DbVer) + "|" + mode + "\n";
  if (std::FILE* out = std::fopen(file, "a")) {
    std::fputs(line.c_str(), out);
    std::fclose(out);
  }
}

}  // namespace

extern "C" {

bool SetNotification(qrd_notify_func fn) {
  FakeNotify = fn;
  return fn != nullptr;
}

bool VersionDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                 const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                 const qrd_char16* UserName, const qrd_char16*, const qrd_char16* aVersionForTest,
                 int32_t* AValue) {
  Record(u"VersionDBEx", HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName,
         aVersionForTest, 0);
  *AValue = 1203;
  return Mode() != "false";
}

bool CreateDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                const qrd_char16* UserName, const qrd_char16*, const qrd_char16* aVersionForTest,
                const qrd_char16*, int32_t RequiredDBVersion) {
  Record(u"CreateDBEx", HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName,
         aVersionForTest, RequiredDBVersion);
  return Mode() != "false";
}

bool UpdateDBEx(const qrd_char16* HostName, const qrd_char16* PathToDB,
                const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                const qrd_char16* UserName, const qrd_char16*, int32_t UpdateIndex,
                const qrd_char16* aVersionForTest) {
  Record(u"UpdateDBEx", HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName,
         aVersionForTest, UpdateIndex);
  return Mode() != "false";
}

bool ExecuteSomeScriptEx(const qrd_char16*, const qrd_char16*, const qrd_char16*,
                         const qrd_char16*, const qrd_char16*, const qrd_char16*,
                         const qrd_char16*) {
  return Mode() != "false";
}

bool GetAttachments(const qrd_char16* HostName, const qrd_char16* PathToDB,
                    const qrd_char16* PathToServerBinaries, const qrd_char16* DB_PORT,
                    const qrd_char16* UserName, const qrd_char16*, bool, qrd_text_list* AList) {
  Record(u"GetAttachments", HostName, PathToDB, PathToServerBinaries, DB_PORT, UserName, u"", 0);
  const std::string mode = Mode();
  if (mode == "attachfail" || mode == "false") return false;
  static int calls = 0;
  ++calls;
  if (mode == "attached" || (mode == "lateattach" && calls > 1)) {
    AList->Add(AList->Context, u"11 ; 17.12.2026 10:00:00 ; 900 ; 4242 ; TCPv4 ; 10.0.0.7/5123 ; /opt/a/kernel");
    AList->Add(AList->Context, u"12 ; 17.12.2026 10:00:01 ; 901 ; 77 ; XNET ; 127.0.0.1 ; /usr/bin/panel");
  }
  return true;
}

}  // extern "C"
