#include "framework/database/qrddbupdate.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <mutex>

#include "framework/base/command_line.h"
#include "framework/base/file_names.h"
#include "framework/base/format.h"
#include "framework/base/root_services.h"
#include "framework/base/str_array.h"
#include "framework/text/utf8_chars.h"

namespace qardoa {

namespace {

std::mutex NotifyLock;
std::shared_ptr<ILogger> NotifyLogger;

extern "C" void QrddbupdateNotify(int32_t EventType, int32_t Param1, int32_t Param2,
                                  const char16_t* InfoStr) {
  // Called by the library on the caller's thread; nothing may escape into it.
  try {
    std::shared_ptr<ILogger> Logger;
    {
      std::lock_guard Guard(NotifyLock);
      Logger = NotifyLogger;
    }
    if (Logger)
      Logger->Write(Format("event#%d %d %d %s", EventType, Param1, Param2, Utf16ToUtf8(InfoStr)));
  } catch (...) {
    // a notice that cannot be written is dropped; the library's work goes on
  }
}

std::string Hex(const void* P) {
  return Format("0x%.8x", static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(P)));
}

std::unique_ptr<TQrddbupdate> Instance;
std::mutex InstanceLock;

void AddToList(void* Context, const char16_t* Text) {
  try {
    static_cast<std::vector<std::string>*>(Context)->push_back(Utf16ToUtf8(Text));
  } catch (...) {
    // out of memory inside the library's call: the text is dropped
  }
}

}  // namespace

void SetNotifyLogger(std::shared_ptr<ILogger> Logger) {
  std::lock_guard Guard(NotifyLock);
  NotifyLogger = std::move(Logger);
}

TQrddbupdate::TQrddbupdate(const std::string& AFilename) {
  if (!AFilename.empty()) Load(AFilename);
}

TQrddbupdate::~TQrddbupdate() { Unload(); }

std::string TQrddbupdate::LibraryPath(const std::vector<std::string>& Args,
                                      const std::string& StartDir) {
  std::string Folder = StartDir;
  std::string Value;
  if (FindSwitchValueOrNext(Args, "qrddbupd_dir", Value)) Folder = Unquote(Value);
  if (Folder.empty()) return QRDDBUPDATE_LIBRARY_NAME;
  if (Folder.back() != '/') Folder += '/';
  return Folder + QRDDBUPDATE_LIBRARY_NAME;
}

TQrddbupdate& TQrddbupdate::GetInstance() {
  std::lock_guard Guard(InstanceLock);
  if (!Instance) Instance = std::make_unique<TQrddbupdate>();
  if (!Instance->IsLoaded()) Instance->Load(LibraryPath(ProcessArguments(), CurDir()));
  return *Instance;
}

bool TQrddbupdate::Load(const std::string& AFilename, const TQrddbupdateLogProc& Logger) {
  Unload(Logger);
  if (!FileExists(AFilename)) throw EFileNotFoundException(AFilename);
  if (Logger) Logger(Format("SafeLoadLibrary(\"%s\")", AFilename));
  // The file that was found is the one loaded: a bare name is not looked up on the
  // library search path, where another file of that name could be picked up.
  const std::string Resolved =
      AFilename.find('/') == std::string::npos ? "./" + AFilename : AFilename;
  void* Handle = ::dlopen(Resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Logger) Logger(" = " + Hex(Handle));
  if (!Handle) {
    const char* Error = ::dlerror();
    throw EOSError(Error ? Error : AFilename);
  }
  fHandle = Handle;
  fFilename = AFilename;
  try {
    link_map* Own = nullptr;
    if (::dlinfo(fHandle, RTLD_DI_LINKMAP, &Own) != 0 || !Own) throw EOSError(::dlerror());
    auto Bind = [&](const char* Name) {
      if (Logger) Logger(Format("GetProcAddress(%s, \"%s\")", Hex(fHandle), Name));
      void* Address = ::dlsym(fHandle, Name);
      // Only a symbol of this very library counts, not one of a library it depends on.
      if (Address) {
        Dl_info Info{};
        link_map* Owner = nullptr;
        if (::dladdr1(Address, &Info, reinterpret_cast<void**>(&Owner), RTLD_DL_LINKMAP) == 0 ||
            Owner != Own)
          Address = nullptr;
      }
      if (Logger) Logger(" = " + Hex(Address));
      if (!Address) throw EMethodNotFoundException(fFilename + "@" + Name);
      return Address;
    };
    fVersionDBExFunc = reinterpret_cast<qrd_VersionDBEx>(Bind("VersionDBEx"));
    fCreateDBExFunc = reinterpret_cast<qrd_CreateDBEx>(Bind("CreateDBEx"));
    fUpdateDBExFunc = reinterpret_cast<qrd_UpdateDBEx>(Bind("UpdateDBEx"));
    fExecuteSomeScriptExFunc = reinterpret_cast<qrd_ExecuteSomeScriptEx>(Bind("ExecuteSomeScriptEx"));
    fGetAttachments = reinterpret_cast<qrd_GetAttachments>(Bind("GetAttachments"));
    fSetNotificationFunc = reinterpret_cast<qrd_SetNotification>(Bind("SetNotification"));
    fSetNotificationFunc(&QrddbupdateNotify);
  } catch (...) {
    Unload(Logger);
    throw;
  }
  return true;
}

void TQrddbupdate::Unload(const TQrddbupdateLogProc& Logger) {
  if (!fHandle) return;
  if (Logger) Logger(Format("FreeLibrary(%s)", Hex(fHandle)));
  if (::dlclose(fHandle) != 0) {
    if (Logger) Logger(" = false");
    return;
  }
  if (Logger) Logger(" = true");
  fHandle = nullptr;
  fVersionDBExFunc = nullptr;
  fCreateDBExFunc = nullptr;
  fUpdateDBExFunc = nullptr;
  fExecuteSomeScriptExFunc = nullptr;
  fSetNotificationFunc = nullptr;
  fGetAttachments = nullptr;
}

void TQrddbupdate::CheckLoaded() const {
  if (!IsLoaded()) throw EQrddbupdateUninitializedException();
}

bool TQrddbupdate::VersionDBEx(const std::string& ADBHost, const std::string& ADBPort,
                               const std::string& ADBPath, const std::string& ADBUsername,
                               const std::string& ADBPassword, const std::string& AFBBin,
                               const std::string& AVersion, std::int32_t& ADBVer) {
  CheckLoaded();
  return fVersionDBExFunc(Utf8ToUtf16(ADBHost).c_str(), Utf8ToUtf16(ADBPath).c_str(),
                          Utf8ToUtf16(AFBBin).c_str(), Utf8ToUtf16(ADBPort).c_str(),
                          Utf8ToUtf16(ADBUsername).c_str(), Utf8ToUtf16(ADBPassword).c_str(),
                          Utf8ToUtf16(AVersion).c_str(), &ADBVer);
}

bool TQrddbupdate::CreateDBEx(const std::string& ADBHost, const std::string& ADBPort,
                              const std::string& ADBPath, const std::string& ADBUsername,
                              const std::string& ADBPassword, const std::string& AFBBin,
                              const std::string& AVersion, const std::string& ATemplate,
                              std::int32_t ADBVer) {
  CheckLoaded();
  return fCreateDBExFunc(Utf8ToUtf16(ADBHost).c_str(), Utf8ToUtf16(ADBPath).c_str(),
                         Utf8ToUtf16(AFBBin).c_str(), Utf8ToUtf16(ADBPort).c_str(),
                         Utf8ToUtf16(ADBUsername).c_str(), Utf8ToUtf16(ADBPassword).c_str(),
                         Utf8ToUtf16(AVersion).c_str(), Utf8ToUtf16(ATemplate).c_str(), ADBVer);
}

bool TQrddbupdate::CreateDBEx(const std::string& ADBHost, const std::string& ADBPort,
                              const std::string& ADBPath, const std::string& ADBUsername,
                              const std::string& ADBPassword, const std::string& AFBBin,
                              const std::string& AVersion, std::int32_t ADBVer) {
  return CreateDBEx(ADBHost, ADBPort, ADBPath, ADBUsername, ADBPassword, AFBBin, AVersion, "",
                    ADBVer);
}

bool TQrddbupdate::UpdateDBEx(const std::string& ADBHost, const std::string& ADBPort,
                              const std::string& ADBPath, const std::string& ADBUsername,
                              const std::string& ADBPassword, const std::string& AFBBin,
                              const std::string& AVersion, std::int32_t ADBVer) {
  CheckLoaded();
  return fUpdateDBExFunc(Utf8ToUtf16(ADBHost).c_str(), Utf8ToUtf16(ADBPath).c_str(),
                         Utf8ToUtf16(AFBBin).c_str(), Utf8ToUtf16(ADBPort).c_str(),
                         Utf8ToUtf16(ADBUsername).c_str(), Utf8ToUtf16(ADBPassword).c_str(),
                         ADBVer, Utf8ToUtf16(AVersion).c_str());
}

bool TQrddbupdate::ExecuteSomeScriptExFunc(const std::string& ADBHost, const std::string& ADBPort,
                                           const std::string& ADBPath,
                                           const std::string& ADBUsername,
                                           const std::string& ADBPassword,
                                           const std::string& AFBBin, const std::string& AText) {
  CheckLoaded();
  return fExecuteSomeScriptExFunc(Utf8ToUtf16(ADBHost).c_str(), Utf8ToUtf16(ADBPath).c_str(),
                                  Utf8ToUtf16(AFBBin).c_str(), Utf8ToUtf16(ADBPort).c_str(),
                                  Utf8ToUtf16(ADBUsername).c_str(),
                                  Utf8ToUtf16(ADBPassword).c_str(), Utf8ToUtf16(AText).c_str());
}

bool TQrddbupdate::GetAttachments(const std::string& ADBHost, const std::string& ADBPort,
                                  const std::string& ADBPath, const std::string& ADBUsername,
                                  const std::string& ADBPassword, const std::string& AFBBin,
                                  bool OnlyActive, std::vector<std::string>& AList) {
  AList.clear();
  CheckLoaded();
  qrd_text_list List{&AList, &AddToList};
  return fGetAttachments(Utf8ToUtf16(ADBHost).c_str(), Utf8ToUtf16(ADBPath).c_str(),
                         Utf8ToUtf16(AFBBin).c_str(), Utf8ToUtf16(ADBPort).c_str(),
                         Utf8ToUtf16(ADBUsername).c_str(), Utf8ToUtf16(ADBPassword).c_str(),
                         OnlyActive, &List);
}

}  // namespace qardoa
